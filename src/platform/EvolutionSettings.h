#pragma once
// What Evolution keeps in the desktop's settings database (GSettings) rather than in its
// files: the uid of the default mail account.
#include <string>

// The "default-mail-account" of the evolution-data-server settings: the file name,
// without ".source", of the default mail account's source. Empty when Evolution's
// settings are not installed or name no account.
std::string EvolutionDefaultMailAccount();

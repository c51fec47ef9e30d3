#pragma once
// Texts of the mail layer that are shown to the user go through here, so they
// can be translated with the program's language table.
#include <string>

class TPopMain;

// The translated form of Text (the English text until the language table is wired in).
std::string MailText(TPopMain& Main, const std::string& Text);

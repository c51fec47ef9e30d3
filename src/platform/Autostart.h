#pragma once
// Starting the program when the user logs in, the XDG way: a desktop entry
// "tarnwell.desktop" in $XDG_CONFIG_HOME/autostart/ (~/.config/autostart/). The
// entry's existence is the setting; the option "Start Tarnwell when I log in" shows
// it and writes or removes it (TSettings::Autostart carries it between the two).
#include <string>
#include <vector>

// $XDG_CONFIG_HOME/autostart/tarnwell.desktop (HOME/.config when it is not set).
std::string AutostartFileName();

// True when the autostart entry exists.
bool AutostartEnabled();

// The text of the autostart entry that starts program (an absolute path) with args
// (the data folder, when one was named); each is quoted as the desktop entry
// format's Exec key wants it.
std::string AutostartEntry(const std::string& program, const std::vector<std::string>& args);

// Writes the entry (atomically, creating the autostart folder) or removes it. An
// entry that is already as asked stays untouched. False, with the reason in error,
// when the file could not be written or removed.
bool SetAutostart(bool enabled, const std::string& program, const std::vector<std::string>& args,
                  std::string* error = nullptr);

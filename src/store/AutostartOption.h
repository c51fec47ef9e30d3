#pragma once
// The option "Start Tarnwell when I log in" between the settings and the XDG
// autostart entry: loading the options reads whether the entry exists, saving them
// writes or removes it to match TSettings::Autostart.
class TPopMain;

// Settings.Autostart := whether the autostart entry exists.
void LoadAutostartOption(TPopMain& main);

// Writes or removes the autostart entry as Settings.Autostart says. The entry starts
// the desktop program beside this executable, with the data folder when one was
// named on the command line. A failure is shown as an error message; false then.
bool SaveAutostartOption(TPopMain& main);

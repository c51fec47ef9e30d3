#pragma once
// Loading and saving the options and the main window's layout in the settings file.
#include <string>

class TIniFile;
class TPopMain;
struct TSettings;

// Reads [Options], [MouseButtons], [HotKeys], [Languages], the plug-ins and "NumAccounts"
// (setting the first-run flag), then lets the window apply the options.
// Without mailClient, a missing "Program" stays empty instead of asking the desktop
// for its mail client (a process start of about a second): for runs that never
// start one or save the options, such as the headless check.
void LoadOptions(TPopMain& main, bool mailClient = true);
// Writes the same sections (keys in their fixed order) in one rewrite of the file, then
// lets the window apply them. false when the file could not be written (the error text
// has been shown).
bool SaveOptions(TPopMain& main);
// Reads [Position] and [Info], keeps the window on the work area and applies the layout.
void LoadWindowState(TPopMain& main);
// Asks the window for its layout and writes [Position] and [Info] in one rewrite; a
// failure shows its error text and the program goes on.
bool SaveWindowState(TPopMain& main);

// The option sections alone, for tests and tools: read into / write from settings.
// programFolder is where the default new-mail sound is looked for.
void ReadOptions(const TIniFile& ini, TSettings& settings, const std::string& programFolder,
                 bool mailClient = true);
void WriteOptions(TIniFile& ini, const TSettings& settings);
void ReadWindowState(const TIniFile& ini, TSettings& settings);
void WriteWindowState(TIniFile& ini, const TSettings& settings);

// Keeps a window of the given size on a work area: unset or negative positions and
// positions beyond the area are pulled back onto it.
void ClampToWorkArea(int& left, int& top, int width, int height, int areaWidth, int areaHeight);

// The command line of the desktop's default mail client (the x-scheme-handler/mailto
// handler's Exec line without its field codes), or empty.
std::string DefaultMailClient();
// The Exec line of a .desktop file's text with its field codes removed; empty if none.
std::string DesktopExecCommand(const std::string& desktopFileText);

#pragma once
// Reading and writing the "Preview" section of the settings file.
#include <string>

class TIniFile;
class TPopMain;
struct TPreviewSettings;

// Reads the section; missing or unreadable values keep their defaults, and an
// unset position is the lower right corner of a work area of areaWidth x areaHeight.
void ReadPreviewSettings(const TIniFile& ini, TPreviewSettings& settings, int areaWidth, int areaHeight);
// Writes ReadOnly, Left, Top, Maximized, Width and Height (only when not
// maximized), the font keys and Tab.
void WritePreviewSettings(TIniFile& ini, const TPreviewSettings& settings);

// The same on the program's settings file.
TPreviewSettings LoadPreviewSettings(const TPopMain& main, int areaWidth, int areaHeight);
// One rewrite of the settings file; false with the reason in error.
bool SavePreviewSettings(const TPopMain& main, const TPreviewSettings& settings,
                         std::string* error = nullptr);

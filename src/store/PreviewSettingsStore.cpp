/*
 * Reads and writes the "Preview" section of the settings file. ReadPreviewSettings and
 * WritePreviewSettings work on a TIniFile the caller already holds. LoadPreviewSettings and
 * SavePreviewSettings wrap them around the program's settings file, loading its current content
 * first. The save then rewrites the file once.
 */
#include "store/PreviewSettingsStore.h"

#include "base/IniFile.h"
#include "model/PreviewSettings.h"
#include "store/SettingsFile.h"

namespace {
const char* const kPreviewSection = "Preview";
}

void ReadPreviewSettings(const TIniFile& ini, TPreviewSettings& s, int areaWidth, int areaHeight) {
  // d is a freshly built TPreviewSettings; every key falls back to its field there, except Left
  // and Top.
  const TPreviewSettings d;
  s.ReadOnly = ini.ReadBool(kPreviewSection, "ReadOnly", d.ReadOnly);
  s.Width = ini.ReadInteger(kPreviewSection, "Width", d.Width);
  s.Height = ini.ReadInteger(kPreviewSection, "Height", d.Height);
  // Left and Top are read after Width and Height because their fallbacks use them: in a work area
  // 1920 wide with Width 400, a missing Left becomes 1520, which puts the window at the right
  // edge.
  s.Left = ini.ReadInteger(kPreviewSection, "Left", areaWidth - s.Width);
  s.Top = ini.ReadInteger(kPreviewSection, "Top", areaHeight - s.Height);
  s.Maximized = ini.ReadBool(kPreviewSection, "Maximized", d.Maximized);
  s.FontName = ini.ReadString(kPreviewSection, "FontName", d.FontName);
  s.FontSize = ini.ReadInteger(kPreviewSection, "FontSize", d.FontSize);
  s.FontColor = ini.ReadInteger(kPreviewSection, "FontColor", d.FontColor);
  s.FontStyle = ini.ReadString(kPreviewSection, "FontStyle", d.FontStyle);
  s.FontCharset = ini.ReadInteger(kPreviewSection, "FontCharset", d.FontCharset);
  s.Tab = ini.ReadInteger(kPreviewSection, "Tab", d.Tab);
}

void WritePreviewSettings(TIniFile& ini, const TPreviewSettings& s) {
  ini.WriteBool(kPreviewSection, "ReadOnly", s.ReadOnly);
  ini.WriteInteger(kPreviewSection, "Left", s.Left);
  ini.WriteInteger(kPreviewSection, "Top", s.Top);
  ini.WriteBool(kPreviewSection, "Maximized", s.Maximized);
  // Width and Height are written only for a window that is not maximized; the file was loaded
  // first, so the size stored earlier stays for when the window is restored.
  if (!s.Maximized) {
    ini.WriteInteger(kPreviewSection, "Width", s.Width);
    ini.WriteInteger(kPreviewSection, "Height", s.Height);
  }
  ini.WriteString(kPreviewSection, "FontName", s.FontName);
  ini.WriteInteger(kPreviewSection, "FontSize", s.FontSize);
  ini.WriteInteger(kPreviewSection, "FontColor", s.FontColor);
  ini.WriteString(kPreviewSection, "FontStyle", s.FontStyle);
  ini.WriteInteger(kPreviewSection, "FontCharset", s.FontCharset);
  ini.WriteInteger(kPreviewSection, "Tab", s.Tab);
}

TPreviewSettings LoadPreviewSettings(const TPopMain& main, int areaWidth, int areaHeight) {
  TIniFile ini(SettingsFileName(main.Paths));
  ini.Load();
  TPreviewSettings s;
  ReadPreviewSettings(ini, s, areaWidth, areaHeight);
  return s;
}

bool SavePreviewSettings(const TPopMain& main, const TPreviewSettings& settings, std::string* error) {
  TIniFile ini(SettingsFileName(main.Paths));
  // Loading before writing keeps the keys and sections that this function does not write.
  ini.Load();
  WritePreviewSettings(ini, settings);
  return ini.UpdateFile(true, error);
}

#include "store/PreviewSettingsStore.h"

#include "base/IniFile.h"
#include "model/PreviewSettings.h"
#include "store/SettingsStore.h"

namespace {
const char* const Section = "Preview";
}

void ReadPreviewSettings(const TIniFile& ini, TPreviewSettings& s, int areaWidth, int areaHeight) {
  const TPreviewSettings d;
  s.ReadOnly = ini.ReadBool(Section, "ReadOnly", d.ReadOnly);
  s.Width = ini.ReadInteger(Section, "Width", d.Width);
  s.Height = ini.ReadInteger(Section, "Height", d.Height);
  s.Left = ini.ReadInteger(Section, "Left", areaWidth - s.Width);
  s.Top = ini.ReadInteger(Section, "Top", areaHeight - s.Height);
  s.Maximized = ini.ReadBool(Section, "Maximized", d.Maximized);
  s.FontName = ini.ReadString(Section, "FontName", d.FontName);
  s.FontSize = ini.ReadInteger(Section, "FontSize", d.FontSize);
  s.FontColor = ini.ReadInteger(Section, "FontColor", d.FontColor);
  s.FontStyle = ini.ReadString(Section, "FontStyle", d.FontStyle);
  s.FontCharset = ini.ReadInteger(Section, "FontCharset", d.FontCharset);
  s.Tab = ini.ReadInteger(Section, "Tab", d.Tab);
}

void WritePreviewSettings(TIniFile& ini, const TPreviewSettings& s) {
  ini.WriteBool(Section, "ReadOnly", s.ReadOnly);
  ini.WriteInteger(Section, "Left", s.Left);
  ini.WriteInteger(Section, "Top", s.Top);
  ini.WriteBool(Section, "Maximized", s.Maximized);
  if (!s.Maximized) {
    ini.WriteInteger(Section, "Width", s.Width);
    ini.WriteInteger(Section, "Height", s.Height);
  }
  ini.WriteString(Section, "FontName", s.FontName);
  ini.WriteInteger(Section, "FontSize", s.FontSize);
  ini.WriteInteger(Section, "FontColor", s.FontColor);
  ini.WriteString(Section, "FontStyle", s.FontStyle);
  ini.WriteInteger(Section, "FontCharset", s.FontCharset);
  ini.WriteInteger(Section, "Tab", s.Tab);
}

TPreviewSettings LoadPreviewSettings(const TPopMain& main, int areaWidth, int areaHeight) {
  TIniFile ini(SettingsFileName(main));
  ini.Load();
  TPreviewSettings s;
  ReadPreviewSettings(ini, s, areaWidth, areaHeight);
  return s;
}

bool SavePreviewSettings(const TPopMain& main, const TPreviewSettings& settings, std::string* error) {
  TIniFile ini(SettingsFileName(main));
  ini.Load();
  WritePreviewSettings(ini, settings);
  return ini.UpdateFile(true, error);
}

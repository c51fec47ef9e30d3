#pragma once
// The preview window's settings: the section "Preview" of the settings file.
#include <cstdint>
#include <string>

struct TPreviewSettings {
  bool ReadOnly = true;
  int32_t Left = -1;  // -1: not stored; the window goes to the work area's lower right corner
  int32_t Top = -1;
  int32_t Width = 592;
  int32_t Height = 449;
  bool Maximized = false;
  std::string FontName = "Courier New";
  int32_t FontSize = 8;
  int32_t FontColor = -2147483640;  // the system's window-text colour
  std::string FontStyle;            // "fsBold,fsItalic,fsUnderline,fsStrikeOut" or a part of it
  int32_t FontCharset = 1;
  int32_t Tab = 0;  // 0 "Body", 1 "Raw Message"
};

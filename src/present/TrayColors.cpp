/*
 * Parses colour texts as stored in account settings into $00BBGGRR values: a name from the table,
 * a $-prefixed hex value, or a decimal number. It also derives display colours from them: whether
 * digits on a colour should be white or black, the average of two colours, and a colour scaled by
 * a level for the tinted tray bitmaps. AccountColor is the tray's entry point and falls back to
 * grey.
 */
#include "present/TrayColors.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/TextUtils.h"

namespace {

struct TNamedColor {
  const char* Name;
  TColorValue Value;
};

// Standard colours, then system colours resolved to the usual light-theme values.
const TNamedColor NamedColors[] = {
    {"clBlack", 0x000000},     {"clMaroon", 0x000080},        {"clGreen", 0x008000},
    {"clOlive", 0x008080},     {"clNavy", 0x800000},          {"clPurple", 0x800080},
    {"clTeal", 0x808000},      {"clGray", 0x808080},          {"clGrey", 0x808080},
    {"clSilver", 0xC0C0C0},    {"clRed", 0x0000FF},           {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},    {"clBlue", 0xFF0000},          {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},      {"clWhite", 0xFFFFFF},         {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},   {"clCream", 0xF0FBFF},         {"clMedGray", 0xA4A0A0},
    {"clBtnFace", 0xF0F0F0},   {"clWindow", 0xFFFFFF},        {"clWindowText", 0x000000},
    {"clHighlight", 0xD77800}, {"clHighlightText", 0xFFFFFF}, {"clBtnText", 0x000000},
    {"clGrayText", 0x6D6D6D},  {"clInfoBk", 0xE1FFFF},        {"clInfoText", 0x000000},
};

// System colours are stored as $FF000000 plus an index; the usual values.
TColorValue SystemColor(unsigned index) {
  switch (index) {
    case 5: return 0xFFFFFF;   // window
    case 8: return 0x000000;   // window text
    case 13: return 0xD77800;  // highlight
    case 14: return 0xFFFFFF;  // highlight text
    case 15: return 0xF0F0F0;  // button face
    case 17: return 0x6D6D6D;  // grey text
    case 18: return 0x000000;  // button text
    case 24: return 0xE1FFFF;  // info background
    default: return 0x808080;
  }
}

}  // namespace

bool ReadColorText(const std::string& raw, TColorValue& colour) {
  std::string text = raw;
  // Only blanks are trimmed; a text made only of blanks becomes empty and fails.
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  if (text.empty()) return false;
  for (const TNamedColor& c : NamedColors)
    if (SameText(text, c.Name)) {
      colour = c.Value;
      return true;
    }
  long long value = 0;
  char* end = nullptr;
  if (text[0] == '$') {
    // After "$", one to eight hex digits are accepted.
    if (text.size() < 2 || text.size() > 9) return false;
    value = std::strtoll(text.c_str() + 1, &end, 16);
  } else {
    value = std::strtoll(text.c_str(), &end, 10);
  }
  // Trailing characters, as in "12px", make the whole text unreadable.
  if (!end || *end != 0) return false;
  const uint32_t bits = static_cast<uint32_t>(value);
  // A top byte of 0xFF marks a system colour whose index is the low byte. "$FF00000F" gives index
  // 15 and 0xF0F0F0, and "-1" gives index 255 and the grey default. Any other nonzero top byte is
  // rejected.
  if ((bits & 0xFF000000u) == 0xFF000000u)
    colour = SystemColor(bits & 0xFF);  // system colour
  else if (bits & 0xFF000000u)
    return false;
  else
    colour = bits;
  return true;
}

TColorValue AccountColor(const std::string& text) {
  // The exact text is compared first, so only "clLime" becomes the tray lime; other texts for
  // lime, such as "$00FF00", read as pure lime.
  if (text == "clLime") return clTrayLime;
  TColorValue c;
  return ReadColorText(text, c) ? c : clGray;
}

bool IsDarkColor(TColorValue c) {
  // The listed values get a fixed answer. Any other colour is dark when the average of its
  // components is below 128; for example, 0x404040 averages 64 and is dark.
  switch (c) {
    case 0x000000:
    case 0x000080:
    case 0x0000FF:
    case 0x008000:
    case 0x008080:
    case 0x800000:
    case 0x800080:
    case 0x808000:
    case 0x808080:
    case 0xFF0000:
    case 0xFF00FF: return true;
    case 0x00F900:
    case 0x00FFFF:
    case 0xC0C0C0:
    case 0xFFFF00:
    case 0xFFFFFF: return false;
    default: return (RedOf(c) + GreenOf(c) + BlueOf(c)) / 3.0 < 128;
  }
}

TColorValue BlendColors(TColorValue a, TColorValue b) {
  return MakeColor((RedOf(a) + RedOf(b)) / 2, (GreenOf(a) + GreenOf(b)) / 2, (BlueOf(a) + BlueOf(b)) / 2);
}

TColorValue TintLevelColor(TColorValue colour, int level) {
  level = std::clamp(level, 0, 255);
  // The arithmetic is integer: component 200 at level 128 gives 200*128/255 = 100, plus 20 = 120.
  // Level 0 gives 20 for every component.
  auto scale = [level](int component) { return std::min(255, component * level / 255 + 20); };
  return MakeColor(scale(RedOf(colour)), scale(GreenOf(colour)), scale(BlueOf(colour)));
}

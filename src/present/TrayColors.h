#pragma once
// Account colours as the tray icon reads and mixes them. Colours are 24-bit
// values written $00BBGGRR (red in the low byte).
#include <cstdint>
#include <string>

using TColorValue = uint32_t;

constexpr TColorValue clBlack = 0x000000, clGray = 0x808080, clLime = 0x00FF00, clWhite = 0xFFFFFF;
// Stand-in for lime in account colours: pure lime is the transparent colour of
// the composed tray frames.
constexpr TColorValue clTrayLime = 0x00F900;

inline int RedOf(TColorValue c) { return c & 0xFF; }
inline int GreenOf(TColorValue c) { return (c >> 8) & 0xFF; }
inline int BlueOf(TColorValue c) { return (c >> 16) & 0xFF; }
inline TColorValue MakeColor(int r, int g, int b) {
  return static_cast<TColorValue>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// Reads a colour text (a standard name such as "clNavy", "$00BBGGRR" or a
// decimal number; system colours resolved). False when it cannot be read.
bool ReadColorText(const std::string& text, TColorValue& colour);

// The tray's reading of an account's Color text: "clLime" gives $0000F900,
// anything unreadable (also empty) gives grey.
TColorValue AccountColor(const std::string& text);

// Whether digits on this colour should be white (true) or black (false).
bool IsDarkColor(TColorValue colour);

// Per component the average of a and b, rounded down.
TColorValue BlendColors(TColorValue a, TColorValue b);

// Each component scaled by level/255, plus 20, capped at 255.
TColorValue TintLevelColor(TColorValue colour, int level);

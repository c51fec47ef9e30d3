#pragma once
// Fitting texts and colours for display. The core does not know fonts: the window
// side passes a function that measures a text in pixels (its font metrics).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "present/TrayColors.h"

// Width of a text in pixels in the font the text will be shown in.
using TMeasureText = std::function<int(const std::string&)>;

// Appends blanks until the measured width is at least pixels.
std::string PadToWidth(const std::string& text, int pixels, const TMeasureText& measure);
// Removes the last character while the measured width exceeds pixels.
std::string TruncateToWidth(const std::string& text, int pixels, const TMeasureText& measure);
// PadToWidth when the text is narrower than pixels, otherwise TruncateToWidth.
std::string FitToWidth(const std::string& text, int pixels, const TMeasureText& measure);

// Each component of colour scaled by level/255, plus 20, capped at 255.
inline TColorValue TintColor(TColorValue colour, int level) { return TintLevelColor(colour, level); }

// Tints a picture of width x height pixels, stored row by row from the top in the
// 0xAARRGGBB layout: every pixel that differs from the bottom-left one (the
// background) becomes TintColor(colour, its red component), alpha kept.
void TintBitmap(std::vector<uint32_t>& pixels, int width, int height, TColorValue colour);

/*
 * Fits a label to a pixel width by appending blanks or dropping whole UTF-8 characters, calling
 * the caller's measure function after each step. It also recolours a bitmap with the tray tint.
 */
#include "present/TextUtilsFit.h"

namespace {

// Start of the last UTF-8 character of a non-empty text.
size_t LastCharStart(const std::string& text) {
  // Continuation bytes have the form 10xxxxxx. For "é" (0xC3 0xA9) the scan steps back from byte 1
  // to byte 0, so the whole character is removed.
  size_t pos = text.size() - 1;
  while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
  return pos;
}

}  // namespace

std::string PadToWidth(const std::string& text, int pixels, const TMeasureText& measure) {
  std::string out = text;
  int width = measure(out);
  while (width < pixels) {
    // The result can exceed pixels by up to the width of one blank.
    out += ' ';
    const int wider = measure(out);
    if (wider <= width) break;  // a font whose blank has no width would never get there
    width = wider;
  }
  return out;
}

std::string TruncateToWidth(const std::string& text, int pixels, const TMeasureText& measure) {
  std::string out = text;
  while (!out.empty() && measure(out) > pixels) out.erase(LastCharStart(out));
  return out;
}

std::string FitToWidth(const std::string& text, int pixels, const TMeasureText& measure) {
  // A text exactly pixels wide goes to TruncateToWidth, which returns it unchanged.
  return measure(text) < pixels ? PadToWidth(text, pixels, measure) : TruncateToWidth(text, pixels, measure);
}

void TintBitmap(std::vector<uint32_t>& pixels, int width, int height, TColorValue colour) {
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height) return;
  // Rows run from the top, so the first pixel of the last row is the bottom-left one.
  const uint32_t background = pixels[static_cast<size_t>(height - 1) * width];
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    const uint32_t p = pixels[i];
    if (p == background) continue;
    const int level = (p >> 16) & 0xFF;  // red of 0xAARRGGBB
    const TColorValue tint = TintColor(colour, level);
    pixels[i] = (p & 0xFF000000u) | (static_cast<uint32_t>(RedOf(tint)) << 16) |
                (static_cast<uint32_t>(GreenOf(tint)) << 8) | static_cast<uint32_t>(BlueOf(tint));
  }
}

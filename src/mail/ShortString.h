#pragma once
// A 256-byte length-prefixed text buffer: the first byte is the length (0..255),
// the characters follow. Plug-ins fill such buffers for "Protocols" and "PluginName".
#include <cstring>
#include <string>

struct TShortString {
  unsigned char Data[256] = {0};

  // The text held in the buffer.
  std::string Text() const { return std::string(reinterpret_cast<const char*>(Data + 1), Data[0]); }
  // Stores text, cut to 255 characters.
  void Assign(const std::string& text) {
    size_t n = text.size() > 255 ? 255 : text.size();
    Data[0] = static_cast<unsigned char>(n);
    std::memcpy(Data + 1, text.data(), n);
  }
};

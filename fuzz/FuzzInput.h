#pragma once
// Helpers shared by the fuzz targets: reading choices and pieces out of the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Consumes the input from the front: single bytes for choices, the rest as text.
class TInput {
 public:
  TInput(const uint8_t* data, size_t size) : FData(reinterpret_cast<const char*>(data), size) {}
  uint8_t Byte() { return FPos < FData.size() ? static_cast<uint8_t>(FData[FPos++]) : 0; }
  bool Flag() { return Byte() & 1; }
  std::string Rest() { return FPos < FData.size() ? FData.substr(FPos) : std::string(); }

 private:
  std::string FData;
  size_t FPos = 0;
};

// text cut at every occurrence of separator (no piece dropped, empty ones kept).
inline std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

}  // namespace fuzz

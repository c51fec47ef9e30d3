#pragma once
// One archived junk message, and its 1040-byte stored record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct TJunkEntry {
  std::string Sender;
  std::string Subject;
  std::string Recipients;
  std::string FileName;  // archive file name in the junk folder, without folder
  double Date = 0;       // OLE automation date
  uint16_t SizeKB = 0;   // low 16 bits of the message size

  static constexpr size_t RecordSize = 1040;
  static constexpr size_t TextFieldSize = 256;  // length byte + 255 bytes
  static constexpr size_t MaxTextLength = 255;
  using TRecord = std::array<uint8_t, RecordSize>;

  // Stored form: four length-prefixed 255-byte texts (cut at a UTF-8 character
  // boundary), the date as a little-endian double, the size as little-endian
  // uint16, six zero bytes.
  TRecord ToRecord() const;
  // Reads one stored record of RecordSize bytes; bytes beyond each text's length
  // and the filler are ignored.
  static TJunkEntry FromRecord(const uint8_t* record);
};

// Low 16 bits of a size in kilobytes, as the junk record stores it.
inline uint16_t JunkSizeKB(int32_t sizeKB) { return static_cast<uint16_t>(sizeKB & 0xFFFF); }

// The longest prefix of text of at most maxBytes bytes that does not end inside a
// UTF-8 multi-byte character.
std::string CutUtf8(const std::string& text, size_t maxBytes);

// OLE automation date (days since 30 December 1899, fraction = time of day) from
// seconds since the Unix epoch, and back.
double OleDateFromUnix(double unixSeconds);
double UnixFromOleDate(double oleDate);

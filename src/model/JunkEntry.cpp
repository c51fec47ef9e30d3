#include "model/JunkEntry.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr double kUnixEpochAsOle = 25569.0;  // 1 January 1970 in OLE days
constexpr double kSecondsPerDay = 86400.0;

void PutText(uint8_t* field, const std::string& text) {
  const std::string cut = CutUtf8(text, TJunkEntry::MaxTextLength);
  field[0] = static_cast<uint8_t>(cut.size());
  std::memcpy(field + 1, cut.data(), cut.size());
}

std::string GetText(const uint8_t* field) {
  return std::string(reinterpret_cast<const char*>(field + 1), field[0]);
}

}  // namespace

std::string CutUtf8(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t end = maxBytes;
  // Step back over continuation bytes (10xxxxxx) so the cut falls before the
  // lead byte of the character that would be split. Bytes that are not UTF-8
  // at all (no lead byte within reach) are cut plainly.
  size_t back = end;
  while (back > 0 && (static_cast<uint8_t>(text[back]) & 0xC0) == 0x80 && end - back < 4) --back;
  if ((static_cast<uint8_t>(text[back]) & 0xC0) == 0xC0) end = back;
  return text.substr(0, end);
}

TJunkEntry::TRecord TJunkEntry::ToRecord() const {
  TRecord record{};  // zeros, filler included
  PutText(record.data() + 0 * TextFieldSize, Sender);
  PutText(record.data() + 1 * TextFieldSize, Subject);
  PutText(record.data() + 2 * TextFieldSize, Recipients);
  PutText(record.data() + 3 * TextFieldSize, FileName);
  const uint64_t bits = std::bit_cast<uint64_t>(Date);
  for (int i = 0; i < 8; ++i) record[1024 + i] = static_cast<uint8_t>(bits >> (8 * i));
  record[1032] = static_cast<uint8_t>(SizeKB & 0xFF);
  record[1033] = static_cast<uint8_t>(SizeKB >> 8);
  return record;
}

TJunkEntry TJunkEntry::FromRecord(const uint8_t* record) {
  TJunkEntry entry;
  entry.Sender = GetText(record + 0 * TextFieldSize);
  entry.Subject = GetText(record + 1 * TextFieldSize);
  entry.Recipients = GetText(record + 2 * TextFieldSize);
  entry.FileName = GetText(record + 3 * TextFieldSize);
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(record[1024 + i]) << (8 * i);
  entry.Date = std::bit_cast<double>(bits);
  entry.SizeKB = static_cast<uint16_t>(record[1032] | (record[1033] << 8));
  return entry;
}

double OleDateFromUnix(double unixSeconds) {
  const double days = unixSeconds / kSecondsPerDay + kUnixEpochAsOle;
  if (days >= 0) return days;
  // Before 30 December 1899 the OLE encoding keeps the time of day as a positive
  // fraction after a negative whole day: -1.25 is 29 December 1899, 06:00.
  const double whole = std::floor(days);
  const double fraction = days - whole;
  return whole - fraction;
}

double UnixFromOleDate(double oleDate) {
  double days = oleDate;
  if (oleDate < 0) {
    const double whole = std::trunc(oleDate);
    const double fraction = whole - oleDate;  // time of day, positive
    days = whole + fraction;
  }
  return (days - kUnixEpochAsOle) * kSecondsPerDay;
}

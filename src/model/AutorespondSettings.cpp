/*
 * Holds the challenge's subject, message and ID text in one fixed-size binary record. Subject sits
 * at offset 0 and the ID text at 256, each a length byte followed by up to 255 bytes. A
 * little-endian two-byte message length sits at 512, with the message bytes from 514. LoadOrCreate
 * is the start-up path: it calls LoadFromFile, and for a missing file NewIDText and SaveToFile.
 */
#include "model/AutorespondSettings.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "base/FileLayer.h"
#include "model/JunkEntry.h"

namespace {
void PutShortText(std::vector<unsigned char>& rec, size_t offset, const std::string& text) {
  const std::string cut = CutUtf8(text, TAutorespondSettings::MaxShortText);
  // Cutting to MaxShortText keeps the length within one byte and the text within its 256-byte
  // slot.
  rec[offset] = static_cast<unsigned char>(cut.size());
  std::memcpy(rec.data() + offset + 1, cut.data(), cut.size());
}

std::string GetShortText(const std::vector<unsigned char>& rec, size_t offset) {
  return std::string(reinterpret_cast<const char*>(rec.data()) + offset + 1, rec[offset]);
}
}  // namespace

std::string TAutorespondSettings::DefaultMessage() {
  return std::string(
             "You have been processed by %name's Tarnwell. In order to avoid this \r\n"
             "message and be able to always send messages to %name, you must reply to \r\n"
             "this message and include the number below in the subject line.\r\n"
             " \r\n"
             "Number to respond with as subject: %number\r\n"
             " \r\n"
             "Thank you and I apologize for the inconvenience.\r\n"
             " \r\n"
             "If you would like to order Tarnwell see more details here: \r\n") +
         kOrderPageAddress + "\r\n\r\n";
}

bool TAutorespondSettings::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<unsigned char> rec(RecordSize);
  in.read(reinterpret_cast<char*>(rec.data()), RecordSize);
  if (static_cast<size_t>(in.gcount()) != RecordSize) return false;
  size_t length = rec[512] | (static_cast<size_t>(rec[513]) << 8);
  // A stored length over MaxMessage is capped, so a damaged length never reads past the record.
  if (length > MaxMessage) length = MaxMessage;
  Subject = GetShortText(rec, 0);
  IDText = GetShortText(rec, 256);
  Message.assign(reinterpret_cast<const char*>(rec.data()) + 514, length);
  return true;
}

std::string TAutorespondSettings::NewIDText() {
  constexpr size_t kDigits = 10;
  std::string id;
  unsigned char bytes[32];
  while (id.size() < kDigits) {
    const ssize_t n = ::getrandom(bytes, sizeof bytes, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("No random numbers: ") + std::strerror(errno));
    }
    // Bytes from 250 up are dropped, so every digit is equally likely.
    for (ssize_t i = 0; i < n && id.size() < kDigits; ++i)
      if (bytes[i] < 250) id += static_cast<char>('0' + bytes[i] % 10);
  }
  return id;
}

bool TAutorespondSettings::LoadOrCreate(const std::string& path) {
  struct stat st;
  const bool missing = ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
  // A file that exists but cannot be read in full, or whose stat fails another way, is never
  // overwritten; only the ID is replaced, in memory.
  if (!missing && LoadFromFile(path)) return true;
  try {
    IDText = NewIDText();
    if (missing) {
      SaveToFile(path);
      return true;
    }
  } catch (const std::exception&) {
    // Not created: the random ID holds for this run and the file is tried at the next start.
  }
  return false;
}

void TAutorespondSettings::SaveToFile(const std::string& path) const {
  std::vector<unsigned char> rec(RecordSize, 0);
  PutShortText(rec, 0, Subject);
  PutShortText(rec, 256, IDText);
  const std::string message = CutUtf8(Message, MaxMessage);
  // Example: a 1000-byte message stores 0xE8 at 512 and 0x03 at 513.
  rec[512] = static_cast<unsigned char>(message.size() & 0xFF);
  rec[513] = static_cast<unsigned char>(message.size() >> 8);
  std::memcpy(rec.data() + 514, message.data(), message.size());
  // Readable by the owner only: whoever knows the ID text gets past the challenge.
  std::string error;
  if (!WriteFileAtomic(path, std::string(rec.begin(), rec.end()), true, &error))
    throw std::runtime_error(error);
}

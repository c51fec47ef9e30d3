#pragma once
// TAutorespondSettings: the challenge's subject, message and ID text, one set for
// all accounts, and their file "Autorespond.dat" in the program folder.
#include <cstddef>
#include <string>

// Address of the product's web page, the last line of the default message.
inline constexpr const char* kOrderPageAddress = "https://tarnwell.example.org/order";

struct TAutorespondSettings {
  static constexpr size_t RecordSize = 4612;
  static constexpr size_t MaxShortText = 255;  // subject and ID text, in bytes
  static constexpr size_t MaxMessage = 4096;   // message, in bytes

  std::string Subject = "You have been processed by %name's Tarnwell, please reply.";
  std::string Message = DefaultMessage();
  std::string IDText = "0123456789";

  // The default message: eleven lines, each ended by CR LF.
  static std::string DefaultMessage();

  // Reads the one 4612-byte record. A missing file leaves the fields alone and gives
  // false; a short or unreadable file also leaves them alone (the defaults at start)
  // and gives false, so a damaged file never stops the program.
  bool LoadFromFile(const std::string& path);
  // Start-up: reads the file when it exists. When it does not, the ID text becomes a new
  // random one and the file is written once, so no two installations share an ID. A
  // damaged file keeps the other defaults and stays as it is, with a random ID for this
  // run. false when the file was not read (missing, damaged or not created).
  bool LoadOrCreate(const std::string& path);
  // Ten random digits from the system's cryptographic source; throws std::runtime_error
  // when that source fails.
  static std::string NewIDText();
  // Writes the record, replacing the file; texts are cut to their limits at a UTF-8
  // character boundary. Throws std::runtime_error when the file cannot be written.
  void SaveToFile(const std::string& path) const;
};

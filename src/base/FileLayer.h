#pragma once
// The small file layer every store writes through. Whole files are replaced
// atomically (temporary file beside the target, flushed, then renamed), so a crash or
// a full disk leaves either the old or the new file, never half of one. Tests install a
// layer of their own (TFileLayer::SetCurrent) to make a step fail.
#include <string>

class TFileLayer {
 public:
  virtual ~TFileLayer() = default;

  // Writes all of data to the open descriptor; false with the error text on failure.
  virtual bool WriteAll(int fd, const std::string& data, std::string& error);
  // Renames from to to (replacing to); false with the error text on failure.
  virtual bool Rename(const std::string& from, const std::string& to, std::string& error);

  // The layer in use (the plain one unless a test installed another).
  static TFileLayer& Current();
  // Installs layer (not owned); nullptr restores the plain one.
  static void SetCurrent(TFileLayer* layer);
};

// Reads a whole file; false when it is missing or unreadable (data is then empty).
bool ReadWholeFile(const std::string& path, std::string& data);
// Replaces path with data atomically. ownerOnly creates the file readable and writable by
// the owner only (files that hold passwords); otherwise an existing file keeps its mode and
// a new one gets the usual mode. On failure the old file stays and error holds the reason.
bool WriteFileAtomic(const std::string& path, const std::string& data, bool ownerOnly, std::string* error = nullptr);
bool FileExists(const std::string& path);

#pragma once
// The small file layer every store writes through. Whole files are replaced
// atomically (temporary file beside the target, flushed, then renamed), so a crash or
// a full disk leaves either the old or the new file, never half of one. Tests install a
// layer of their own (TFileLayer::SetCurrent) to make a step fail.
#include <functional>
#include <string>
#include <utility>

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
bool WriteFileAtomic(const std::string& path, const std::string& data, bool ownerOnly,
                     std::string* error = nullptr);
bool FileExists(const std::string& path);

// Flushes the entries of folder (new names, renames) to disk; false with the reason.
bool SyncFolder(const std::string& folder, std::string* error = nullptr);

// Writes data to a new file of folder (ending with '/') that takes the first name of
// name(0), name(1), ... that no file holds yet, and returns that name. An existing
// file is never replaced, not even one that another process creates at the same
// moment: the data goes to a private temporary file of the folder (".incoming-" and
// six characters, so a long name never grows past the name limit), is flushed, and is
// then moved to the name only if that name is free. The folder is flushed afterwards.
// On failure nothing is left behind, the result is empty and error says why.
std::string WriteNewFile(const std::string& folder, const std::function<std::string(int)>& name,
                         const std::string& data, std::string& error);

// WriteNewFile in steps, for data that arrives in pieces: Open makes the private
// temporary file, Write adds to it, Place flushes it and moves it to the first free
// name exactly as WriteNewFile does. A file that is not placed is removed when the
// object ends (or at once when a step fails); the error texts are WriteNewFile's.
class TNewFile {
 public:
  explicit TNewFile(std::string folder) : FFolder(std::move(folder)) {}
  ~TNewFile() { Discard(); }
  TNewFile(const TNewFile&) = delete;
  TNewFile& operator=(const TNewFile&) = delete;

  bool Open(std::string& error);
  bool Write(const std::string& data, std::string& error);
  // The name taken, or empty with the reason (the temporary file is then gone).
  std::string Place(const std::function<std::string(int)>& name, std::string& error);
  // Removes the temporary file now.
  void Discard();
  bool IsOpen() const { return FFd >= 0; }

 private:
  std::string FFolder;
  std::string FTmp;
  int FFd = -1;
};

// The prefix of WriteNewFile's temporary files: a file of this name left in a folder
// is the remains of a write that was killed.
inline constexpr const char* kIncomingPrefix = ".incoming-";

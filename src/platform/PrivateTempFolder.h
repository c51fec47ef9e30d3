#pragma once
// A folder of the temporary folder that only this user can enter (0700), for the
// decoded parts a preview hands to other programs. Files in it are private (0600),
// named after the part's safe name and never overwritten: a taken name gets a
// number before its extension. The folder and everything in it are removed when
// the object is destroyed (or by Remove).
#include <string>
#include <vector>

class TPrivateTempFolder {
 public:
  TPrivateTempFolder() = default;
  ~TPrivateTempFolder();
  TPrivateTempFolder(const TPrivateTempFolder&) = delete;
  TPrivateTempFolder& operator=(const TPrivateTempFolder&) = delete;

  // Writes data as a new file named after name (SafeAttachmentName); its path, or
  // empty with error set. The folder is created on first use.
  std::string WriteFile(const std::string& name, const std::string& data, std::string* error = nullptr);
  // The folder (ending with '/'), empty until a file was written.
  const std::string& Folder() const { return FFolder; }
  // The files written so far.
  const std::vector<std::string>& Files() const { return FFiles; }
  // Deletes the folder with everything in it.
  void Remove();

 private:
  bool Create(std::string* error);
  std::string FFolder;
  std::vector<std::string> FFiles;
};

// Writes data as a new private file in folder named after name (SafeAttachmentName,
// numbered while taken); its path, or empty with error set.
std::string WriteUniqueFile(const std::string& folder, const std::string& name, const std::string& data,
                            std::string* error = nullptr);

// Writes data to path as a new file that must not exist yet (no link followed),
// readable by the owner only. false with error set otherwise.
bool WriteNewPrivateFile(const std::string& path, const std::string& data, std::string* error = nullptr);

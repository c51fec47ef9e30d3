#pragma once
// Paths and scratch folders for tests.
#include <string>

namespace testsupport {
// A fresh empty folder under the system temp folder, removed when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return FPath; }  // ends with '/'
  std::string File(const std::string& name) const { return FPath + name; }

 private:
  std::string FPath;
};

// An environment variable set for the life of the object, then restored (or removed).
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const std::string& value);
  ~TScopedEnv();
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  const char* FName;
  std::string FOld;
  bool FHad = false;
};

std::string SourceDir();  // the source tree
std::string BinaryDir();  // the build tree
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
}  // namespace testsupport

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

std::string SourceDir();   // the source tree
std::string BinaryDir();   // the build tree
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
}  // namespace testsupport

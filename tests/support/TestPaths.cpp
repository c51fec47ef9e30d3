/*
 * Helpers for tests: a self-removing scratch folder, an environment variable restored on scope
 * exit, build-tree paths and whole-file binary reads and writes.
 */
#include "TestPaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {
TempDir::TempDir() {
  std::string templ = (fs::temp_directory_path() / "tarnwell-test-XXXXXX").string();
  // mkdtemp fills in the Xs in place; the trailing '/' lets File() append names directly.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  FPath = templ + "/";
}

// Only the pointer is kept, so name must outlive the object. FHad separates an unset variable from
// one set to the empty string.
TScopedEnv::TScopedEnv(const char* name, const std::string& value) : FName(name) {
  if (const char* old = std::getenv(name)) {
    FHad = true;
    FOld = old;
  }
  setenv(name, value.c_str(), 1);
}

TScopedEnv::~TScopedEnv() {
  if (FHad)
    setenv(FName, FOld.c_str(), 1);
  else
    unsetenv(FName);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing.
  fs::remove_all(FPath, ec);
}

std::string SourceDir() { return TARNWELL_SOURCE_DIR; }
std::string BinaryDir() { return TARNWELL_BINARY_DIR; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}
}  // namespace testsupport

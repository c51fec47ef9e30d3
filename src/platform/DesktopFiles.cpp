#include "platform/DesktopFiles.h"

#include <cstdlib>

std::string GetTempDirectory() {
  const char* env = std::getenv("TMPDIR");
  std::string dir = (env && *env) ? env : "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir;
}

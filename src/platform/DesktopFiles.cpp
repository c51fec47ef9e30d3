/*
 * Turns names taken from attachments into file names and creates the files. SafeBaseName keeps the
 * last component and bounds its length. MakeUniqueFileNameIn builds on that name, creating an
 * empty file and numbering the stem until one is free.
 */
#include "platform/DesktopFiles.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include "model/JunkEntry.h"  // CutUtf8

std::string SafeBaseName(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") base = "attachment";
  // Keep room for a number within the 255-byte limit of a file name.
  if (base.size() > 200) {
    const size_t dot = base.rfind('.');
    // An extension is kept only up to 20 bytes with its dot; a 230-byte name ending ".pdf" keeps
    // ".pdf" and its stem goes through CutUtf8 with a limit of 196.
    const std::string ext = (dot != std::string::npos && base.size() - dot <= 20) ? base.substr(dot) : "";
    base = CutUtf8(base.substr(0, base.size() - ext.size()), 200 - ext.size()) + ext;
  }
  return base;
}

std::string GetTempDirectory() {
  const char* env = std::getenv("TMPDIR");
  std::string dir = (env && *env) ? env : "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir;
}

std::string MakeUniqueFileNameIn(const std::string& folder, const std::string& fileName) {
  const std::string base = SafeBaseName(fileName);
  const size_t dot = base.rfind('.');
  // A leading dot is not an extension, so ".profile" when taken becomes ".profile1".
  const bool hasExt = dot != std::string::npos && dot > 0;
  const std::string stem = hasExt ? base.substr(0, dot) : base;
  const std::string ext = hasExt ? base.substr(dot) : "";
  const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + '/';
  for (int n = 0; n < 100000; ++n) {
    // "report.pdf" when taken tries "report1.pdf", then "report2.pdf", and so on.
    const std::string path = dir + stem + (n == 0 ? "" : std::to_string(n)) + ext;
    // O_EXCL with O_NOFOLLOW: an existing file or link of that name counts as taken.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Any other failure, such as a missing folder or no write access, ends the search at once.
    if (errno != EEXIST) return "";
  }
  return "";
}

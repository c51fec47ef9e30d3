#include "base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool ReadRegularFile(const std::string& path, std::string& data, std::string* why, size_t maxBytes) {
  data.clear();
  std::string dummy;
  std::string& reason = why ? *why : dummy;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. The
  // descriptor is checked before anything is read, so the file cannot be swapped
  // between the check and the read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  auto fail = [&](const std::string& text) {
    ::close(fd);
    data.clear();
    reason = text;
    return false;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return fail("it is a folder");
  if (!S_ISREG(st.st_mode)) return fail("it is not a regular file");
  const std::string tooLarge = "it is larger than " + std::to_string(maxBytes) + " bytes";
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) return fail(tooLarge);
  // A regular file never blocks; the flag is cleared all the same so reads behave as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  data.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;
    // The file may grow while it is read: the cap holds for what is read, not what was stat'ed.
    if (static_cast<size_t>(n) > maxBytes - data.size()) return fail(tooLarge);
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

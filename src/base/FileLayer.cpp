#include "base/FileLayer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {
TFileLayer PlainLayer;
TFileLayer* CurrentLayer = &PlainLayer;

std::string ErrorText(const std::string& what, const std::string& path, int err) {
  return what + " \"" + path + "\": " + std::strerror(err);
}
}  // namespace

bool TFileLayer::WriteAll(int fd, const std::string& data, std::string& error) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool TFileLayer::Rename(const std::string& from, const std::string& to, std::string& error) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  error = std::strerror(errno);
  return false;
}

TFileLayer& TFileLayer::Current() { return *CurrentLayer; }

void TFileLayer::SetCurrent(TFileLayer* layer) { CurrentLayer = layer ? layer : &PlainLayer; }

bool ReadWholeFile(const std::string& path, std::string& data) {
  data.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return false;
  data = s.str();
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool WriteFileAtomic(const std::string& path, const std::string& data, bool ownerOnly, std::string* error) {
  std::string dummy;
  std::string& err = error ? *error : dummy;
  err.clear();
  // mkstemp creates the file with mode 0600, so a secret is never readable by others,
  // not even for a moment.
  std::vector<char> tmp(path.begin(), path.end());
  const char suffix[] = ".tmp-XXXXXX";
  tmp.insert(tmp.end(), suffix, suffix + sizeof(suffix));
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    err = ErrorText("Cannot create file", path, errno);
    return false;
  }
  std::string tmpPath(tmp.data());
  auto fail = [&](const std::string& text) {
    ::close(fd);
    ::unlink(tmpPath.c_str());
    err = text;
    return false;
  };
  if (!ownerOnly) {
    struct stat st;
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0) {
      mode = st.st_mode & 07777;
    } else {
      mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
  }
  std::string why;
  if (!TFileLayer::Current().WriteAll(fd, data, why)) return fail("Cannot write file \"" + path + "\": " + why);
  if (::fsync(fd) != 0) return fail(ErrorText("Cannot write file", path, errno));
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(tmpPath.c_str());
    err = ErrorText("Cannot write file", path, e);
    return false;
  }
  if (!TFileLayer::Current().Rename(tmpPath, path, why)) {
    ::unlink(tmpPath.c_str());
    err = "Cannot write file \"" + path + "\": " + why;
    return false;
  }
  return true;
}

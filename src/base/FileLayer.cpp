/*
 * Provides whole-file reads and crash-safe writes through a replaceable layer. WriteFileAtomic and
 * TNewFile write into a temporary file made by mkstemp, send the write and rename steps through
 * TFileLayer::Current, flush with fsync, move the file into place and then sync the folder.
 * TNewFile keeps a descriptor and a temporary path between Open, Write and Place, and Discard
 * resets both, so a failed or abandoned file is removed. The current layer is process-wide state
 * shared by every writer.
 */
#include "base/FileLayer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {
TFileLayer PlainLayer;
// Never null: SetCurrent falls back to the plain layer, so Current can always dereference it.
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
      // A write interrupted by a signal is retried, and short writes loop until every byte is out.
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
  // sizeof counts the terminating zero, so the vector ends as a C string that mkstemp can fill in,
  // e.g. "rules.ini.tmp-XXXXXX".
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
      // The umask can only be read by setting it, so it is set to 0 and restored at once; a new
      // file then gets 0666 minus the mask, e.g. 0644 with a mask of 022.
      mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
  }
  std::string why;
  if (!TFileLayer::Current().WriteAll(fd, data, why))
    return fail("Cannot write file \"" + path + "\": " + why);
  // The data is flushed before the rename, so the target name never points at unflushed contents.
  if (::fsync(fd) != 0) return fail(ErrorText("Cannot write file", path, errno));
  // fail is not used here because it would close fd a second time.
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
  // The new name itself reaches the disk too (a file system that cannot flush a
  // folder still has the file).
  const size_t slash = path.rfind('/');
  // The result of the folder sync is ignored, because the file has already replaced the target.
  SyncFolder(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
  return true;
}

bool SyncFolder(const std::string& folder, std::string* error) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    if (error) *error = ErrorText("Cannot flush the folder", folder, errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

bool TNewFile::Open(std::string& error) {
  Discard();
  // mkstemp fills in the six X's in place, which is why tmp is a writable copy.
  std::string tmp = FFolder + kIncomingPrefix + "XXXXXX";
  FFd = ::mkstemp(tmp.data());
  if (FFd < 0) {
    error = ErrorText("Cannot create a file in", FFolder, errno);
    return false;
  }
  FTmp = tmp;
  return true;
}

void TNewFile::Discard() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (!FTmp.empty()) ::unlink(FTmp.c_str());
  FTmp.clear();
}

bool TNewFile::Write(const std::string& data, std::string& error) {
  std::string why;
  if (FFd < 0) {
    error = "Cannot write a file in \"" + FFolder + "\": it is not open";
    return false;
  }
  if (TFileLayer::Current().WriteAll(FFd, data, why)) return true;
  Discard();
  error = "Cannot write a file in \"" + FFolder + "\": " + why;
  return false;
}

std::string TNewFile::Place(const std::function<std::string(int)>& name, std::string& error) {
  if (FFd < 0) {
    error = "Cannot write a file in \"" + FFolder + "\": it is not open";
    return {};
  }
  // FFd is cleared first, so that fail's Discard does not close a descriptor that is closed here.
  const int fd = FFd;
  FFd = -1;
  auto fail = [&](const std::string& text) {
    Discard();
    error = text;
    return std::string();
  };
  if (::fsync(fd) != 0) {
    const int e = errno;
    ::close(fd);
    return fail(ErrorText("Cannot write a file in", FFolder, e));
  }
  if (::close(fd) != 0) return fail(ErrorText("Cannot write a file in", FFolder, errno));
  // Tries name(0), name(1) and so on until one is free; the name function ends the search by
  // returning empty text.
  for (int i = 0;; ++i) {
    const std::string chosen = name(i);
    if (chosen.empty()) return fail("No free file name in \"" + FFolder + "\"");
    const std::string path = FFolder + chosen;
    int moved = ::renameat2(AT_FDCWD, FTmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    // EINVAL or ENOSYS means the no-replace rename is unsupported on this file system, not that
    // the name is taken.
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the no-replace rename: a hard link fails just the same
      // when the name is taken.
      moved = ::link(FTmp.c_str(), path.c_str());
      if (moved == 0) ::unlink(FTmp.c_str());
    }
    if (moved == 0) {
      FTmp.clear();
      std::string why;
      // If the folder cannot be flushed, the new file is removed again, so no name is returned for
      // an entry that was not flushed.
      if (!SyncFolder(FFolder, &why)) {
        ::unlink(path.c_str());
        error = why;
        return {};
      }
      return chosen;
    }
    // EEXIST moves on to the next name; any other error ends the attempt and removes the temporary
    // file.
    if (errno != EEXIST) return fail(ErrorText("Cannot write file", path, errno));
  }
}

std::string WriteNewFile(const std::string& folder, const std::function<std::string(int)>& name,
                         const std::string& data, std::string& error) {
  // If any step fails, the temporary file is gone by the time this returns, either through Discard
  // or through the destructor.
  TNewFile file(folder);
  if (!file.Open(error) || !file.Write(data, error)) return {};
  return file.Place(name, error);
}

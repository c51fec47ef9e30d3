/*
 * Writes data to new owner-only files, either at a fixed path or under a unique name in a
 * per-object temporary folder. TPrivateTempFolder makes its folder with mkdtemp on the first
 * WriteFile, writes each file through WriteUniqueFile, records the paths, and deletes the whole
 * folder in Remove or its destructor. Each writer unlinks a file it could not finish.
 */
#include "platform/PrivateTempFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/AttachmentSafety.h"
#include "platform/DesktopFiles.h"

namespace {

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  // Loops because write may store fewer bytes than asked; EINTR retries, and any other error stops
  // with errno left for the caller.
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

bool WriteNewPrivateFile(const std::string& path, const std::string& data, std::string* error) {
  // O_EXCL fails if the path exists and O_NOFOLLOW refuses a final symlink, so mode 0600 always
  // applies to a file made here.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetError(error, path + ": " + std::strerror(errno));
    return false;
  }
  const bool ok = WriteAll(fd, data);
  // errno is saved before close can change it, so a failed write reports its own error.
  const int savedErrno = errno;
  if (::close(fd) != 0 || !ok) {
    SetError(error, path + ": " + std::strerror(ok ? errno : savedErrno));
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

TPrivateTempFolder::~TPrivateTempFolder() { Remove(); }

bool TPrivateTempFolder::Create(std::string* error) {
  // A folder made earlier is reused by every later write.
  if (!FFolder.empty()) return true;
  std::string pattern = GetTempDirectory() + "tarnwell-preview-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in pattern in place, so pattern then names the new
  // folder.
  if (!::mkdtemp(pattern.data())) {  // mkdtemp makes the folder 0700
    SetError(error, pattern + ": " + std::strerror(errno));
    return false;
  }
  // Stored with a trailing '/' so file names can be appended directly.
  FFolder = pattern + "/";
  return true;
}

std::string WriteUniqueFile(const std::string& folder, const std::string& name, const std::string& data,
                            std::string* error) {
  // The unique name is created empty and private first; it is then filled in place.
  const std::string path = MakeUniqueFileNameIn(folder, SafeAttachmentName(name));
  // Empty means no free numbered name was found.
  if (path.empty()) {
    SetError(error, "No free file name for " + SafeAttachmentName(name) + " in " + folder);
    return {};
  }
  // Without O_CREAT the open fails if that file is gone; O_NOFOLLOW refuses a link in its place.
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 || !WriteAll(fd, data)) {
    SetError(error, path + ": " + std::strerror(errno));
    if (fd >= 0) ::close(fd);
    ::unlink(path.c_str());
    return {};
  }
  if (::close(fd) != 0) {
    SetError(error, path + ": " + std::strerror(errno));
    ::unlink(path.c_str());
    return {};
  }
  return path;
}

std::string TPrivateTempFolder::WriteFile(const std::string& name, const std::string& data,
                                          std::string* error) {
  if (!Create(error)) return {};
  const std::string path = WriteUniqueFile(FFolder, name, data, error);
  // Only files written successfully are recorded.
  if (!path.empty()) FFiles.push_back(path);
  return path;
}

void TPrivateTempFolder::Remove() {
  if (FFolder.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(FFolder, ec);  // does not follow links out of the folder
  // Cleared even if removal failed, so a later WriteFile makes a new folder.
  FFolder.clear();
  FFiles.clear();
}

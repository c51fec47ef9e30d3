/*
 * Takes a flock lock on a per-folder lock file once per process and counts nested holders in a
 * process-wide map keyed by the lock-file path. The descriptor stays open while the count is
 * positive; closing it on the last release frees the lock.
 */
#include "store/DataLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

namespace {
struct THeldLock {
  int Fd = -1;
  int Count = 0;
};
std::map<std::string, THeldLock>& HeldLocks() {
  static std::map<std::string, THeldLock> locks;
  return locks;
}
}  // namespace

TDataLock::TDataLock(const std::string& folder, const std::string& name, bool wait)
    : FPath(folder + "." + name + ".lock") {
  THeldLock& held = HeldLocks()[FPath];
  if (held.Count > 0) {
    ++held.Count;
    FHeld = true;
    return;
  }
  ::mkdir(folder.c_str(), 0700);
  const int fd = ::open(FPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A folder that cannot hold the lock file (read-only) cannot be written either;
    // the write that follows reports that.
    HeldLocks().erase(FPath);
    FHeld = true;
    FPath.clear();
    return;
  }
  int r;
  // flock is retried when a signal interrupts it; with wait false, a lock held elsewhere fails at
  // once.
  do r = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    ::close(fd);
    HeldLocks().erase(FPath);
    FPath.clear();
    return;
  }
  held.Fd = fd;
  held.Count = 1;
  FHeld = true;
}

TDataLock::~TDataLock() {
  if (!FHeld || FPath.empty()) return;
  auto it = HeldLocks().find(FPath);
  // Only the last holder of a path closes its descriptor.
  if (it == HeldLocks().end() || --it->second.Count > 0) return;
  ::close(it->second.Fd);  // releases the lock
  HeldLocks().erase(it);
}

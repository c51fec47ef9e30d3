#pragma once
// Locks shared by every program that works on one program folder (the window and
// tarnwell-cli may run at once): an advisory lock (flock) on a lock file of the
// folder. Locks of one name are counted within the process, so a holder may take the
// same lock again without waiting for itself.
#include <string>

class TDataLock {
 public:
  // The lock "name" of folder (ending with '/'), e.g. "files" for a read-modify-write
  // of the folder's files or "check" for an account check. wait: block until it is
  // free; otherwise Held() tells whether it was free.
  TDataLock(const std::string& folder, const std::string& name, bool wait);
  ~TDataLock();
  TDataLock(const TDataLock&) = delete;
  TDataLock& operator=(const TDataLock&) = delete;

  bool Held() const { return FHeld; }

 private:
  std::string FPath;
  bool FHeld = false;
};

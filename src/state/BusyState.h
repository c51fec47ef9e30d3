#pragma once
// The one authority on whether a long operation runs: an account check, a deletion on
// the server, a preview download. Each of them waits on the network while the window
// keeps handling events, so commands that would open a second connection or change the
// accounts (their order, their number) ask here first and refuse while it is busy.
enum class TBusyKind { Check = 0, Deletion = 1, Preview = 2 };

class TBusyState {
 public:
  // Any operation runs.
  bool Any() const { return FRunning[0] || FRunning[1] || FRunning[2]; }
  bool Is(TBusyKind kind) const { return FRunning[static_cast<int>(kind)]; }
  bool Checking() const { return Is(TBusyKind::Check); }
  bool Deleting() const { return Is(TBusyKind::Deletion); }
  // Stop or Esc: the connections are closed, so nothing counts as running any more;
  // the operations still unwinding end without setting anything again.
  void Clear() { FRunning[0] = FRunning[1] = FRunning[2] = false; }

 private:
  friend class TBusyScope;
  bool FRunning[3] = {false, false, false};
};

// Marks an operation as running for its lifetime and restores the previous mark after,
// on every way out.
class TBusyScope {
 public:
  TBusyScope(TBusyState& state, TBusyKind kind)
      : FFlag(state.FRunning[static_cast<int>(kind)]), FPrevious(FFlag) {
    FFlag = true;
  }
  ~TBusyScope() { FFlag = FPrevious; }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  bool& FFlag;
  bool FPrevious;
};

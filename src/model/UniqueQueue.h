#pragma once
// First-in first-out queue of account ids where each id waits at most once.
#include <deque>

class TUniqueQueue {
 public:
  // Appends value unless it is already queued.
  void Push(int value);
  // Removes and returns the front; 0 when empty.
  int Pop();
  int Peek() const { return FItems.empty() ? 0 : FItems.front(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  void Clear() { FItems.clear(); }

 private:
  std::deque<int> FItems;
};

/*
 * Push scans the whole deque to refuse duplicates, so it is linear in the queue length; Pop
 * returns 0 when nothing waits.
 */
#include "model/UniqueQueue.h"

#include <algorithm>

void TUniqueQueue::Push(int value) {
  if (std::find(FItems.begin(), FItems.end(), value) == FItems.end()) FItems.push_back(value);
}

int TUniqueQueue::Pop() {
  if (FItems.empty()) return 0;
  const int value = FItems.front();
  FItems.pop_front();
  return value;
}

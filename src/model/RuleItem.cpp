/*
 * The rules are held through unique_ptr, so a reference from Add or Items stays valid while rules
 * are added or moved; Move shifts the rules between the two positions by rotating them.
 */
#include "model/RuleItem.h"

#include <algorithm>
#include <stdexcept>

TRuleItem& TRuleItems::Add() {
  FItems.push_back(std::make_unique<TRuleItem>());
  return *FItems.back();
}

void TRuleItems::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("TRuleItems::Delete");
  FItems.erase(FItems.begin() + index);
}

void TRuleItems::Move(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count()) throw std::out_of_range("TRuleItems::Move");
  if (from == to) return;
  // Example: Move(1, 3) on A B C D rotates B C D into C D B, giving A C D B; Move(3, 1) gives A D
  // B C.
  if (from < to)
    std::rotate(FItems.begin() + from, FItems.begin() + from + 1, FItems.begin() + to + 1);
  else
    std::rotate(FItems.begin() + to, FItems.begin() + from, FItems.begin() + from + 1);
}

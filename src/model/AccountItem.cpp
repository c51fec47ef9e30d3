#include "model/AccountItem.h"

#include <algorithm>
#include <stdexcept>

void TAccountItem::AssignTo(TAccountItem& dest) const {
  // The destination keeps its own junk list; everything else, the shared
  // ViewedIds and Mail references included, comes from this item.
  std::forward_list<TJunkEntry> keep = std::move(dest.JunkList);
  if (&dest != this) {
    TAccountItem copy = *this;
    copy.JunkList.clear();
    dest = std::move(copy);
  }
  dest.JunkList = std::move(keep);
}

TAccountItem& TAccountItems::Add() {
  FItems.push_back(std::make_unique<TAccountItem>());
  return *FItems.back();
}

void TAccountItems::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("TAccountItems::Delete");
  FItems.erase(FItems.begin() + index);
}

void TAccountItems::Move(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count())
    throw std::out_of_range("TAccountItems::Move");
  if (from == to) return;
  if (from < to)
    std::rotate(FItems.begin() + from, FItems.begin() + from + 1, FItems.begin() + to + 1);
  else
    std::rotate(FItems.begin() + to, FItems.begin() + from, FItems.begin() + from + 1);
}

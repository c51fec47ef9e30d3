#include "model/AccountItem.h"

#include <algorithm>
#include <stdexcept>

void TAccountItem::AssignTo(TAccountItem& dest) const {
  // The destination keeps its own junk list and identity; everything else, the
  // shared ViewedIds and Mail references included, comes from this item.
  std::forward_list<TJunkEntry> keep = std::move(dest.JunkList);
  std::set<std::string> keepOnDisk = std::move(dest.JunkOnDisk);
  const int id = dest.Id;
  if (&dest != this) {
    TAccountItem copy = *this;
    copy.JunkList.clear();
    dest = std::move(copy);
  }
  dest.JunkList = std::move(keep);
  dest.JunkOnDisk = std::move(keepOnDisk);
  dest.Id = id;
}

TAccountItem& TAccountItems::Add() {
  FItems.push_back(std::make_unique<TAccountItem>());
  FItems.back()->Id = ++FLastId;
  return *FItems.back();
}

int TAccountItems::NumberOf(int id) const {
  if (id <= 0) return 0;
  for (int i = 0; i < Count(); ++i)
    if (FItems[i]->Id == id) return i + 1;
  return 0;
}

void TAccountItems::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("TAccountItems::Delete");
  FItems.erase(FItems.begin() + index);
}

void TAccountItems::Move(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count()) throw std::out_of_range("TAccountItems::Move");
  if (from == to) return;
  if (from < to)
    std::rotate(FItems.begin() + from, FItems.begin() + from + 1, FItems.begin() + to + 1);
  else
    std::rotate(FItems.begin() + to, FItems.begin() + from, FItems.begin() + from + 1);
}

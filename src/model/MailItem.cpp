#include "model/MailItem.h"

#include <stdexcept>

TMailItem& TMailItems::Add() {
  FUidIndexValid = false;  // the number index takes new items in at its next search
  FItems.push_back(std::make_unique<TMailItem>());
  return *FItems.back();
}

void TMailItems::Clear() {
  Invalidate();
  FItems.clear();
}

void TMailItems::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("TMailItems::Delete");
  Invalidate();
  FItems.erase(FItems.begin() + index);
}

void TMailItems::IndexNewNumbers() {
  for (; FNumbersIndexed < FItems.size(); ++FNumbersIndexed)
    FNumberIndex.try_emplace(FItems[FNumbersIndexed]->MsgNum, static_cast<int>(FNumbersIndexed));
}

TMailItem* TMailItems::FindByNumber(int n) {
  IndexNewNumbers();
  auto it = FNumberIndex.find(n);
  if (it != FNumberIndex.end()) {
    TMailItem* item = FItems[it->second].get();
    if (item->MsgNum == n) return item;
    // A number was changed in place since the index was built: start afresh.
    Invalidate();
    IndexNewNumbers();
    it = FNumberIndex.find(n);
    return it == FNumberIndex.end() ? nullptr : FItems[it->second].get();
  }
  // Not indexed: an item renumbered in place may hold it.
  for (auto& item : FItems)
    if (item->MsgNum == n) {
      Invalidate();
      return item.get();
    }
  return nullptr;
}

void TMailItems::BuildUidIndex() {
  FUidIndex.clear();
  FUidIndex.reserve(FItems.size());
  FNextSame.assign(FItems.size(), -1);
  for (int i = 0; i < Count(); ++i) {
    auto [it, inserted] = FUidIndex.try_emplace(FItems[i]->UID, TUidSlot{i, i});
    if (!inserted) {
      FNextSame[it->second.Tail] = i;
      it->second.Tail = i;
    }
  }
  FUidIndexValid = true;
}

// Plain front-to-back search; used when the index turns out to be stale.
TMailItem* TMailItems::ScanUnmatchedByUID(const std::string& uid) {
  for (auto& item : FItems)
    if (item->MsgNum == -1 && item->UID == uid) return item.get();
  return nullptr;
}

TMailItem* TMailItems::FindUnmatchedByUID(const std::string& uid) {
  if (!FUidIndexValid) BuildUidIndex();
  auto it = FUidIndex.find(uid);
  if (it == FUidIndex.end()) return nullptr;
  TUidSlot& slot = it->second;
  while (slot.Head != -1) {
    TMailItem* item = FItems[slot.Head].get();
    if (item->UID != uid) {
      // A UID was changed in place since the index was built: start afresh.
      Invalidate();
      return ScanUnmatchedByUID(uid);
    }
    if (item->MsgNum == -1) return item;  // the caller normally numbers it now
    slot.Head = FNextSame[slot.Head];
  }
  return nullptr;
}

void TMailItems::SetAllNumbers(int value) {
  Invalidate();
  for (auto& item : FItems) item->MsgNum = value;
}

void TMailItems::SetAllNew(bool value) {
  for (auto& item : FItems) item->New = value;
}

void TMailItems::DeleteUnmatched() {
  Invalidate();
  std::erase_if(FItems, [](const std::unique_ptr<TMailItem>& item) { return item->MsgNum == -1; });
}

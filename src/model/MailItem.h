#pragma once
// One message waiting on a server, and the per-account collection of them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct TMailItem {
  int32_t MsgNum = 0;  // server number in the current connection; -1 while unmatched
  std::string From;    // display name, or the whole From text when it has no name
  std::string To;
  std::string FromAddress;  // bare address
  std::string ReplyTo;      // address of the first Reply-To entry
  std::string Subject;
  std::string Date;      // date text as header retrieval produces it
  int32_t Size = 0;      // kilobytes
  uint8_t Priority = 0;  // 0 highest .. 4 lowest
  bool Ignored = false;
  bool Attachment = false;
  bool Viewed = false;
  bool Allowed = false;
  bool New = false;
  bool Important = false;
  bool Spam = false;
  bool Protected = false;
  std::string MsgKey;  // date number + Message-ID: identity across checks
  std::string UID;     // server unique id (only with SafeDelete)
};

// Messages of one account in server order. Items have stable addresses.
class TMailItems {
 public:
  // Appends an item with every field zero, empty or false.
  TMailItem& Add();
  TMailItem& Items(int index) { return *FItems.at(index); }
  const TMailItem& Items(int index) const { return *FItems.at(index); }
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear();
  void Delete(int index);

  // First item, from the front, whose MsgNum equals n; nullptr when none. Constant
  // cost per call through a number index: items added are indexed at the next search,
  // the index is rebuilt after every change made through this class, and a number
  // edited in place on an indexed item is noticed when the search meets it (a number
  // the index does not know is looked for item by item).
  TMailItem* FindByNumber(int n);
  // First item, from the front, whose UID equals uid exactly and whose MsgNum is -1;
  // nullptr when none. Amortised constant cost per call through a UID index, so
  // quick-check matching (SetAllNumbers(-1), one call per server id, DeleteUnmatched)
  // stays linear. The index is rebuilt after every change made through this class;
  // an item's UID edited in place is noticed when the search meets it.
  TMailItem* FindUnmatchedByUID(const std::string& uid);
  void SetAllNumbers(int value);
  void SetAllNew(bool value);
  // Removes every item whose MsgNum is -1, keeping the order of the rest.
  void DeleteUnmatched();

 private:
  // The items with one UID form a chain in collection order (through FNextSame);
  // Head is the first of them not yet found matched since the index was built.
  struct TUidSlot {
    int Head = -1;
    int Tail = -1;
  };
  void BuildUidIndex();
  TMailItem* ScanUnmatchedByUID(const std::string& uid);
  void Invalidate() {
    FUidIndexValid = false;
    FNumbersIndexed = 0;
    FNumberIndex.clear();
  }
  void IndexNewNumbers();

  std::vector<std::unique_ptr<TMailItem>> FItems;
  std::unordered_map<std::string, TUidSlot> FUidIndex;
  std::vector<int> FNextSame;  // next position with the same UID, -1 at the end
  bool FUidIndexValid = false;
  std::unordered_map<int32_t, int> FNumberIndex;  // number -> first position holding it
  size_t FNumbersIndexed = 0;                     // items [0, this) are in FNumberIndex
};

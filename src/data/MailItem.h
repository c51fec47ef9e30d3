#pragma once
// One message waiting on a server, and the per-account collection of them.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct TMailItem {
  int32_t MsgNum = 0;          // server number in the current connection; -1 while unmatched
  std::string From;            // display name, or the whole From text when it has no name
  std::string To;
  std::string FromAddress;     // bare address
  std::string ReplyTo;         // address of the first Reply-To entry
  std::string Subject;
  std::string Date;            // date text as header retrieval produces it
  int32_t Size = 0;            // kilobytes
  uint8_t Priority = 0;        // 0 highest .. 4 lowest
  bool Ignored = false;
  bool Attachment = false;
  bool Viewed = false;
  bool Allowed = false;
  bool New = false;
  bool Important = false;
  bool Spam = false;
  bool Protected = false;
  std::string MsgKey;          // date number + Message-ID: identity across checks
  std::string UID;             // server unique id (only with SafeDelete)
};

// Messages of one account in server order. Items have stable addresses.
class TMailItems {
 public:
  TMailItem& Add();
  TMailItem& Items(int index) { return *FItems.at(index); }
  const TMailItem& Items(int index) const { return *FItems.at(index); }
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear();
  void Delete(int index);

  // First item, from the front, whose MsgNum equals n; nullptr when none.
  TMailItem* FindByNumber(int n);
  // First item whose UID equals uid exactly and whose MsgNum is -1; nullptr when none.
  // Cost is amortised constant per call, so quick-check matching stays linear.
  TMailItem* FindUnmatchedByUID(const std::string& uid);
  void SetAllNumbers(int value);
  void SetAllNew(bool value);
  // Removes every item whose MsgNum is -1, keeping the order of the rest.
  void DeleteUnmatched();

 private:
  void BuildUidIndex();
  std::vector<std::unique_ptr<TMailItem>> FItems;
  // uid -> positions in FItems still to try, front first; built lazily.
  std::unordered_map<std::string, std::vector<int>> FUidIndex;
  bool FUidIndexValid = false;
};

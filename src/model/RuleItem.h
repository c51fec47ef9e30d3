#pragma once
// A filter rule and the rule collection.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class RuleArea : uint8_t {
  Header = 0,
  From = 1,
  Subject = 2,
  To = 3,
  CC = 4,
  FromName = 5,
  FromAddress = 6,
  Body = 7
};
enum class RuleCompare : uint8_t { Contains = 0, Equals = 1, Wildcard = 2, Empty = 3, NotContains = 4 };

struct TRuleItem {
  std::string Name;
  bool Enabled = false;
  bool NewOnly = false;
  int32_t Account = 0;  // 0 every account, n one account, -1 none (account deleted)
  RuleArea Area = RuleArea::Header;
  RuleCompare Compare = RuleCompare::Contains;
  std::string Text;
  std::string Wav;
  bool Delete = false;
  bool Ignore = false;
  std::string EXE;
  bool Important = false;
  bool Spam = false;
  bool Protect = false;
  bool Log = false;

  // Copies every field.
  void AssignTo(TRuleItem& dest) const { dest = *this; }
};

// The filter rules in the order they are applied.
class TRuleItems {
 public:
  // Appends a rule with every field zero, empty or false.
  TRuleItem& Add();
  TRuleItem& Items(int index) { return *FItems.at(index); }
  const TRuleItem& Items(int index) const { return *FItems.at(index); }
  // Copies source into the item at index.
  void SetItem(int index, const TRuleItem& source) { source.AssignTo(*FItems.at(index)); }
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear() { FItems.clear(); }
  void Delete(int index);
  // Moves item from to position to, the others shifting by one; out-of-range
  // indexes are refused with std::out_of_range.
  void Move(int from, int to);

 private:
  std::vector<std::unique_ptr<TRuleItem>> FItems;
};

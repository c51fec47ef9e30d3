#pragma once
// Which message or junk entry of an account a list row stands for. The list
// hands these keys to the commands, which find the record again in the account:
// a row's display texts never identify anything.
#include <string>
#include <vector>

#include "model/AccountItem.h"

struct TItemKey {
  bool Junk = false;
  // A message: its server number, MsgKey and UID when the list was built.
  int Number = 0;
  std::string MsgKey;
  std::string UID;
  // A junk entry: its archive file name, and which of the entries with that name
  // it is, counted from the oldest (0 unless two entries share a name, as entries
  // without a file name from an old or damaged junk file can). New entries go to
  // the front of the list, so this count does not change when they arrive.
  std::string FileName;
  int Occurrence = 0;
};

TItemKey MessageKeyOf(const TMailItem& message);

// The keys of the junk list's entries, in list order (newest first).
std::vector<TItemKey> JunkKeysOf(const std::forward_list<TJunkEntry>& junk);

// Whether the message list shows a message: allowed ones never, viewed ones not
// with hideViewed.
bool IsListed(const TMailItem& message, bool hideViewed);

// The keys of the rows the list shows for the account, in its unsorted order:
// the junk entries, then the listed messages in server order.
std::vector<TItemKey> ListedKeys(const TAccountItem& account, bool hideViewed);

// The message a key names: the one with the key's number when its MsgKey and UID
// still agree, else the first with that MsgKey and UID (renumbered by a check since);
// nullptr for a junk key or a message no longer there.
TMailItem* FindMessage(TMailItems& mail, const TItemKey& key);

// The junk entry a key names; nullptr for a message key or an entry no longer there.
TJunkEntry* FindJunkEntry(std::forward_list<TJunkEntry>& junk, const TItemKey& key);

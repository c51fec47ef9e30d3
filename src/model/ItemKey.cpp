#include "model/ItemKey.h"

#include <unordered_map>

TItemKey MessageKeyOf(const TMailItem& message) {
  TItemKey key;
  key.Number = message.MsgNum;
  key.MsgKey = message.MsgKey;
  key.UID = message.UID;
  return key;
}

std::vector<TItemKey> JunkKeysOf(const std::forward_list<TJunkEntry>& junk) {
  std::unordered_map<std::string, int> remaining;
  for (const TJunkEntry& e : junk) ++remaining[e.FileName];
  std::vector<TItemKey> keys;
  for (const TJunkEntry& e : junk) {
    TItemKey key;
    key.Junk = true;
    key.FileName = e.FileName;
    key.Occurrence = --remaining[e.FileName];
    keys.push_back(std::move(key));
  }
  return keys;
}

bool IsListed(const TMailItem& message, bool hideViewed) {
  return !message.Allowed && !(hideViewed && message.Viewed);
}

std::vector<TItemKey> ListedKeys(const TAccountItem& account, bool hideViewed) {
  std::vector<TItemKey> keys = JunkKeysOf(account.JunkList);
  if (account.Mail)
    for (int i = 0; i < account.Mail->Count(); ++i)
      if (IsListed(account.Mail->Items(i), hideViewed)) keys.push_back(MessageKeyOf(account.Mail->Items(i)));
  return keys;
}

TMailItem* FindMessage(TMailItems& mail, const TItemKey& key) {
  if (key.Junk) return nullptr;
  auto same = [&](const TMailItem& m) { return m.MsgKey == key.MsgKey && m.UID == key.UID; };
  if (TMailItem* m = mail.FindByNumber(key.Number); m && same(*m)) return m;
  for (int i = 0; i < mail.Count(); ++i)
    if (mail.Items(i).MsgNum > 0 && same(mail.Items(i))) return &mail.Items(i);
  return nullptr;
}

TJunkEntry* FindJunkEntry(std::forward_list<TJunkEntry>& junk, const TItemKey& key) {
  if (!key.Junk) return nullptr;
  std::vector<TJunkEntry*> named;
  for (TJunkEntry& e : junk)
    if (e.FileName == key.FileName) named.push_back(&e);
  // named runs newest first; the occurrence counts from the oldest.
  const int count = static_cast<int>(named.size());
  if (key.Occurrence < 0 || key.Occurrence >= count) return nullptr;
  return named[count - 1 - key.Occurrence];
}

/*
 * Checks the record types and collections the mail code keeps. A TJunkEntry packs into a fixed
 * 1040-byte record and unpacks to the same bytes, with its date held as an OLE-style day count.
 * TMailItems is searched by message number and, during a check, by UID. SetAllNumbers(-1) marks
 * every item unmatched, FindUnmatchedByUID pairs each server line with an item that the caller
 * then numbers, and DeleteUnmatched drops the rest. Accounts share their Mail and ViewedIds lists
 * through pointers but each keeps its own junk list, and item keys keep naming junk entries and
 * messages as lists change.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/AccountItem.h"
#include "model/ItemKey.h"
#include "model/JunkEntry.h"
#include "model/MailItem.h"
#include "model/RuleItem.h"
#include "model/UniqueQueue.h"

namespace {

// ---- junk record -------------------------------------------------------------

TJunkEntry SampleJunk() {
  // The 300-character sender is longer than the 255 bytes a text field holds, so the record must
  // cut it.
  TJunkEntry e;
  e.Sender = std::string(300, 's');
  e.Subject = "Cheap watches";
  e.Recipients = "me@example.org";
  e.FileName = "20261216-071200-0001.txt";
  e.Date = 46372.5;  // 16 December 2026, 12:00
  // JunkSizeKB keeps the low 16 bits: 70000 - 65536 = 4464.
  e.SizeKB = JunkSizeKB(70000);
  return e;
}

TEST(JunkEntry, RecordLayoutAndByteForByteRoundTrip) {
  const TJunkEntry e = SampleJunk();
  EXPECT_EQ(e.SizeKB, 4464);
  const TJunkEntry::TRecord rec = e.ToRecord();
  // Four text fields of 256 bytes (a length byte plus 255), an 8-byte date at 1024, a 2-byte size
  // at 1032 and 6 filler bytes: 1024 + 8 + 2 + 6 = 1040.
  ASSERT_EQ(rec.size(), 1040u);

  // Sender cut to 255 characters, length byte first.
  EXPECT_EQ(rec[0], 255);
  // The length byte sits at 0, so the sender bytes run from 1 to 255 and byte 255 is the last one
  // kept.
  EXPECT_EQ(rec[255], 's');
  // Subject at 256, recipients at 512, file name at 768.
  EXPECT_EQ(rec[256], e.Subject.size());
  // Each field's text follows its length byte, which gives how many bytes to read.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rec[257]), rec[256]), e.Subject);
  EXPECT_EQ(rec[512], e.Recipients.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rec[513]), rec[512]), e.Recipients);
  EXPECT_EQ(rec[768], e.FileName.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rec[769]), rec[768]), e.FileName);
  // Unused text bytes and the filler are zero.
  EXPECT_EQ(rec[256 + 1 + e.Subject.size()], 0);
  for (int i = 1034; i < 1040; ++i) EXPECT_EQ(rec[i], 0) << i;
  // Date: little-endian IEEE double 46372.5 = 0x40E6A49000000000.
  const uint8_t date[8] = {0x00, 0x00, 0x00, 0x00, 0x90, 0xA4, 0xE6, 0x40};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(rec[1024 + i], date[i]) << i;
  // Size 4464 = 0x1170, little-endian.
  EXPECT_EQ(rec[1032], 0x70);
  EXPECT_EQ(rec[1033], 0x11);

  // FromRecord reads straight from the 1040 raw bytes.
  const TJunkEntry back = TJunkEntry::FromRecord(rec.data());
  EXPECT_EQ(back.Sender, std::string(255, 's'));
  EXPECT_EQ(back.Subject, e.Subject);
  EXPECT_EQ(back.Recipients, e.Recipients);
  EXPECT_EQ(back.FileName, e.FileName);
  EXPECT_EQ(back.Date, e.Date);
  EXPECT_EQ(back.SizeKB, 4464);
  // Encoding the decoded entry again gives the identical record.
  EXPECT_EQ(back.ToRecord(), rec);
}

TEST(JunkEntry, ReaderIgnoresBytesBeyondTextsAndFiller) {
  const TJunkEntry::TRecord rec = SampleJunk().ToRecord();
  TJunkEntry::TRecord dirty = rec;
  // The bytes between the subject text and the recipients field, and the filler, get junk values.
  // Decoding and encoding again must give the clean record, so the reader follows the length bytes
  // and the writer zeroes what is unused.
  for (size_t i = 257 + dirty[256]; i < 512; ++i) dirty[i] = 0xEE;
  for (int i = 1034; i < 1040; ++i) dirty[i] = 0xFF;
  EXPECT_EQ(TJunkEntry::FromRecord(dirty.data()).ToRecord(), rec);
}

TEST(JunkEntry, TextsAreCutAtCharacterBoundaries) {
  struct Case {
    std::string text;
    size_t storedBytes;
  };
  const std::string e2 = "\xC3\xA9";          // é, 2 bytes
  const std::string e3 = "\xE2\x82\xAC";      // €, 3 bytes
  const std::string e4 = "\xF0\x9F\x98\x80";  // 😀, 4 bytes
  // A cut never splits a UTF-8 sequence. 254 'a' plus the 2-byte é make 256 bytes, and cutting at
  // 255 would keep half of é, so 254 are stored. 251 'a' plus the 4-byte emoji end exactly at 255
  // and are kept whole.
  const std::vector<Case> cases = {
      {std::string(255, 'a'), 255},
      {std::string(254, 'a') + e2, 254},  // é would straddle the last byte
      {std::string(253, 'a') + e2, 255},  // é ends exactly at the last byte
      {std::string(254, 'a') + e3 + "x", 254},
      {std::string(252, 'a') + e4 + "x", 252},
      {std::string(251, 'a') + e4 + "x", 255},
      {std::string(255, '\xFF') + "x", 255},  // not UTF-8 at all: plain cut
  };
  for (const Case& c : cases) {
    TJunkEntry e;
    e.Subject = c.text;
    const auto rec = e.ToRecord();
    // rec[256] is the subject's length byte: how many bytes were kept.
    EXPECT_EQ(rec[256], c.storedBytes) << c.text.size();
    EXPECT_EQ(TJunkEntry::FromRecord(rec.data()).Subject, c.text.substr(0, c.storedBytes));
  }
}

TEST(JunkEntry, SizeKeepsLowSixteenBits) {
  EXPECT_EQ(JunkSizeKB(0), 0);
  EXPECT_EQ(JunkSizeKB(65535), 65535);
  // 65536 wraps to 0 and 70000 to 4464, because only the low 16 bits are kept.
  EXPECT_EQ(JunkSizeKB(65536), 0);
  EXPECT_EQ(JunkSizeKB(70000), 4464);
}

TEST(OleDate, ConvertsBothWaysIncludingBefore1900) {
  // Day 0.0 is 30 December 1899 (checked below); 946684800 seconds is 2000-01-01, which is day
  // 36526.
  EXPECT_DOUBLE_EQ(OleDateFromUnix(946684800.0), 36526.0);          // 2000-01-01 00:00
  EXPECT_DOUBLE_EQ(OleDateFromUnix(946684800.0 + 43200), 36526.5);  // noon
  EXPECT_DOUBLE_EQ(OleDateFromUnix(-2209161600.0), 0.0);            // 1899-12-30
  // 29 December 1899, 06:00 is -1.25 in the OLE encoding.
  const double dec29six = -2209161600.0 - 86400 + 6 * 3600;
  // Before day zero a straight division would give -0.75 for 29 December 06:00, which is 64800
  // seconds before day zero. The encoding instead writes the day as -1 and adds the time of day as
  // the fraction .25.
  EXPECT_DOUBLE_EQ(OleDateFromUnix(dec29six), -1.25);
  EXPECT_DOUBLE_EQ(UnixFromOleDate(-1.25), dec29six);
  EXPECT_DOUBLE_EQ(UnixFromOleDate(36526.5), 946684800.0 + 43200);
}

// ---- mail items ----------------------------------------------------------------

void FillMail(TMailItems& mail, const std::vector<std::string>& uids) {
  // Message numbers run from 1 in the order of uids.
  int n = 1;
  for (const auto& uid : uids) {
    TMailItem& m = mail.Add();
    m.UID = uid;
    m.MsgNum = n++;
  }
}

TEST(MailItems, FindByNumberReturnsFirstOrNone) {
  TMailItems empty;
  EXPECT_EQ(empty.FindByNumber(1), nullptr);
  TMailItems mail;
  FillMail(mail, {"a", "b", "c"});
  EXPECT_EQ(mail.FindByNumber(4), nullptr);
  // Items 1 and 2 now both hold number 2, and FindByNumber returns the front one.
  mail.Items(2).MsgNum = 2;
  EXPECT_EQ(mail.FindByNumber(2), &mail.Items(1));
}

// The number index against a plain front-to-back search, over generated sequences of
// additions, numbers changed in place (duplicates included), deletions and renumbering.
TEST(MailItems, FindByNumberAgreesWithASearchFromTheFront) {
  // The fixed seed 7 makes every run test the same sequences.
  std::mt19937 random(7);
  // pick(n) gives 0 to n-1, so numbers drawn as pick(12) - 1 run from -1 to 10, which makes
  // duplicates and -1 common.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 200; ++round) {
    TMailItems mail;
    for (int step = 0; step < 60; ++step) {
      // Out of six outcomes, two add an item, one changes a number in place and one deletes. One
      // either resets all numbers (one time in four) or deletes the items still at -1, and one
      // does nothing.
      switch (pick(6)) {
        case 0:
        case 1: mail.Add().MsgNum = pick(12) - 1; break;
        case 2:
          if (mail.Count() > 0) mail.Items(pick(mail.Count())).MsgNum = pick(12) - 1;
          break;
        case 3:
          if (mail.Count() > 0) mail.Delete(pick(mail.Count()));
          break;
        case 4: pick(4) == 0 ? mail.SetAllNumbers(-1) : mail.DeleteUnmatched(); break;
        default: break;
      }
      // No item is ever given 11, so each step also checks a lookup that must miss.
      for (int n = -1; n <= 11; ++n) {
        TMailItem* expected = nullptr;
        // The reference answer: the first item from the front holding n.
        for (int i = 0; i < mail.Count() && !expected; ++i)
          if (mail.Items(i).MsgNum == n) expected = &mail.Items(i);
        // Duplicates of a number made in place may be met later: the item found must
        // hold the number and be the first holder whenever the number is unique.
        TMailItem* found = mail.FindByNumber(n);
        ASSERT_EQ(found == nullptr, expected == nullptr)
            << "round " << round << " step " << step << " n " << n;
        if (found) {
          ASSERT_EQ(found->MsgNum, n);
        }
        int holders = 0;
        for (int i = 0; i < mail.Count(); ++i) holders += mail.Items(i).MsgNum == n;
        // With several holders, any one of them may be returned.
        if (holders == 1) {
          ASSERT_EQ(found, expected);
        }
      }
    }
  }
}

TEST(MailItems, FindUnmatchedByUIDSkipsMatchedAndIsCaseSensitive) {
  TMailItems mail;
  FillMail(mail, {"x", "dup", "dup", "Y"});
  // Before numbering is reset nothing is unmatched.
  EXPECT_EQ(mail.FindUnmatchedByUID("dup"), nullptr);
  mail.SetAllNumbers(-1);
  // UIDs compare case-sensitively: "y" does not find "Y".
  EXPECT_EQ(mail.FindUnmatchedByUID("y"), nullptr);
  EXPECT_EQ(mail.FindUnmatchedByUID("Y"), &mail.Items(3));
  // Duplicates are handed out front first, each only while still unmatched.
  TMailItem* first = mail.FindUnmatchedByUID("dup");
  ASSERT_EQ(first, &mail.Items(1));
  // Finding an item does not match it; only giving it a number does, so the same item comes back
  // until its MsgNum changes.
  EXPECT_EQ(mail.FindUnmatchedByUID("dup"), first);  // not numbered yet: same item
  first->MsgNum = 7;
  // Once the first dup holds 7, the next unmatched dup at index 2 is handed out, and once that is
  // numbered none remain.
  EXPECT_EQ(mail.FindUnmatchedByUID("dup"), &mail.Items(2));
  mail.Items(2).MsgNum = 8;
  EXPECT_EQ(mail.FindUnmatchedByUID("dup"), nullptr);
  EXPECT_EQ(mail.FindUnmatchedByUID("missing"), nullptr);
}

TEST(MailItems, IndexFollowsChangesToTheCollection) {
  TMailItems mail;
  FillMail(mail, {"a", "b"});
  mail.SetAllNumbers(-1);
  // Numbering the first "a" makes it matched.
  mail.FindUnmatchedByUID("a")->MsgNum = 1;
  // An item added and given its UID after the index was built is still found.
  TMailItem& added = mail.Add();
  added.MsgNum = -1;
  added.UID = "a";
  // The first "a" is already matched, so the added one, still at -1, is returned.
  EXPECT_EQ(mail.FindUnmatchedByUID("a"), &added);
  // A UID changed in place is noticed.
  mail.Items(1).UID = "renamed";
  // The old UID no longer finds item 1.
  EXPECT_EQ(mail.FindUnmatchedByUID("b"), nullptr);
  EXPECT_EQ(mail.FindUnmatchedByUID("renamed"), &mail.Items(1));
  // After a new round of numbering every item is unmatched again.
  mail.SetAllNumbers(-1);
  EXPECT_EQ(mail.FindUnmatchedByUID("a"), &mail.Items(0));
  mail.Delete(0);
  // Deleting the first "a" leaves the added item as its only holder.
  EXPECT_EQ(mail.FindUnmatchedByUID("a"), &added);
}

TEST(MailItems, QuickCheckMatchingKeepsOnlyListedMessagesInOrder) {
  TMailItems mail;
  FillMail(mail, {"u1", "u2", "u3", "u2", "u4"});
  // New is set first so that SetAllNew(false) can be seen clearing it.
  for (int i = 0; i < mail.Count(); ++i) mail.Items(i).New = true;
  mail.SetAllNumbers(-1);
  mail.SetAllNew(false);
  // The server now lists u1, u2 and u4 (u3 and one u2 are gone), plus a new u5.
  const std::vector<std::pair<int, std::string>> listing = {{1, "u1"}, {2, "u2"}, {3, "u4"}, {4, "u5"}};
  std::vector<int> unmatchedLines;
  // Each listing line takes the first unmatched item with its UID and gives it the line's number;
  // a UID no item has (u5) goes into unmatchedLines.
  for (const auto& [num, uid] : listing) {
    if (TMailItem* m = mail.FindUnmatchedByUID(uid))
      m->MsgNum = num;
    else
      unmatchedLines.push_back(num);
  }
  // u3 and the second u2 kept -1 and are removed; the remaining items keep their order.
  mail.DeleteUnmatched();
  ASSERT_EQ(mail.Count(), 3);
  EXPECT_EQ(mail.Items(0).UID, "u1");
  EXPECT_EQ(mail.Items(1).UID, "u2");
  // The first u2 took number 2; the later duplicate is the one that was removed.
  EXPECT_EQ(mail.Items(1).MsgNum, 2);
  EXPECT_EQ(mail.Items(2).UID, "u4");
  EXPECT_FALSE(mail.Items(0).New);
  EXPECT_EQ(unmatchedLines, std::vector<int>{4});
}

TEST(MailItems, DeleteUnmatchedAllOrNone) {
  TMailItems all;
  FillMail(all, {"a", "b"});
  all.SetAllNumbers(-1);
  // After SetAllNumbers(-1) every item is unmatched, so all of them go.
  all.DeleteUnmatched();
  EXPECT_EQ(all.Count(), 0);

  TMailItems none;
  FillMail(none, {"a", "b", "c"});
  TMailItem* second = &none.Items(1);
  // Numbers 1 to 3 are not -1, so nothing is removed.
  none.DeleteUnmatched();
  ASSERT_EQ(none.Count(), 3);
  EXPECT_EQ(&none.Items(1), second);  // items keep their addresses
}

// ---- queue ---------------------------------------------------------------------

TEST(UniqueQueue, EachValueWaitsOnce) {
  TUniqueQueue q;
  // Pop on an empty queue returns 0.
  EXPECT_EQ(q.Pop(), 0);
  q.Push(2);
  q.Push(1);
  // 2 is already waiting, so this push is ignored and Count stays 2.
  q.Push(2);
  EXPECT_EQ(q.Count(), 2);
  EXPECT_EQ(q.Pop(), 2);
  q.Push(2);  // popped values can wait again
  // Values leave in push order: the 2 pushed again waits behind 1.
  EXPECT_EQ(q.Pop(), 1);
  EXPECT_EQ(q.Pop(), 2);
  EXPECT_TRUE(q.Empty());
}

// ---- accounts and rules ------------------------------------------------------

std::vector<std::string> Names(const TAccountItems& accounts) {
  std::vector<std::string> names;
  for (int i = 0; i < accounts.Count(); ++i) names.push_back(accounts.Items(i).Name);
  return names;
}

class AccountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each of the four accounts gets fields built from its name, one viewed id, one mail and two
    // junk entries; push_front leaves "junk2@" first.
    for (const std::string name : {"A", "B", "C", "D"}) {
      TAccountItem& a = accounts.Add();
      a.Name = name;
      a.Server = "pop." + name;
      a.SMTPServer = "smtp." + name;
      a.SMTPPort = 587;
      a.Port = 995;
      a.Password = "secret";
      a.Enabled = true;
      a.ViewedIds->push_back("key-" + name);
      a.Mail->Add().Subject = "mail for " + name;
      for (const std::string junk : {"junk1@", "junk2@"}) {
        TJunkEntry e;
        e.Sender = junk + name;
        a.JunkList.push_front(e);
      }
    }
  }
  TAccountItems accounts;
};

TEST_F(AccountsTest, NewAccountStartsWithUidlAndEmptyLists) {
  TAccountItems fresh;
  TAccountItem& a = fresh.Add();
  // A new account assumes UIDL is supported, starts disabled with port 0, and has Mail and
  // ViewedIds allocated but empty.
  EXPECT_TRUE(a.UIDLSupported);
  EXPECT_TRUE(a.JunkList.empty());
  ASSERT_NE(a.Mail, nullptr);
  ASSERT_NE(a.ViewedIds, nullptr);
  EXPECT_EQ(a.Mail->Count(), 0);
  EXPECT_FALSE(a.Enabled);
  EXPECT_EQ(a.Port, 0);
}

TEST_F(AccountsTest, MoveCarriesEverythingWithTheAccount) {
  const TAccountItem& b = accounts.Items(1);
  const TJunkEntry* junkFront = &b.JunkList.front();
  const auto mail = b.Mail;
  const auto viewed = b.ViewedIds;

  // Move(1, 3) takes B out and puts it at index 3; C and D each move up one place.
  accounts.Move(1, 3);
  EXPECT_EQ(Names(accounts), (std::vector<std::string>{"A", "C", "D", "B"}));
  const TAccountItem& moved = accounts.Items(3);
  EXPECT_EQ(moved.Server, "pop.B");
  EXPECT_EQ(moved.SMTPServer, "smtp.B");
  EXPECT_EQ(moved.SMTPPort, 587);
  EXPECT_EQ(moved.Port, 995);
  EXPECT_EQ(moved.Password, "secret");
  EXPECT_EQ(moved.Mail, mail);
  EXPECT_EQ(moved.ViewedIds, viewed);
  ASSERT_EQ(std::distance(moved.JunkList.begin(), moved.JunkList.end()), 2);
  // The front entry's address is unchanged, so B's junk entries moved with it rather than being
  // copied.
  EXPECT_EQ(&moved.JunkList.front(), junkFront);  // the same entries, not copies
  EXPECT_EQ(moved.JunkList.front().Sender, "junk2@B");

  accounts.Move(3, 0);
  EXPECT_EQ(Names(accounts), (std::vector<std::string>{"B", "A", "C", "D"}));
  // After a second move, every account still pairs its name with its own junk, mail and viewed id.
  for (int i = 0; i < accounts.Count(); ++i) {
    const TAccountItem& a = accounts.Items(i);
    EXPECT_EQ(std::distance(a.JunkList.begin(), a.JunkList.end()), 2) << a.Name;
    EXPECT_EQ(a.JunkList.front().Sender, "junk2@" + a.Name);
    EXPECT_EQ(a.Mail->Items(0).Subject, "mail for " + a.Name);
    EXPECT_EQ(a.ViewedIds->front(), "key-" + a.Name);
  }
}

TEST_F(AccountsTest, MoveOntoItselfChangesNothingAndBadIndexesAreRefused) {
  const TAccountItem* c = &accounts.Items(2);
  // Moving an item onto its own index leaves it at the same address.
  accounts.Move(2, 2);
  EXPECT_EQ(&accounts.Items(2), c);
  EXPECT_EQ(Names(accounts), (std::vector<std::string>{"A", "B", "C", "D"}));
  // Index 4 is one past the last of four and -1 is before the first; both throw out_of_range and
  // leave the order unchanged.
  EXPECT_THROW(accounts.Move(0, 4), std::out_of_range);
  EXPECT_THROW(accounts.Move(-1, 0), std::out_of_range);
  EXPECT_EQ(Names(accounts), (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST_F(AccountsTest, AssignToSharesListsButLeavesJunkWithItsOwner) {
  TAccountItem& a = accounts.Items(0);
  TAccountItem& b = accounts.Items(1);
  // AssignTo copies the settings and the Mail and ViewedIds pointers, but B keeps its own junk
  // list.
  a.AssignTo(b);
  EXPECT_EQ(b.Name, "A");
  EXPECT_EQ(b.SMTPServer, "smtp.A");
  EXPECT_EQ(b.Mail, a.Mail);  // shared, not duplicated
  EXPECT_EQ(b.ViewedIds, a.ViewedIds);
  EXPECT_EQ(b.JunkList.front().Sender, "junk2@B");
  EXPECT_EQ(a.JunkList.front().Sender, "junk2@A");

  // Through the collection's write access, and onto itself.
  TAccountItem edited;
  // A default TAccountItem receives C's settings, but junk is not copied, so its junk list stays
  // empty.
  accounts.Items(2).AssignTo(edited);
  EXPECT_TRUE(edited.JunkList.empty());
  edited.Server = "pop.new";
  // SetItem copies the edited settings back while C's own junk stays.
  accounts.SetItem(2, edited);
  EXPECT_EQ(accounts.Items(2).Server, "pop.new");
  EXPECT_EQ(accounts.Items(2).JunkList.front().Sender, "junk2@C");
  // Assigning an account onto itself leaves its name and junk intact.
  accounts.Items(3).AssignTo(accounts.Items(3));
  EXPECT_EQ(accounts.Items(3).Name, "D");
  EXPECT_EQ(accounts.Items(3).JunkList.front().Sender, "junk2@D");
}

TEST_F(AccountsTest, IdsStayWithTheirAccountAndAreNeverGivenOutAgain) {
  std::vector<int> ids;
  for (int i = 0; i < accounts.Count(); ++i) ids.push_back(accounts.Items(i).Id);
  // Ids are handed out from 1 in the order of Add.
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
  accounts.Move(0, 3);  // A goes last
  // NumberOf gives the 1-based position of the account holding an id; once A moves last, A is 4
  // and B is 1.
  EXPECT_EQ(accounts.NumberOf(ids[0]), 4);
  EXPECT_EQ(accounts.NumberOf(ids[1]), 1);
  // Copies into an account keep the destination's identity.
  accounts.SetItem(0, accounts.Items(3));
  // Copying A over position 0 keeps B's id there.
  EXPECT_EQ(accounts.Items(0).Id, ids[1]);
  accounts.Delete(0);
  EXPECT_EQ(accounts.NumberOf(ids[1]), 0);  // gone
  // NumberOf returns zero for an id no account holds, and no account holds id 0.
  EXPECT_EQ(accounts.NumberOf(0), 0);
  // Ids of deleted accounts are not reused.
  EXPECT_EQ(accounts.Add().Id, 5);
  accounts.Clear();
  // Clear keeps the counter too, so the next id is 6.
  EXPECT_EQ(accounts.Add().Id, 6);
  EXPECT_EQ(accounts.NumberOf(ids[2]), 0);
}

TEST(ItemKeys, JunkKeysNameTheSameEntriesWhenNewOnesArrive) {
  std::forward_list<TJunkEntry> junk;
  // Entries are pushed to the front, so the list runs: second nameless entry, b.txt, first
  // nameless entry, a.txt. Each sender carries the list's length at the time, so every sender
  // differs.
  for (const char* name : {"a.txt", "", "b.txt", ""}) {  // two entries without a file
    TJunkEntry e;
    e.FileName = name;
    e.Sender = std::string("sender of ") + name + std::to_string(std::distance(junk.begin(), junk.end()));
    junk.push_front(e);
  }
  // Keys come in list order, so keys[0] names the front entry.
  const std::vector<TItemKey> keys = JunkKeysOf(junk);
  std::vector<const TJunkEntry*> named;
  for (const TItemKey& k : keys) named.push_back(FindJunkEntry(junk, k));
  EXPECT_EQ(named[0], &junk.front());
  EXPECT_NE(named[0], named[2]);  // the two nameless entries stay apart
  // A newer entry with a name already in use goes to the front and changes nothing.
  TJunkEntry newer;
  newer.FileName = "";
  junk.push_front(newer);
  // Every key still finds its own entry after a newer nameless one is pushed in front, so a key is
  // not a count from the front.
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(FindJunkEntry(junk, keys[i]), named[i]) << i;
  TItemKey gone = keys[3];
  // A key whose file name no entry has finds nothing.
  gone.FileName = "c.txt";
  EXPECT_EQ(FindJunkEntry(junk, gone), nullptr);
  TItemKey message;
  // A default key names no junk entry.
  EXPECT_EQ(FindJunkEntry(junk, message), nullptr);
}

TEST(ItemKeys, MessageKeysFollowRenumberingAndMissTheRemoved) {
  TMailItems mail;
  for (int n = 1; n <= 3; ++n) {
    TMailItem& m = mail.Add();
    m.MsgNum = n;
    m.MsgKey = "k" + std::to_string(n);
    m.UID = "u" + std::to_string(n);
  }
  // Both keys are taken before the list changes.
  const TItemKey third = MessageKeyOf(mail.Items(2));
  const TItemKey first = MessageKeyOf(mail.Items(0));
  EXPECT_EQ(FindMessage(mail, third), &mail.Items(2));
  // Message 1 went away on the server: a check renumbers the others.
  mail.Delete(0);
  mail.Items(0).MsgNum = 1;
  mail.Items(1).MsgNum = 2;
  // After renumbering, the third message, now number 2, is still found through its key.
  EXPECT_EQ(FindMessage(mail, third), &mail.Items(1));
  // The removed first message is not found, even though another message now holds number 1.
  EXPECT_EQ(FindMessage(mail, first), nullptr);  // number 1 now names another message
  TItemKey junk = third;
  junk.Junk = true;
  // A key marked as junk is not looked up among messages.
  EXPECT_EQ(FindMessage(mail, junk), nullptr);
}

TEST(RuleItems, MoveAndAssignCopyEveryField) {
  TRuleItems rules;
  for (const char* name : {"r0", "r1", "r2"}) {
    TRuleItem& r = rules.Add();
    // A new rule starts disabled, with Account 0.
    EXPECT_FALSE(r.Enabled);
    EXPECT_EQ(r.Account, 0);
    r.Name = name;
  }
  TRuleItem& r1 = rules.Items(1);
  r1.Area = RuleArea::Body;
  r1.Compare = RuleCompare::NotContains;
  r1.EXE = "notify-send";
  r1.Protect = r1.Log = true;
  r1.Account = -1;

  // Move(1, 0) puts r1 first; Move(2, 2) changes nothing.
  rules.Move(1, 0);
  rules.Move(2, 2);
  EXPECT_EQ(rules.Items(0).Name, "r1");
  EXPECT_EQ(rules.Items(1).Name, "r0");
  EXPECT_EQ(rules.Items(2).Name, "r2");
  EXPECT_EQ(rules.Items(0).Area, RuleArea::Body);

  // SetItem copies every field of r1 into position 2, the negative Account included.
  rules.SetItem(2, rules.Items(0));
  const TRuleItem& copy = rules.Items(2);
  EXPECT_EQ(copy.Name, "r1");
  EXPECT_EQ(copy.Compare, RuleCompare::NotContains);
  EXPECT_EQ(copy.EXE, "notify-send");
  EXPECT_TRUE(copy.Protect && copy.Log);
  EXPECT_EQ(copy.Account, -1);
  // Index 3 is past the last of three rules.
  EXPECT_THROW(rules.Move(0, 3), std::out_of_range);
}

}  // namespace

// The model of the message list: which rows an account shows, their icons, the
// sort orders, the tab captions and the status texts.
#include <gtest/gtest.h>

#include "MailBuilders.h"
#include "model/MailCounts.h"
#include "present/MessageOrder.h"
#include "present/MessageRows.h"

using namespace testsupport;

// Each case starts from priority 2 and sets flags to show which one wins. Priorities 0 to 4 give
// their own icon, and any other priority gives 2. Attachment gives 6, new gives 7, both give 11.
// Protection gives 12 and adds 1 for new and 2 for attachment, so all three give 15. Ignored gives
// 5 even when new, but protection and importance override it, and spam wins over importance with
// 10.
TEST(MessageRows, GetMessageIconOrderOfOverrides) {
  struct Case {
    const char* what;
    TMailItem m;
    int icon;
  };
  // make starts from priority 2, so each case changes only the fields its setup lambda sets.
  auto make = [](auto setup) {
    TMailItem m;
    m.Priority = 2;
    setup(m);
    return m;
  };
  const Case cases[] = {
      {"highest priority", make([](TMailItem& m) { m.Priority = 0; }), 0},
      {"lowest priority", make([](TMailItem& m) { m.Priority = 4; }), 4},
      {"unreadable priority", make([](TMailItem& m) { m.Priority = 9; }), 2},
      {"attachment", make([](TMailItem& m) { m.Attachment = true; }), 6},
      {"new", make([](TMailItem& m) { m.New = true; }), 7},
      {"new with attachment", make([](TMailItem& m) { m.New = m.Attachment = true; }), 11},
      {"protected", make([](TMailItem& m) { m.Protected = true; }), 12},
      {"protected new", make([](TMailItem& m) { m.Protected = m.New = true; }), 13},
      {"protected attachment", make([](TMailItem& m) { m.Protected = m.Attachment = true; }), 14},
      {"protected new attachment", make([](TMailItem& m) { m.Protected = m.New = m.Attachment = true; }), 15},
      {"ignored", make([](TMailItem& m) { m.Ignored = m.New = true; }), 5},
      {"ignored but protected", make([](TMailItem& m) { m.Ignored = m.Protected = true; }), 12},
      {"important", make([](TMailItem& m) { m.Important = m.Ignored = true; }), 9},
      {"spam and important", make([](TMailItem& m) { m.Spam = m.Important = true; }), 10},
  };
  for (const Case& c : cases) EXPECT_EQ(GetMessageIcon(c.m), c.icon) << c.what;
}

class RowsTest : public ::testing::Test {
 protected:
  TTestUI ui;
  TPopMain main{ui};
  TAccountItem* home = nullptr;
  void SetUp() override {
    // Carol, alice, Bob and dave are added in that order, which fixes the Items indexes 0 to 3
    // used below. Bob's message is allowed, and dave's date is a cut raw header that cannot be
    // read as a date.
    home = &AddAccount(main, "Home");
    AddMessage(*home,
               {.Num = 1, .From = "Carol", .Subject = "apple", .Size = 10, .Date = "02/01/2020 10:00"});
    AddMessage(*home, {.Num = 2,
                       .From = "alice",
                       .Subject = "Re: Apple",
                       .Size = 9,
                       .Viewed = true,
                       .Date = "01/01/2020 10:00"});
    AddMessage(*home, {.Num = 3, .From = "Bob", .Subject = "Meeting: 10:30", .Size = 100, .Allowed = true});
    AddMessage(*home, {.Num = 5, .From = "dave", .Subject = "Zebra", .Size = 1, .Date = "Mon, 6 Jan 2020 1"});
    AddJunk(*home, "junk1@spam.test", "Cheap", 3, "Cheap - junk1.txt");
    AddJunk(*home, "junk2@spam.test", "Offer", 4, "Offer - junk2.txt");  // front of the list: newest
  }
};

TEST_F(RowsTest, JunkRowsFirstThenListedMessages) {
  // Rows come out as junk2, junk1, Carol, alice, dave: the junk entries first in list order, then
  // the listed messages in theirs.
  const std::vector<TMessageRow> rows = BuildAccountRows(*home, false, "KB");
  ASSERT_EQ(rows.size(), 5u);  // the allowed message is left out
  EXPECT_EQ(rows[0].Caption, "junk2@spam.test");
  // Junk rows are numbered by position from 0, so junk1 shows 1, the same number as Carol's
  // message.
  EXPECT_EQ(rows[0].Number, 0);
  EXPECT_EQ(rows[0].Icon, iconJunk);
  EXPECT_TRUE(rows[0].Unviewed);
  EXPECT_TRUE(rows[0].Key.Junk);
  EXPECT_EQ(rows[0].Key.FileName, "Offer - junk2.txt");
  // The size is the stored number followed by the unit passed in: 4 and "KB" give "4 KB".
  EXPECT_EQ(rows[0].Size, "4 KB");
  EXPECT_EQ(rows[1].Number, 1);
  EXPECT_EQ(rows[2].Caption, "Carol");
  EXPECT_EQ(rows[2].Size, "10 KB");
  EXPECT_EQ(rows[2].Number, 1);
  EXPECT_TRUE(rows[2].Unviewed);
  EXPECT_FALSE(rows[3].Unviewed);
  EXPECT_EQ(rows[4].Caption, "dave");

  const std::vector<TMessageRow> unviewedOnly = BuildAccountRows(*home, true, "KB");
  // Only alice's row is dropped; the junk rows count as unviewed and stay.
  EXPECT_EQ(unviewedOnly.size(), 4u);  // alice's viewed message is hidden too
}

TEST_F(RowsTest, SortOrders) {
  auto order = [&](int column, int direction) {
    std::vector<TMessageRow> rows = BuildAccountRows(*home, false, "KB");
    SortRows(rows, column, direction);
    std::string captions;
    for (const TMessageRow& r : rows) captions += (captions.empty() ? "" : ",") + r.Caption.substr(0, 5);
    return captions;
  };
  // Caption order ignores case, so "alice" comes before "Carol".
  EXPECT_EQ(order(0, 1), "alice,Carol,dave,junk1,junk2");
  EXPECT_EQ(order(0, -1), "junk2,junk1,dave,Carol,alice");
  // Subject: "Re: Apple" next to "apple", both before "Cheap".
  EXPECT_EQ(order(2, 1), "Carol,alice,junk1,junk2,dave");
  // Size: 1 < 3 < 4 < 9 < 10, numeric not text order.
  EXPECT_EQ(order(4, 1), "dave,junk1,junk2,alice,Carol");
  // No sort: junk rows (numbered from 0) interleave with message numbers; stable.
  EXPECT_EQ(order(SortNone, 1), "junk2,junk1,Carol,alice,dave");
  // Message status: the normal icon 2 before the junk icon 18, ties kept in order.
  home->Mail->Items(3).New = true;  // dave: icon 7
  // The icons are Carol 2, alice 2, dave 7, and 18 for both junk rows. Both ties keep their list
  // order.
  EXPECT_EQ(order(SortMessageStatus, 1), "Carol,alice,dave,junk2,junk1");
  // Descending also keeps tied rows in list order (junk2 before junk1, Carol before alice), so it
  // is not the ascending result reversed.
  EXPECT_EQ(order(SortMessageStatus, -1), "junk2,junk1,dave,Carol,alice");
}

TEST_F(RowsTest, SortRowsAgreesWithCompareRows) {
  std::vector<TMessageRow> rows = BuildAccountRows(*home, false, "KB");
  // CompareRows takes the current time so that an unreadable date can sort as now.
  const double now = NowOleDate();
  // Every column, including message status and no sort, is tried in both directions. Each
  // neighbouring pair must compare as in order, so SortRows and CompareRows must agree on one
  // ordering.
  for (int column : {SortMessageStatus, SortNone, 0, 1, 2, 3, 4})
    for (int direction : {1, -1}) {
      std::vector<TMessageRow> sorted = rows;
      SortRows(sorted, column, direction);
      for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LE(CompareRows(sorted[i - 1], sorted[i], column, direction, now), 0)
            << "column " << column << " direction " << direction << " at " << i;
    }
  // The unreadable date sorts as now: after both 2020 dates.
  std::vector<TMessageRow> byDate = BuildAccountRows(*home, false, "KB");
  SortRows(byDate, 3, 1);
  EXPECT_EQ(byDate.back().Caption, "dave");
}

TEST_F(RowsTest, TabStateAndStatusTexts) {
  TAccountItem& empty = AddAccount(main, "Empty");
  // An account with no messages shows its bare name and popNoMail.
  EXPECT_EQ(AccountTabState(empty, 0, false).Caption, "Empty");
  EXPECT_EQ(AccountTabState(empty, 0, false).Icon, popNoMail);
  EXPECT_EQ(MessageCountText(empty, false, Id), "0 messages.");

  // The count is Home's four messages, Bob's allowed one included, with the junk entries left out.
  // With true as the last argument, the caption shows unviewed over total: Carol, Bob and dave
  // make 3/4.
  EXPECT_EQ(AccountTabState(*home, 0, false).Caption, "Home - 4");
  EXPECT_EQ(AccountTabState(*home, 0, false).Icon, popUnviewed);
  EXPECT_EQ(AccountTabState(*home, 0, true).Caption, "Home - 3/4");
  // A nonzero second argument shows popChecking and drops the count from the caption.
  EXPECT_EQ(AccountTabState(*home, 1, false).Icon, popChecking);
  EXPECT_EQ(AccountTabState(*home, 1, false).Caption, "Home");

  // Everything viewed with HideViewed: "Home - 0/4", messages present, none unviewed.
  MarkAccountViewed(*home);
  EXPECT_EQ(AccountTabState(*home, 0, true).Caption, "Home - 0/4");
  EXPECT_EQ(AccountTabState(*home, 0, true).Icon, popMail);
  // When viewed messages are hidden, the count text also falls to 0.
  EXPECT_EQ(MessageCountText(*home, true, Id), "0 messages.");
  EXPECT_EQ(AccountTabState(*home, 0, false).Icon, popMail);
  ASSERT_TRUE(home->ViewedIds);
  // MarkAccountViewed records one id for each of the four messages.
  EXPECT_EQ(home->ViewedIds->size(), 4u);

  home->Error = true;
  // An error shows popError and drops the count from the caption.
  EXPECT_EQ(AccountTabState(*home, 0, false).Icon, popError);
  EXPECT_EQ(AccountTabState(*home, 0, false).Caption, "Home");
  home->Error = false;
  home->Enabled = false;
  EXPECT_EQ(AccountTabState(*home, 0, false).Icon, popDisabled);

  home->Mail->Items(0).Ignored = true;
  // Once a message is ignored, the text switches to the short form with the ignored count added.
  EXPECT_EQ(MessageCountText(*home, false, Id), "4 msgs. (1 ignored)");
  home->TotalSize = 120;
  EXPECT_EQ(TotalSizeText(*home, Id), "120 KB");
  TAccountItem& one = AddAccount(main, "One");
  AddMessage(one, {.Num = 1, .From = "x", .Subject = "y"});
  // A single message takes the singular form.
  EXPECT_EQ(MessageCountText(one, false, Id), "1 message.");
}

TEST_F(RowsTest, Counters) {
  // Carol's message is new; alice's is new but ignored; dave's is spam.
  home->Mail->Items(0).New = true;
  home->Mail->Items(1).New = true;
  home->Mail->Items(1).Ignored = true;
  home->Mail->Items(3).Spam = true;
  // alice's message is ignored, so only Carol's counts as new.
  EXPECT_EQ(CountNew(*home), 1);
  EXPECT_EQ(CountUnviewed(*home), 3);  // Carol, Bob (allowed, still counted) and dave
  EXPECT_EQ(CountSpam(*home), 1);
  EXPECT_EQ(CountIgnored(*home, false), 1);
  // The true variant counts only unviewed ignored messages, and alice's was already viewed in
  // SetUp.
  EXPECT_EQ(CountIgnored(*home, true), 0);  // the ignored message is viewed
  // The count runs over every account; only Home has messages, so the total is Home's 1.
  EXPECT_EQ(CountAllNew(main.Accounts, main.Accounts.Count()), 1);
}

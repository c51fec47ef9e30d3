// Deleting on a real Dovecot with the unique-id safety check: numbers that now name
// another message (or none) are refused, the others deleted, in one connection.
#include <gtest/gtest.h>

#include "DovecotAccount.h"
#include "check/AccountCheck.h"
#include "check/DeleteMessages.h"

namespace {

std::string Message(const std::string& subject) {
  return "From: a@example.org\r\nTo: me@example.test\r\nSubject: " + subject + "\r\nMessage-ID: <" + subject +
         "@example.org>\r\n\r\nbody\r\n";
}

}  // namespace

TEST_F(DovecotAccount, SafeDeleteRefusesRenumberedMessagesAndDeletesTheOthers) {
  for (const char* s : {"A", "B", "C", "D"}) Server->AddMessage(Message(s));
  Main.Settings.QuickCheck = false;
  ASSERT_EQ(CheckAccount(Main, 1, true), 4);
  // Another program removes B: C is now number 2, D number 3, and 4 names nothing.
  DeleteElsewhere(2);

  // 4 (gone) first: its refusal must not switch the check off for the numbers after it.
  DeleteMessages(Main, 1, {4, 2, 1});
  EXPECT_EQ(Acc().Status, "1 message(s) deleted.");
  EXPECT_TRUE(Acc().UIDLSupported);
  EXPECT_FALSE(Main.Run.Busy.Deleting());
  EXPECT_EQ(UI.With("ShowMessageDlg").size(), 2u);  // one refusal reported per number
  EXPECT_NE(UI.With("ShowMessageDlg").front().find("Message identifiers don't match."), std::string::npos);

  ASSERT_EQ(CheckAccount(Main, 1, true), 2);
  EXPECT_EQ(Subjects(), "C|D");
}

TEST_F(DovecotAccount, DeleteOneMessageWithAnExpectedIdAndWithSafeDeleteOff) {
  for (const char* s : {"A", "B"}) Server->AddMessage(Message(s));
  ASSERT_EQ(CheckAccount(Main, 1, true), 2);
  const std::string uidB = Mail().Items(1).UID;
  EXPECT_FALSE(DeleteOneMessage(Main, 1, 1, uidB));  // number 1 is A, not B
  EXPECT_EQ(Server->MessageUids().size(), 2u);
  EXPECT_TRUE(DeleteOneMessage(Main, 1, 2, uidB));
  EXPECT_EQ(Acc().Status, "1 message deleted.");
  EXPECT_EQ(Server->MessageUids().size(), 1u);

  // Without SafeDelete a full check stores no ids and deletion needs none.
  Main.Settings.SafeDelete = false;
  Main.Settings.QuickCheck = false;
  ASSERT_EQ(CheckAccount(Main, 1, true), 1);
  EXPECT_EQ(Mail().Items(0).UID, "");
  EXPECT_TRUE(DeleteOneMessage(Main, 1, 1, ""));
  EXPECT_TRUE(Server->MessageUids().empty());
}

TEST_F(DovecotAccount, ConnectionFailureOfADeletionPassesOutAndClearsDeleting) {
  Server->AddMessage(Message("A"));
  ASSERT_EQ(CheckAccount(Main, 1, true), 1);
  Acc().Port = 1;  // nothing listens there
  EXPECT_ANY_THROW(DeleteMessages(Main, 1, {1}));
  EXPECT_FALSE(Main.Run.Busy.Deleting());
  EXPECT_EQ(Server->MessageUids().size(), 1u);
}

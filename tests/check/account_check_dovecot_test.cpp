// The account check against a real Dovecot: full and quick checks of a mixed
// mailbox, messages removed elsewhere, a stop in the middle, and the deletion of
// queued messages at the end of a check.
#include <gtest/gtest.h>

#include "DovecotAccount.h"
#include "RecordingUI.h"
#include "check/AccountCheck.h"
#include "check/AccountStatus.h"
#include "check/CheckScheduler.h"
#include "model/RuleItem.h"

namespace {

const std::string kPlain =
    "From: Anna Schmidt <anna@example.org>\r\nTo: Me <me@example.test>, bob@example.test\r\n"
    "Subject: Minutes\r\nDate: Tue, 15 Dec 2026 10:30:00 +0000\r\nMessage-ID: <plain@example.org>\r\n"
    "\r\nHello\r\n.a line with a dot\r\n";
const std::string kEncoded =
    "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <jm@example.de>\r\nTo: me@example.test\r\n"
    "Reply-To: answers@example.de\r\nSubject: =?ISO-8859-1?Q?Gr=FC=DFe?=\r\n"
    "Date: Tue, 15 Dec 2026 11:30:00 +0100\r\nMessage-ID: <enc@example.de>\r\nX-Priority: 1 (Highest)\r\n"
    "\r\nBody\r\n";
const std::string kAttachment =
    "From: billing@shop.example.net\r\nTo: me@example.test\r\nSubject: Invoice\r\n"
    "Date: Tue, 15 Dec 2026 12:00:00 +0000\r\nMessage-ID: <att@shop.example.net>\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain\r\n\r\nSee "
    "attached\r\n"
    "--b1\r\nContent-Type: application/pdf; name=a.pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "JVBERi0xLjQK\r\n--b1--\r\n";
const std::string kFresh =
    "From: new@example.org\r\nTo: me@example.test\r\nSubject: Fresh\r\n"
    "Date: Wed, 16 Dec 2026 08:00:00 +0000\r\nMessage-ID: <fresh@example.org>\r\n\r\nnew\r\n";
const std::string kNoDate =
    "From: nodate@example.org\r\nTo: me@example.test\r\nSubject: No date, no id\r\n\r\nx\r\n";

}  // namespace

TEST_F(DovecotAccount, FullThenQuickCheckFollowsTheMailbox) {
  const std::string uidPlain = Server->AddMessage(kPlain);
  const std::string uidEncoded = Server->AddMessage(kEncoded);
  Server->AddMessage(kAttachment);
  Server->AddMessage(kNoDate);

  Main.Settings.QuickCheck = false;
  ASSERT_EQ(CheckAccount(Main, 1, true), 4) << Acc().Status;
  EXPECT_FALSE(Acc().Error);
  EXPECT_EQ(Acc().Status.rfind("Checked: ", 0), 0u) << Acc().Status;
  EXPECT_EQ(Subjects(), "Minutes|Grüße|Invoice|No date, no id");

  const TMailItem& plain = Mail().Items(0);
  EXPECT_EQ(plain.MsgNum, 1);
  EXPECT_EQ(plain.From, "Anna Schmidt");
  EXPECT_EQ(plain.FromAddress, "anna@example.org");
  EXPECT_EQ(plain.To, "Me <me@example.test>, bob@example.test");
  EXPECT_EQ(plain.UID, uidPlain);
  EXPECT_EQ(plain.Priority, 2);
  EXPECT_TRUE(plain.New);
  EXPECT_FALSE(plain.Attachment);
  EXPECT_NE(plain.MsgKey.find("<plain@example.org>"), std::string::npos);

  const TMailItem& encoded = Mail().Items(1);
  EXPECT_EQ(encoded.From, "Jürgen Müller");
  EXPECT_EQ(encoded.ReplyTo, "answers@example.de");
  EXPECT_EQ(encoded.Priority, 0);
  EXPECT_TRUE(Mail().Items(2).Attachment);
  EXPECT_EQ(Mail().Items(2).From, "billing@shop.example.net");  // no display name: the address
  const TMailItem& noDate = Mail().Items(3);
  EXPECT_EQ(noDate.Date, "");
  EXPECT_EQ(noDate.MsgKey, "0");

  // Another program removes message 2 and a new message arrives.
  DeleteElsewhere(2);
  Server->AddMessage(kFresh);
  Main.Settings.QuickCheck = true;
  ASSERT_EQ(CheckAccount(Main, 1, true), 4) << Acc().Status;
  EXPECT_EQ(Acc().Status.rfind("Quick Checked: ", 0), 0u) << Acc().Status;
  EXPECT_EQ(Subjects(), "Minutes|Invoice|No date, no id|Fresh");
  EXPECT_EQ(Mail().Items(1).MsgNum, 2);  // renumbered by the server's listing
  EXPECT_FALSE(Mail().Items(0).New);
  EXPECT_TRUE(Mail().Items(3).New);
  for (int i = 0; i < Mail().Count(); ++i) EXPECT_NE(Mail().Items(i).UID, uidEncoded);
  for (const std::string& key : Acc().PreviousKeys)
    EXPECT_EQ(key.find("<enc@example.de>"), std::string::npos);

  // Nothing changed: a quick check reads no message again and keeps every item.
  ASSERT_EQ(CheckAccount(Main, 1, true), 4);
  EXPECT_EQ(Subjects(), "Minutes|Invoice|No date, no id|Fresh");
  EXPECT_FALSE(Mail().Items(3).New);
}

TEST_F(DovecotAccount, StopInTheMiddleLeavesUserAbortedWithoutAnErrorWindow) {
  for (int i = 0; i < 5; ++i) Server->AddMessage(kPlain);
  int pumps = 0;
  UI.OnIdle = [&] {
    if (Main.Run.Busy.Checking() && ++pumps == 3) StopChecking(Main);
  };
  Main.Settings.QuickCheck = false;
  EXPECT_EQ(CheckAccount(Main, 1, true), -1);
  EXPECT_EQ(Acc().Status.rfind("User Aborted. -- ", 0), 0u) << Acc().Status;
  EXPECT_TRUE(Acc().Error);
  EXPECT_TRUE(UI.With("ShowConnectionError").empty());
  EXPECT_FALSE(Main.Run.Busy.Any());
  EXPECT_FALSE(Main.Mail.ProtocolList[0].Plugin->Connected());
  UI.OnIdle = nullptr;
  EXPECT_EQ(CheckAccount(Main, 1, true), 5);  // the next check starts afresh
}

TEST_F(DovecotAccount, WrongPasswordShowsTheConnectionErrorWindow) {
  Server->AddMessage(kPlain);
  Acc().Password = "wrong";
  EXPECT_EQ(CheckAccount(Main, 1, true), -1);
  EXPECT_TRUE(Acc().Error);
  ASSERT_EQ(UI.With("ShowConnectionError 1:").size(), 1u);
  // The status line says why (the tray hint shows it too), not what the last good check said.
  EXPECT_EQ(Acc().Status.rfind("Error: ", 0), 0u) << Acc().Status;
  EXPECT_NE(Acc().Status.find(" -- "), std::string::npos) << Acc().Status;
  EXPECT_FALSE(Main.Run.Busy.Any());
}

// Unknown senders are archived as junk and deleted at the end of the check, in one
// connection, followed by a quiet re-check that keeps the deletion status.
TEST_F(DovecotAccount, QueuedDeletionsRunAfterTheCheckFollowedByAQuietCheck) {
  Server->AddMessage(kPlain);
  Server->AddMessage(kAttachment);
  Server->AddMessage(kEncoded);
  Main.Lists.Allow.Clear();
  Main.Lists.Allow.Add("anna@example.org");

  Main.Settings.QuickCheck = false;
  EXPECT_EQ(CheckAccount(Main, 1, true), 1) << Acc().Status;
  EXPECT_EQ(Subjects(), "Minutes");
  EXPECT_TRUE(Mail().Items(0).New);  // still new after the quiet re-check
  EXPECT_EQ(UI.With("NotifyNewMail"), std::vector<std::string>{"NotifyNewMail 1"});
  EXPECT_EQ(Acc().Status, "2 message(s) deleted.");  // the quiet re-check writes no "Checked:"
  EXPECT_EQ(Server->MessageUids().size(), 1u);
  EXPECT_EQ(std::distance(Acc().JunkList.begin(), Acc().JunkList.end()), 2);
  EXPECT_FALSE(Main.Run.Busy.Any());
  EXPECT_FALSE(Main.Run.Busy.Deleting());
}

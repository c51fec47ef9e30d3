// The invariant of IMAP deletion, over generated mailboxes against a real Dovecot: the
// messages we did not choose stay in the folder, whatever another program flagged, the
// server's capabilities (UIDPLUS, MOVE), the account's junk handling, and wherever the
// connection breaks; a message we chose is either still in the folder, or (moving) in
// the Junk folder, or (deleting) gone; moving never loses one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "Dovecot.h"
#include "ImapAccount.h"
#include "TestPaths.h"
#include "mail/ConnectionError.h"
#include "mail/ImapPlugin.h"
#include "mail/SocketStream.h"

namespace fs = std::filesystem;

namespace {

// A socket stream that breaks at its BreakAt-th write (1-based; 0 never): half of that
// write goes out, then the connection is closed, as a dropped link would.
class TBreakingStream : public TSocketStream {
 public:
  explicit TBreakingStream(int breakAt) : FBreakAt(breakAt) {}
  void Write(const std::string& Text) override {
    if (FBreakAt > 0 && ++FWrites == FBreakAt) {
      TSocketStream::Write(Text.substr(0, Text.size() / 2));
      Close();
      throw EConnectionError("Connection lost while sending.", TConnectionErrorKind::Lost);
    }
    TSocketStream::Write(Text);
  }

 private:
  int FBreakAt;
  int FWrites = 0;
};

// The Message-IDs of the message files of a Maildir folder.
std::set<std::string> MessageIds(const std::string& folder) {
  std::set<std::string> ids;
  for (const char* sub : {"new", "cur"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder + sub, ec)) {
      const std::string text = testsupport::ReadFile(e.path().string());
      const size_t at = text.find("Message-ID: <");
      if (at != std::string::npos) ids.insert(text.substr(at + 13, text.find('>', at) - at - 13));
    }
  }
  return ids;
}

void EmptyFolder(const std::string& folder) {
  for (const char* sub : {"new", "cur"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder + sub, ec)) fs::remove(e.path());
  }
}

}  // namespace

TEST(ImapDeletion, OnlyTheChosenMessagesLeaveTheFolderAndMovedOnesAreNeverLost) {
  if (!testsupport::Dovecot::Available()) GTEST_SKIP() << "Dovecot is not installed";
  const char* capabilities[] = {"", "IMAP4rev1 LITERAL+ SASL-IR SPECIAL-USE MOVE",
                                "IMAP4rev1 LITERAL+ SASL-IR SPECIAL-USE"};
  std::mt19937 rng(20261217);
  for (const char* caps : capabilities) {
    SCOPED_TRACE(std::string("capabilities: ") + (*caps ? caps : "Dovecot's own"));
    testsupport::Dovecot::TOptions options;
    options.Imap = true;
    options.ImapCapability = caps;
    testsupport::Dovecot server(options);
    const std::string inbox = server.MaildirPath();
    const std::string junk = inbox + ".Junk/";
    int removed = 0, movedAway = 0;  // so that the rounds are seen to exercise the removal
    for (int round = 0; round < 12; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      EmptyFolder(inbox);
      EmptyFolder(junk);
      const int count = 3 + static_cast<int>(rng() % 6);
      std::map<int, std::string> idOf;  // message number (UID order = delivery order) -> id
      for (int i = 1; i <= count; ++i) {
        idOf[i] = "r" + std::to_string(round) + "m" + std::to_string(i) + "@t";
        server.AddMessage("From: a@b\r\nSubject: " + std::to_string(i) + "\r\nMessage-ID: <" + idOf[i] +
                          ">\r\n\r\nbody " + std::to_string(i) + "\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // distinct delivery order
      }
      // Another program flags some of them \Deleted (by Message-ID) and leaves them.
      std::set<std::string> flagged;
      std::string flagScript;
      for (int i = 1; i <= count; ++i)
        if (rng() % 3 == 0) {
          flagged.insert(idOf[i]);
          flagScript += "t, d = m.search(None, 'HEADER', 'Message-ID', '" + idOf[i] +
                        "')\nm.store(d[0].decode(), '+FLAGS', '(\\\\Deleted)')\n";
        }
      if (!flagScript.empty()) {
        ASSERT_TRUE(testsupport::OtherImapClient(server, flagScript));
      }

      const bool move = rng() % 2 == 0;
      const int breakAt = rng() % 3 == 0 ? 0 : 1 + static_cast<int>(rng() % 12);
      TPluginIMAP imap;
      imap.Security = TPop3Security::Off;
      imap.Disposal = move ? TImapDisposal::Junk : TImapDisposal::Delete;
      imap.StreamFactory = [breakAt] { return std::make_unique<TBreakingStream>(breakAt); };
      std::set<std::string> chosen;
      try {
        imap.Connect("127.0.0.1", server.ImapPort(), "IMAP", server.User(), server.Password(), 10000);
        // The numbers follow the UIDs, which follow the delivery order.
        ASSERT_EQ(imap.CheckMessages(), count);
        for (int i = 1; i <= count; ++i)
          if (rng() % 2 == 0) {
            imap.Delete(i);
            chosen.insert(idOf[i]);
          }
        imap.Disconnect();
      } catch (const EConnectionError&) {
        // a broken link, or ours left flagged: the invariant holds all the same
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the server ends the session
      const std::set<std::string> left = MessageIds(inbox), moved = MessageIds(junk);
      for (const auto& [n, id] : idOf) {
        if (!chosen.count(id)) {
          EXPECT_TRUE(left.count(id))
              << id << " was not ours to remove (flagged elsewhere: " << flagged.count(id) << ")";
          EXPECT_FALSE(moved.count(id)) << id;
        } else {
          if (move) {
            EXPECT_TRUE(left.count(id) || moved.count(id)) << id << " was lost while moving";
          }
          removed += left.count(id) ? 0 : 1;
          movedAway += moved.count(id) ? 1 : 0;
        }
      }
    }
    EXPECT_GT(removed, 0);
    EXPECT_GT(movedAway, 0);
  }
}

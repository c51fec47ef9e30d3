// Previews fetched from a real Dovecot through the built-in POP3 object: the whole
// message or its first lines, Stop in the middle of a large message, Delete from
// the preview with the safe-delete check, and a number the server does not have.
#include <gtest/gtest.h>

#include "DovecotAccount.h"
#include "PreviewFixtures.h"
#include "check/AccountCheck.h"
#include "check/CheckScheduler.h"
#include "commands/PreviewCommands.h"

using namespace previewfixtures;

namespace {

// Records what the preview reports to its view and answers the stop question from the progress
// seen so far.
class TStopView : public TPreviewView {
 public:
  int64_t StopAfter = -1;  // bytes after which the user presses Stop; -1 never
  int64_t LastDone = 0;
  int64_t Total = 0;
  bool Opened = false;
  std::vector<std::string> Stages;
  void PreviewOpened() override { Opened = true; }
  void PreviewStage(const std::string& label) override { Stages.push_back(label); }
  void PreviewProgress(int64_t done, int64_t total) override {
    LastDone = done;
    Total = total;
  }
  // The comparison is strict, so StopAfter 0 with LastDone 1 asks for a stop at once, while a
  // StopAfter of -1 never does.
  bool PreviewStopRequested() override { return StopAfter >= 0 && LastDone > StopAfter; }
};

class PreviewDovecot : public DovecotAccount {
 protected:
  int Check() { return CheckAccount(Main, 1, false); }
  // Finds the server number of the checked message with this subject, or 0 when the last check
  // listed none. The 0 also shows that a deleted message is gone.
  int NumberOf(const std::string& subject) {
    for (int i = 0; i < Mail().Count(); ++i)
      if (Mail().Items(i).Subject == subject) return Mail().Items(i).MsgNum;
    return 0;
  }
};

// Adds 78-byte lines of 76 "x" plus CR LF until the size reaches bytes, so the result may pass it
// by up to 77 bytes.
std::string BigMessage(size_t bytes) {
  std::string text = Crlf("From: big@example.org\nTo: bob@example.org\nSubject: Big\n\n");
  const std::string line = std::string(76, 'x') + "\r\n";
  while (text.size() < bytes) text += line;
  return text;
}

}  // namespace

// OnIdle runs while the preview waits; it notes that the preview was busy and whether an automatic
// check would have been allowed then. Afterwards the message is still the only one on the server,
// the connection is closed, and no busy state is left. The data holds the raw text as sent and a
// unique id for deleting.
TEST_F(PreviewDovecot, WholeMessageIsParsedAndStaysOnTheServer) {
  Server->AddMessage(Nested());
  ASSERT_GE(Check(), 0);
  const int n = NumberOf("Files");
  ASSERT_GT(n, 0);
  TStopView view;
  TPreviewData data;
  // No automatic check may take the connection while the preview downloads.
  bool autoCheckAllowed = false, sawDownload = false;
  UI.OnIdle = [&] {
    if (!Main.Run.Busy.Is(TBusyKind::Preview)) return;
    sawDownload = true;
    autoCheckAllowed = autoCheckAllowed || CanAutoCheck(Main);
  };
  ASSERT_EQ(PreviewMessage(Main, 1, n, view, data), TPreviewStatus::Shown)
      << testing::PrintToString(UI.Calls);
  EXPECT_TRUE(sawDownload);
  EXPECT_FALSE(autoCheckAllowed);
  EXPECT_TRUE(view.Opened);
  EXPECT_EQ(data.RawText, Nested());
  EXPECT_EQ(data.BodyText, "See the files.");
  EXPECT_EQ(data.Parts.size(), 8u);
  EXPECT_TRUE(data.CanDelete);
  EXPECT_FALSE(data.UID.empty());
  EXPECT_FALSE(Main.Run.Busy.Any());
  EXPECT_FALSE(Acc().ProtocolObj->Connected());
  EXPECT_EQ(Server->MessageUids().size(), 1u);
}

TEST_F(PreviewDovecot, TopLinesFetchesTheHeaderAndTheFirstBodyLines) {
  Server->AddMessage(SingleText());
  ASSERT_GE(Check(), 0);
  Main.Settings.TopLines = 1;
  TStopView view;
  TPreviewData data;
  ASSERT_EQ(PreviewMessage(Main, 1, NumberOf("Lunch"), view, data), TPreviewStatus::Shown);
  EXPECT_EQ(data.Message.Subject, "Lunch");
  EXPECT_EQ(data.BodyText, "Shall we meet at noon?\n");
}

// Stop comes once more than 1 MiB of a 20 MiB message has arrived. The status is Stopped, nothing
// partial is kept, both messages stay, no dialog is shown, and the next preview still works.
TEST_F(PreviewDovecot, StopDuringALargeMessageEndsTheDownloadAndLeavesTheMessage) {
  Server->AddMessage(BigMessage(20 * 1024 * 1024));
  Server->AddMessage(SingleText());
  ASSERT_GE(Check(), 0);
  TStopView view;
  view.StopAfter = 1024 * 1024;
  TPreviewData data;
  EXPECT_EQ(PreviewMessage(Main, 1, NumberOf("Big"), view, data), TPreviewStatus::Stopped);
  EXPECT_GT(view.Total, 20 * 1024 * 1024 - 1);
  EXPECT_LT(view.LastDone, view.Total);
  EXPECT_TRUE(data.RawText.empty());
  EXPECT_FALSE(Main.Run.Busy.Any());
  EXPECT_FALSE(Acc().ProtocolObj->Connected());
  EXPECT_EQ(Server->MessageUids().size(), 2u);
  // No error was shown, and the next preview works on a new connection.
  EXPECT_TRUE(UI.Dialogs().empty()) << testing::PrintToString(UI.Dialogs());
  TStopView again;
  TPreviewData small;
  EXPECT_EQ(PreviewMessage(Main, 1, NumberOf("Lunch"), again, small), TPreviewStatus::Shown);
}

TEST_F(PreviewDovecot, StopWhileTheServerIsSilentClosesTheConnection) {
  Server->AddMessage(BigMessage(4 * 1024 * 1024));
  ASSERT_GE(Check(), 0);
  TStopView view;
  TPreviewData data;
  // Stop pressed from the event loop during a wait, before any progress arrives.
  UI.OnIdle = [&] {
    // Setting StopAfter 0 and LastDone 1 makes the view answer yes as well, so the view's own
    // check agrees with the StopPreview call.
    if (Main.Run.Busy.Is(TBusyKind::Preview) && view.Opened) {
      view.StopAfter = 0;
      view.LastDone = 1;
      StopPreview(Main, data);
    }
  };
  data.AccountId = Acc().Id;
  EXPECT_EQ(PreviewMessage(Main, 1, NumberOf("Big"), view, data), TPreviewStatus::Stopped);
  EXPECT_FALSE(Acc().ProtocolObj->Connected());
}

// A copy of the shown data with MsgNum 1 stands for the numbers having shifted. Its number names a
// message with a different unique id, so PreviewDelete refuses and both messages stay. The real
// data deletes, and the check that follows drops the message from the list.
TEST_F(PreviewDovecot, DeleteFromThePreviewChecksTheUniqueId) {
  Server->AddMessage(SingleText());
  Server->AddMessage(Alternative());
  ASSERT_GE(Check(), 0);
  TStopView view;
  TPreviewData data;
  ASSERT_EQ(PreviewMessage(Main, 1, NumberOf("Newsletter"), view, data), TPreviewStatus::Shown);
  // Another program removes message 1 meanwhile: the numbers shift, the id check refuses.
  TPreviewData stale = data;
  stale.MsgNum = 1;
  EXPECT_FALSE(PreviewDelete(Main, stale));
  EXPECT_EQ(Server->MessageUids().size(), 2u);
  EXPECT_TRUE(PreviewDelete(Main, data));
  EXPECT_EQ(Server->MessageUids().size(), 1u);
  EXPECT_EQ(NumberOf("Newsletter"), 0);  // re-checked
  EXPECT_NE(NumberOf("Lunch"), 0);
}

// The busy scope marks a check as running only until its block ends, and the preview is refused
// meanwhile without opening the view. Number 7, which the server lacks, gives NotFound and a
// dialog that names it.
TEST_F(PreviewDovecot, RefusedWhileACheckRunsAndForAnUnknownNumber) {
  Server->AddMessage(SingleText());
  ASSERT_GE(Check(), 0);
  TStopView view;
  TPreviewData data;
  {
    TBusyScope checking(Main.Run.Busy, TBusyKind::Check);
    EXPECT_EQ(PreviewMessage(Main, 1, NumberOf("Lunch"), view, data), TPreviewStatus::Refused);
  }
  EXPECT_FALSE(view.Opened);
  EXPECT_EQ(PreviewServerMessage(Main, 1, 7, view, data), TPreviewStatus::NotFound);
  EXPECT_FALSE(view.Opened);
  ASSERT_FALSE(UI.Dialogs().empty());
  EXPECT_NE(UI.Dialogs().back().find("There is no message 7"), std::string::npos);
}

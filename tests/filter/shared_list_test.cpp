/*
 * Tests the shared block list against a Python HTTP service on loopback that serves ListFile and
 * records posted forms in PostFile. Adding a blocked address queues it in PendingBlocked.
 * SaveLists writes the block-list file and posts the queue, which is cleared only when the post
 * succeeds. DownloadSharedBlockList merges the served email entries into the block list, returns
 * how many it added or -1 on failure, and posts nothing back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "FilterFixture.h"
#include "SmtpSink.h"
#include "store/FilterPaths.h"
#include "store/Lists.h"
#include "store/SharedBlockList.h"

using testsupport::PythonService;
using testsupport::ReadFile;
using testsupport::WriteFile;

// A shared block-list service on loopback that serves ListFile and records posts.
class SharedList : public FilterFixture {
 protected:
  // The service is a member, so it is started before the body reads its port for the host URL.
  SharedList() : Service("shared_list_service.py", {ListFile(), PostFile()}) {
    Main.Settings.AutoUpdate = true;
    // The host URL ends in a slash and points at the port the service chose.
    Main.Settings.SharedListHost = "http://127.0.0.1:" + std::to_string(Service.Port()) + "/";
  }
  std::string ListFile() const { return Dir.File("served.xml"); }
  std::string PostFile() const { return Dir.File("posts.txt"); }
  PythonService Service;
};

TEST_F(SharedList, NewlyBlockedAddressesArePostedAsNumberedFields) {
  AddBlockedAddress(Main, "one@spam.example");
  AddBlockedAddress(Main, "two@spam.example");
  // An address that differs from one already blocked only in case is refused and not queued, so
  // only two fields are posted.
  EXPECT_FALSE(AddBlockedAddress(Main, "ONE@spam.example"));
  EXPECT_TRUE(SaveLists(Main));
  // Fields are numbered from 0 in the order the addresses were added, after an Accept line and
  // before the closing "--".
  EXPECT_EQ(ReadFile(PostFile()), "Accept: text/html, */*\n0=one@spam.example\n1=two@spam.example\n--\n");
  EXPECT_TRUE(Main.Lists.PendingBlocked.empty());
  EXPECT_EQ(ReadFile(BlockListFileName(Main.Paths)), "one@spam.example\r\ntwo@spam.example\r\n");
}

TEST_F(SharedList, AFailedPostKeepsThePendingEntriesForTheNextSave) {
  // Nothing listens on port 1, so the post fails.
  Main.Settings.SharedListHost = "http://127.0.0.1:1";  // nothing listens there
  AddBlockedAddress(Main, "one@spam.example");
  EXPECT_FALSE(SaveLists(Main));
  // The failed post keeps the queue for the next save.
  EXPECT_EQ(Main.Lists.PendingBlocked, (std::vector<std::string>{"one@spam.example"}));
  EXPECT_EQ(ReadFile(BlockListFileName(Main.Paths)),
            "one@spam.example\r\n");  // the file is saved all the same
}

TEST_F(SharedList, DownloadMergesNewAddressesOnceAndPostsNothingBack) {
  WriteFile(ListFile(),
            "<?xml version=\"1.0\"?>\n<list>\n"
            "  <email>new@spam.example</email>\n"
            "  <EMAIL>known@spam.example</EMAIL>\n"
            "  <email>NEW@spam.example</email>\n"
            "  <other>skip@spam.example</other>\n"
            "  <email>*</email>\n"
            "  <email>*@bigmail.example</email>\n"
            "  <email>\n"
            "</list>\n");
  Main.Lists.Block.Add("Known@Spam.Example");
  // The download is stored as Update.xml in the junk folder, which must exist first; the file is
  // checked as removed below.
  std::filesystem::create_directory(JunkFolder(Main.Paths));
  // 2 counts the entries added: the new address and one empty entry. Case duplicates, the other
  // tag and the wildcard entries add nothing.
  EXPECT_EQ(DownloadSharedBlockList(Main), 2);
  EXPECT_EQ(Main.Lists.Block.Entries(),
            (std::vector<std::string>{"Known@Spam.Example", "new@spam.example", ""}));
  EXPECT_TRUE(Main.Lists.PendingBlocked.empty());
  // Downloaded entries are not queued, so no post is made.
  EXPECT_FALSE(std::filesystem::exists(PostFile()));
  EXPECT_FALSE(
      std::filesystem::exists(JunkFolder(Main.Paths) + "Update.xml"));  // the download file is removed
  EXPECT_EQ(UI.Count("Changed Lists"), 1);
}

TEST_F(SharedList, AFailedDownloadChangesNothing) {
  // The list file is missing, so the service answers 404.
  Main.Lists.Block.Add("a@x");
  // A 404 gives -1 and leaves the list, the list file and the program folder untouched.
  EXPECT_EQ(DownloadSharedBlockList(Main), -1);
  EXPECT_EQ(Main.Lists.Block.Count(), 1);
  EXPECT_FALSE(std::filesystem::exists(BlockListFileName(Main.Paths)));
  EXPECT_FALSE(std::filesystem::exists(Main.Paths.ProgramFolder + "Update.xml"));
  Main.Settings.SharedListHost = "";
  // An empty host also fails with -1.
  EXPECT_EQ(DownloadSharedBlockList(Main), -1);
}

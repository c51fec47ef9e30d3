// The listing kept between runs: what is written reads back exactly, and a file that
// is damaged, cut short, of another version or of another account is refused as a
// whole, never half read, and leaves the account's list and the files as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "RecordingUI.h"
#include "TestPaths.h"
#include "base/FileLayer.h"
#include "state/PopMain.h"
#include "store/AccountStore.h"
#include "store/CheckJournal.h"
#include "store/MailListing.h"

namespace fs = std::filesystem;

namespace {
std::string RandomText(std::mt19937& rng, size_t most) {
  std::uniform_int_distribution<size_t> length(0, most);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string text(length(rng), '\0');
  // Digits, colons and line ends are what the format itself uses: plenty of them.
  static const char tricky[] = "0123456789: \n\r\x00";
  for (char& c : text)
    c = byte(rng) < 96 ? tricky[byte(rng) % (sizeof tricky - 1)] : static_cast<char>(byte(rng));
  return text;
}

void FillAccount(std::mt19937& rng, TAccountItem& a, int count) {
  a.Protocol = "POP3";
  a.Server = "pop.example.org";
  a.Port = 110;
  a.Login = "alice";
  a.Mail->Clear();
  std::uniform_int_distribution<int> small(0, 1 << 20);
  for (int i = 0; i < count; ++i) {
    TMailItem& m = a.Mail->Add();
    m.MsgNum = i + 1;
    m.Size = small(rng);
    m.Priority = static_cast<uint8_t>(small(rng) % 5);
    m.Ignored = small(rng) & 1;
    m.Attachment = small(rng) & 1;
    m.Allowed = small(rng) & 1;
    m.Important = small(rng) & 1;
    m.Spam = small(rng) & 1;
    m.Protected = small(rng) & 1;
    for (std::string* t :
         {&m.From, &m.To, &m.FromAddress, &m.ReplyTo, &m.Subject, &m.Date, &m.MsgKey, &m.UID})
      *t = RandomText(rng, 40);
  }
}

void ExpectSameItems(const TMailItems& want, const TMailItems& got) {
  ASSERT_EQ(want.Count(), got.Count());
  for (int i = 0; i < want.Count(); ++i) {
    const TMailItem& a = want.Items(i);
    const TMailItem& b = got.Items(i);
    EXPECT_EQ(
        std::tie(a.MsgNum, a.Size, a.Priority, a.Ignored, a.Attachment, a.Allowed, a.Important, a.Spam,
                 a.Protected, a.From, a.To, a.FromAddress, a.ReplyTo, a.Subject, a.Date, a.MsgKey, a.UID),
        std::tie(b.MsgNum, b.Size, b.Priority, b.Ignored, b.Attachment, b.Allowed, b.Important, b.Spam,
                 b.Protected, b.From, b.To, b.FromAddress, b.ReplyTo, b.Subject, b.Date, b.MsgKey, b.UID))
        << "item " << i;
  }
}
}  // namespace

TEST(MailListing, GeneratedListingsReadBackAndEveryFaultIsRefusedWhole) {
  std::mt19937 rng(20261217);
  for (int round = 0; round < 200; ++round) {
    TAccountItem written;
    FillAccount(rng, written, round % 7 == 0 ? 0 : static_cast<int>(rng() % 30));
    const std::string bytes = EncodeMailListing(written);

    TAccountItem read;
    read.Protocol = written.Protocol;
    read.Server = written.Server;
    read.Port = written.Port;
    read.Login = written.Login;
    ASSERT_TRUE(DecodeMailListing(bytes, read)) << round;
    ExpectSameItems(*written.Mail, *read.Mail);

    // Faults: cut short, a byte changed, bytes added, another version, another account.
    std::vector<std::string> faults;
    faults.push_back(bytes.substr(0, rng() % bytes.size()));
    std::string flipped = bytes;
    flipped[rng() % flipped.size()] ^= static_cast<char>(1 + rng() % 255);
    faults.push_back(flipped);
    faults.push_back(bytes + "x");
    std::string otherVersion = bytes;
    otherVersion.replace(otherVersion.find(" 1\n"), 3, " 2\n");
    faults.push_back(otherVersion);
    faults.push_back("");
    for (const std::string& fault : faults) {
      TAccountItem target = read;  // shares nothing it must keep: give it its own list
      target.Mail = std::make_shared<TMailItems>();
      target.Mail->Add().Subject = "kept";
      EXPECT_FALSE(DecodeMailListing(fault, target)) << round;
      ASSERT_EQ(target.Mail->Count(), 1);
      EXPECT_EQ(target.Mail->Items(0).Subject, "kept");
    }
    for (int field = 0; field < 4; ++field) {
      TAccountItem other = read;
      other.Mail = std::make_shared<TMailItems>();
      switch (field) {
        case 0: other.Protocol += "x"; break;
        case 1: other.Server += "x"; break;
        case 2: other.Port = 995; break;
        default: other.Login += "x"; break;
      }
      EXPECT_FALSE(DecodeMailListing(bytes, other)) << field;
      EXPECT_EQ(other.Mail->Count(), 0);
    }
  }
}

// Through the files: saved after a check, read at the next start with the viewed marks
// of that start and every other message new; a damaged file is left in place, ignored,
// and the viewed keys beside it are untouched.
TEST(MailListing, TheNextStartRestoresTheListAsAFirstReadWouldCountIt) {
  testsupport::TempDir dir;
  TRecordingUI ui;
  TPopMain main(ui);
  main.Paths.DataFolder = dir.Path();
  main.Paths.ProgramFolder = dir.Path();
  main.Settings.RememberViewed = true;
  TAccountItem& a = main.Accounts.Add();
  a.Name = "Home";
  std::mt19937 rng(7);
  FillAccount(rng, a, 3);
  for (int i = 0; i < 3; ++i) {
    a.Mail->Items(i).MsgKey = "key" + std::to_string(i);
    a.Mail->Items(i).Viewed = true;  // not kept: the viewed keys decide at the next start
  }
  a.ViewedIds->push_back("KEY1");
  ASSERT_TRUE(SaveViewedIds(main));
  ASSERT_TRUE(SaveMailListing(main, 1));
  const std::string path = MailListingFileName(main, 1);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const auto written = fs::last_write_time(path);
  ASSERT_TRUE(SaveMailListing(main, 1));  // unchanged: not written again
  EXPECT_EQ(fs::last_write_time(path), written);

  auto start = [&](TPopMain& next) {
    next.Paths.DataFolder = main.Paths.DataFolder;
    next.Paths.ProgramFolder = main.Paths.ProgramFolder;
    next.Settings.RememberViewed = true;
    TAccountItem& b = next.Accounts.Add();
    b.Name = a.Name;
    b.Protocol = a.Protocol;
    b.Server = a.Server;
    b.Port = a.Port;
    b.Login = a.Login;
    LoadViewedIds(next, 1);
    return LoadMailListing(next, 1);
  };
  {
    TPopMain next(ui);
    ASSERT_TRUE(start(next));
    const TAccountItem& b = next.Account(1);
    ExpectSameItems(*a.Mail, *b.Mail);
    EXPECT_TRUE(b.ListingRestored);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(b.Mail->Items(i).Viewed, i == 1) << i;
      EXPECT_EQ(b.Mail->Items(i).New, i != 1) << i;
    }
  }
  // A message a killed check archived is left for the first check to finish.
  TJournalRecord record;
  record.Uid = a.Mail->Items(2).UID = "uid-archived";
  ASSERT_TRUE(SaveMailListing(main, 1));
  std::string error;
  fs::create_directories(dir.Path() + "Accounts");
  ASSERT_TRUE(SaveJournal(main.Paths, a.Name, {record}, &error)) << error;
  {
    TPopMain next(ui);
    ASSERT_TRUE(start(next));
    ASSERT_EQ(next.Account(1).Mail->Count(), 2);
    EXPECT_EQ(next.Account(1).Mail->Items(1).MsgKey, "key1");
  }
  std::string bytes = testsupport::ReadFile(path);
  bytes[bytes.size() / 2] ^= 0x20;
  testsupport::WriteFile(path, bytes);
  const std::string ids = testsupport::ReadFile(ViewedIdsFileName(main, 1));
  {
    TPopMain next(ui);
    EXPECT_FALSE(start(next));
    EXPECT_EQ(next.Account(1).Mail->Count(), 0);
    EXPECT_FALSE(next.Account(1).ListingRestored);
  }
  EXPECT_EQ(testsupport::ReadFile(path), bytes);
  EXPECT_EQ(testsupport::ReadFile(ViewedIdsFileName(main, 1)), ids);
}

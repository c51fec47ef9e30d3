/*
 * Checks how FindThunderbirdProfile picks the default profile folder under a home folder. Each
 * test gets its own fresh home, writes profiles.ini files into it, and compares the returned path
 * with one built by Under. The lookup-order cases share one home and overwrite the same
 * profiles.ini each time, so every case stands on its own file. An empty result means no profile
 * was chosen.
 */
#include "platform/MailProfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class MailProfiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs and separate tests out of each other's
    // folders. remove_all first clears anything an earlier aborted run left behind.
    Home = fs::temp_directory_path() / ("tarnwell-profiles-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Home);
    fs::create_directories(Home);
  }
  void TearDown() override { fs::remove_all(Home); }

  void WriteProfilesIni(const std::string& root, const std::string& text) {
    fs::create_directories(Home / root);
    std::ofstream(Home / root / "profiles.ini") << text;
  }
  // Normalised so the expected text matches the returned path exactly, because EXPECT_EQ compares
  // plain strings.
  std::string Under(const std::string& rel) { return (Home / rel).lexically_normal().string(); }

  fs::path Home;
};

TEST_F(MailProfiles, DefaultProfileFollowsTheLookupOrder) {
  struct TCase {
    const char* Name;
    const char* Ini;
    const char* Expected;  // relative to .thunderbird, "" for none, or absolute
  } const cases[] = {
      {"install section wins",
       "[Profile0]\nName=a\nIsRelative=1\nPath=a.default\nDefault=1\n"
       "[Install4F96D1932A9F858E]\nDefault=b.default-release\nLocked=1\n",
       "b.default-release"},
      {"marked default",
       "[Profile1]\nName=x\nIsRelative=1\nPath=x.one\n"
       "[Profile0]\nName=y\nIsRelative=1\nPath=y.two\nDefault=1\n",
       "y.two"},
      {"single profile", "[General]\nStartWithLastProfile=1\n[Profile0]\nIsRelative=1\nPath=only.p\n",
       "only.p"},
      {"two profiles none marked", "[Profile0]\nPath=p1\n[Profile1]\nPath=p2\n", ""},
      {"absolute path", "[Profile0]\nIsRelative=0\nPath=/srv/tb/prof\nDefault=1\n", "/srv/tb/prof"},
      {"no profiles", "[General]\nVersion=2\n", ""},
  };
  for (const auto& c : cases) {
    WriteProfilesIni(".thunderbird", c.Ini);
    std::string expected = c.Expected;
    // Relative expectations are placed under .thunderbird, while absolute ones and the empty
    // "none" pass through unchanged. For example, "y.two" becomes <Home>/.thunderbird/y.two.
    if (!expected.empty() && expected[0] != '/') expected = Under(".thunderbird/" + expected);
    EXPECT_EQ(FindThunderbirdProfile(Home.string()), expected) << c.Name;
  }
}

TEST_F(MailProfiles, FlatpakRootIsUsedWhenTheClassicOneIsMissing) {
  // With no profiles.ini under either root, the result is empty.
  EXPECT_EQ(FindThunderbirdProfile(Home.string()), "");
  WriteProfilesIni(".var/app/org.mozilla.Thunderbird/.thunderbird",
                   "[Profile0]\nPath=f.default\nDefault=1\n");
  EXPECT_EQ(FindThunderbirdProfile(Home.string()),
            Under(".var/app/org.mozilla.Thunderbird/.thunderbird/f.default"));
  // The classic root wins as soon as its profiles.ini exists, even though the Flatpak one is still
  // there.
  WriteProfilesIni(".thunderbird", "[Profile0]\nPath=c.default\nDefault=1\n");
  EXPECT_EQ(FindThunderbirdProfile(Home.string()), Under(".thunderbird/c.default"));
}

}  // namespace

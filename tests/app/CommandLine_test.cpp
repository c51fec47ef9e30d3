/*
 * Tests the command-line helpers on literal parameter lists: switch detection, walking repeated
 * switches, switch values and plain parameters. The cases show that a switch is a parameter
 * starting with "/" or "-" whose name, up to an optional colon, matches without regard to case.
 * Positions are 1-based, and 0 stands for none.
 */
#include "base/CommandLine.h"

#include <gtest/gtest.h>

namespace {
struct TSwitchCase {
  TParams Params;
  const char* Name;
  bool Expected;
};

// "/QUITE" and a bare "QUIT" fail, so the whole name must match and a "/" or "-" prefix is
// required; "/home/QUIT" fails because its name runs on past a slash.
TEST(CommandLine, HasSwitchIgnoresCaseAndPrefixAndValue) {
  const TSwitchCase cases[] = {
      {{"/quit"}, "QUIT", true},
      {{"-QUIT"}, "QUIT", true},
      {{"/Quit:now"}, "quit", true},
      {{"/QUITE"}, "QUIT", false},
      {{"QUIT"}, "QUIT", false},
      {{"+QUIT"}, "QUIT", false},
      {{"/home/QUIT"}, "QUIT", false},
      {{"/data", "/ACTION:SHOW", "-multiple"}, "MULTIPLE", true},
      {{}, "QUIT", false},
  };
  for (const TSwitchCase& c : cases)
    EXPECT_EQ(HasSwitch(c.Params, c.Name), c.Expected) << c.Params.size() << " " << c.Name;
}

// FindSwitch searches after the given position and returns the next match, so feeding each result
// back in walks every match. From 0 it finds 1, from 1 it skips to "-action:show" at 4, from 4 it
// finds the bare "/ACTION" at 5, and from 5 nothing is left, giving 0.
TEST(CommandLine, FindSwitchWalksRepeatedSwitchesInOrder) {
  TParams params{"/ACTION:CHECK", "-multiple", "/home/me/data", "-action:show", "/ACTION"};
  EXPECT_EQ(FindSwitch(params, "ACTION", 0), 1);
  EXPECT_EQ(FindSwitch(params, "ACTION", 1), 4);
  EXPECT_EQ(FindSwitch(params, "ACTION", 4), 5);
  EXPECT_EQ(FindSwitch(params, "ACTION", 5), 0);
  EXPECT_EQ(FindSwitch(params, "QUIT", 0), 0);
}

TEST(CommandLine, SwitchValueIsTheTextAfterTheFirstColon) {
  TParams params{"/ACTION:CheckAll", "-action:a:b", "/ACTION", "/ACTION:"};
  EXPECT_EQ(SwitchValue(params, 1), "CheckAll");
  // Only the first colon splits, so "-action:a:b" gives "a:b".
  EXPECT_EQ(SwitchValue(params, 2), "a:b");
  EXPECT_EQ(SwitchValue(params, 3), "");
  EXPECT_EQ(SwitchValue(params, 4), "");
  // Positions 0 and 5 lie outside the four parameters and give an empty value rather than failing.
  EXPECT_EQ(SwitchValue(params, 0), "");
  EXPECT_EQ(SwitchValue(params, 5), "");
}

// PlainParam(params, n) returns the n-th parameter that is not a switch. The empty parameter is
// not counted, so "relative/dir" is the second plain parameter and there is no third.
TEST(CommandLine, PlainParamSkipsSwitchesButKeepsAbsolutePaths) {
  TParams params{"/ACTION:CHECK", "/home/me/mail data", "-x", "", "relative/dir", "/QUIT"};
  EXPECT_EQ(PlainParam(params, 1), "/home/me/mail data");
  EXPECT_EQ(PlainParam(params, 2), "relative/dir");
  EXPECT_EQ(PlainParam(params, 3), "");
  EXPECT_EQ(PlainParam({"/MULTIPLE"}, 1), "");
  // A top-level folder is given with its trailing slash to tell it from a switch.
  EXPECT_EQ(PlainParam({"/data"}, 1), "");
  EXPECT_EQ(PlainParam({"/data/"}, 1), "/data/");
}
}  // namespace

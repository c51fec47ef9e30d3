/*
 * Tests how a second start turns its command line into requests for the running instance, and the
 * one-line text form such as "ACTION 3" that requests are written to and parsed from.
 */
#include "app/InstanceRequest.h"

#include <gtest/gtest.h>

namespace {
// Formats each request in order, so a result compares directly with the expected lines.
std::vector<std::string> Lines(const std::vector<TInstanceRequest>& requests) {
  std::vector<std::string> lines;
  for (const TInstanceRequest& r : requests) lines.push_back(FormatInstanceRequest(r));
  return lines;
}

// Each known ACTION value gives one line in order, with CHECK 3, SHOW 1, CHECKALL 0 and MENU 2 as
// these cases show. An unknown value such as "FOO" gives no line, and SHOW is the fallback when
// neither ACTION nor QUIT is present.
TEST(InstanceRequest, SecondStartForwardsActionsElseQuitElseShow) {
  using L = std::vector<std::string>;
  const std::pair<std::vector<std::string>, L> cases[] = {
      {{"/ACTION:CHECK", "/ACTION:SHOW"}, {"ACTION 3", "ACTION 1"}},
      // Other switches between them are skipped; QUIT does not count beside ACTION.
      {{"-action:checkall", "/QUIT", "/home/me/data", "/ACTION:FOO", "/Action:Menu"},
       {"ACTION 3", "ACTION 0", "ACTION 2"}},
      {{"/quit"}, {"QUIT"}},
      {{"/home/me/data"}, {"SHOW"}},
      {{}, {"SHOW"}},
  };
  for (const auto& [params, expected] : cases)
    EXPECT_EQ(Lines(RequestsFromCommandLine(params)), expected) << params.size();
}

// Code keeps only the low byte, so 259 = 256 + 3 gives 3. A missing number, a sign, trailing text,
// a number beyond int range or a lower-case keyword rejects the line.
TEST(InstanceRequest, ParseAcceptsOnlyWellFormedLinesAndKeepsTheLowByte) {
  struct TCase {
    const char* Line;
    bool Valid;
    TInstanceRequestKind Kind;
    int Code;
  };
  const TCase cases[] = {
      {"SHOW", true, TInstanceRequestKind::Show, 0},
      {"QUIT", true, TInstanceRequestKind::Quit, 0},
      {"ACTION 3", true, TInstanceRequestKind::Action, 3},
      {"ACTION 259", true, TInstanceRequestKind::Action, 3},
      {"ACTION 18", true, TInstanceRequestKind::Action, 18},
      {"ACTION", false, {}, 0},
      {"ACTION ", false, {}, 0},
      {"ACTION -1", false, {}, 0},
      {"ACTION 3x", false, {}, 0},
      {"ACTION 99999999999999999999", false, {}, 0},
      {"show", false, {}, 0},
      {"", false, {}, 0},
  };
  for (const TCase& c : cases) {
    std::optional<TInstanceRequest> r = ParseInstanceRequest(c.Line);
    ASSERT_EQ(r.has_value(), c.Valid) << c.Line;
    // A rejected line has no request, so its Kind and Code are not checked.
    if (!r) continue;
    EXPECT_EQ(r->Kind, c.Kind) << c.Line;
    EXPECT_EQ(r->Code, c.Code) << c.Line;
  }
}
}  // namespace

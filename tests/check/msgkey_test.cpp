// MsgKey text, the retrieval choice and date texts: small pure functions whose
// output is stored or decides what is sent to the server.
#include <gtest/gtest.h>

#include <clocale>

#include "base/CheckClock.h"
#include "check/RetrievalChoice.h"
#include "model/MsgKey.h"
#include "model/Settings.h"

TEST(MsgKey, DateNumberIsShortestTextWithADotInAnyLocale) {
  struct Case {
    double date;
    const char* text;
  } cases[] = {
      {0, "0"},
      {46006, "46006"},
      {46006.4375, "46006.4375"},
      {46006.123456789012345, "46006.123456789"},  // 15 significant digits, zeros dropped
      {-1.5, "-1.5"},
  };
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  // A locale with a decimal comma, when the machine has one; the key must not change.
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  for (const auto& c : cases) EXPECT_EQ(DateNumberText(c.date), c.text) << c.date;
  EXPECT_EQ(MakeMsgKey(46006.4375, "<a@b>"), "46006.4375<a@b>");
  EXPECT_EQ(MakeMsgKey(0, ""), "0");
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!comma) GTEST_LOG_(INFO) << "no de_DE locale here; decimal comma case not exercised";
}

TEST(RetrievalChoice, FollowsGetBodyOptions) {
  struct Case {
    bool getBody;
    int bodySize, bodyLines, sizeKB;
    TRetrieveKind kind;
    int lines;
  } cases[] = {
      {false, 50, 20, 1, TRetrieveKind::Header, 0},
      {true, 50, 0, 80, TRetrieveKind::Header, 0},  // too big, no line count: header only
      {true, 50, 20, 80, TRetrieveKind::Top, 20},   // too big: header + 20 lines
      {true, 50, 20, 50, TRetrieveKind::Raw, 0},    // within the size: whole message
      {true, 0, 0, 5000, TRetrieveKind::Raw, 0},    // no size limit: always whole
      {true, 0, 20, 1, TRetrieveKind::Top, 20},
  };
  for (const auto& c : cases) {
    TSettings s;
    s.GetBody = c.getBody;
    s.GetBodySize = c.bodySize;
    s.GetBodyLines = c.bodyLines;
    TRetrieval r = ChooseRetrieval(s, c.sizeKB);
    EXPECT_EQ(r.Kind, c.kind) << c.getBody << " " << c.bodySize << " " << c.bodyLines << " " << c.sizeKB;
    EXPECT_EQ(r.Lines, c.lines);
  }
  EXPECT_EQ(SizeInKB(-1), 1);
  EXPECT_EQ(SizeInKB(1023), 1);
  EXPECT_EQ(SizeInKB(1024), 2);
}

TEST(CheckClock, SettableClockAndDateTexts) {
  std::setlocale(LC_TIME, "C");
  setenv("TZ", "UTC", 1);
  tzset();
  const TCheckClock clock = [] {
    return std::chrono::system_clock::from_time_t(1765881000);
  };  // 2025-12-16 10:30 UTC
  EXPECT_EQ(TimeOfDay(TimeOf(clock)), 10 * 3600 + 30 * 60);
  EXPECT_EQ(DateTimeText(TimeOf(clock)), "2025-12-16 10:30");
  EXPECT_NEAR(OleDateOf(TimeOf(clock)), 46007.4375, 1e-9);
  EXPECT_EQ(OleDateTimeText(46007.4375), "2025-12-16 10:30");
  EXPECT_EQ(OleDateTimeText(1e300), "");
  EXPECT_LE(std::chrono::system_clock::now() - TimeOf(nullptr), std::chrono::minutes(1));
}

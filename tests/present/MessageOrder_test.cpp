// Sort comparisons, colours and the mailto link: the pure decisions behind the
// message list and the tray.
#include <gtest/gtest.h>

#include "platform/MailtoLink.h"
#include "present/MessageOrder.h"
#include "present/TrayColors.h"

TEST(MessageOrder, StripReplyPrefix) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Re: Offer", "Offer"}, {"Fwd: Offer", "Offer"},
      {"RE:Offer", "ffer"},   {"Meeting: 10:30", "Meeting: 10:30"},
      {"Re: Re: x", "Re: x"}, {"Re:", ""},
      {"A: b", "A: b"},       {"", ""},
  };
  // One prefix is removed per call, so "Re: Re: x" keeps one. A word before a colon that is not a
  // reply marker stays ("Meeting: 10:30", "A: b"). A bare "Re:" leaves the empty string.
  for (const Case& c : cases) EXPECT_EQ(StripReplyPrefix(c.in), c.out) << c.in;
}

TEST(MessageOrder, DigitValuesCompareNumerically) {
  // Only the digits are read: the minus of "-5" is ignored, and text without digits gives 0.
  EXPECT_EQ(DigitValue("12 KB"), 12u);
  EXPECT_EQ(DigitValue("-5"), 5u);
  EXPECT_EQ(DigitValue("no digits"), 0u);
  EXPECT_EQ(CompareDigitValues("9 KB", "10 KB"), -1);
  EXPECT_EQ(CompareDigitValues("10 KB", "9 KB"), 1);
  // Leading zeros do not count, so "007" equals "7". "9 KB" sorts before "10 KB", the reverse of
  // plain text order.
  EXPECT_EQ(CompareDigitValues("007", "7"), 0);
  // Longer than any machine integer: still exact.
  EXPECT_EQ(CompareDigitValues("123456789012345678901234567890", "123456789012345678901234567891"), -1);
}

TEST(MessageOrder, TextComparisonFoldsAsciiOnly) {
  EXPECT_EQ(CompareIgnoreCase("apple", "APPLE"), 0);
  EXPECT_LT(CompareIgnoreCase("apple", "Banana"), 0);
  // A text that is a prefix of the other sorts first.
  EXPECT_LT(CompareIgnoreCase("ab", "abc"), 0);
  // Bytes above 127 compare by code, after every ASCII letter.
  EXPECT_GT(CompareIgnoreCase("\xC3\xA9", "z"), 0);
}

TEST(MessageOrder, DateTexts) {
  double d = 0;
  ASSERT_TRUE(ParseDateText("14/12/2026 10:22:01", d));
  double iso = 0;
  ASSERT_TRUE(ParseDateText("2026-12-14 10:22:01", iso));
  // The day-first form and the ISO form of the same moment give the same number.
  EXPECT_DOUBLE_EQ(d, iso);
  ASSERT_TRUE(ParseDateText("30/12/1899", d));
  // 30/12/1899 with no time is day 0 of the scale.
  EXPECT_DOUBLE_EQ(d, 0.0);
  EXPECT_FALSE(ParseDateText("Mon, 14 Dec 2026", d));  // a raw header cut to 16 characters
  // A day the month does not have is refused rather than rolled into the next month.
  EXPECT_FALSE(ParseDateText("31/02/2026", d));
  EXPECT_FALSE(ParseDateText("", d));

  const double now = 46000.5;  // mid-2025
  EXPECT_EQ(CompareDateTexts("01/01/2020 08:00", "01/01/2020 09:00", now), -1);
  // Dates compare by calendar day first, so 2 January with no time still follows 1 January 23:59.
  EXPECT_EQ(CompareDateTexts("02/01/2020", "01/01/2020 23:59", now), 1);
  // Unreadable texts count as now: after 2020, before 2030, equal to each other.
  EXPECT_EQ(CompareDateTexts("garbage", "01/01/2020", now), 1);
  EXPECT_EQ(CompareDateTexts("garbage", "01/01/2030", now), -1);
  // The empty text is unreadable too, so both sides take the value now and tie.
  EXPECT_EQ(CompareDateTexts("garbage", "", now), 0);
}

TEST(TrayColors, AccountColorAndDigitColour) {
  // A name maps to a fixed value; clLime gives 0x00F900 here.
  EXPECT_EQ(AccountColor("clLime"), 0x00F900u);
  EXPECT_EQ(AccountColor("clNavy"), 0x800000u);
  // A "$" hex text and a decimal text of the same number give the same colour.
  EXPECT_EQ(AccountColor("$000000FF"), 0x0000FFu);
  EXPECT_EQ(AccountColor("255"), 0x0000FFu);
  EXPECT_EQ(AccountColor(""), clGray);
  EXPECT_EQ(AccountColor("not a colour"), clGray);
  // A hex value above 0xFFFFFF is refused and falls back to clGray, like an empty or unknown name.
  EXPECT_EQ(AccountColor("$1000000FF"), clGray);

  struct Case {
    TColorValue c;
    bool dark;
  } cases[] = {
      {0x000000, true},  {0x800000, true},  {0x0000FF, true},  {0xFF00FF, true},  {0x808080, true},
      {0x00F900, false}, {0x00FFFF, false}, {0xC0C0C0, false}, {0xFFFF00, false}, {0xFFFFFF, false},
      {0x7F7F7F, true},  {0x808081, false}, {0xF0CAA6, false},
  };
  // The cases pin the boundary: 0x808080 and 0x7F7F7F count as dark, but 0x808081, one more in the
  // low byte, does not.
  for (const Case& c : cases) EXPECT_EQ(IsDarkColor(c.c), c.dark) << std::hex << c.c;
}

TEST(TrayColors, BlendAndTint) {
  // Each byte is averaged with its partner, rounding down: (0xFF + 0x00) / 2 = 0x7F, and 0x01 with
  // 0x00 gives 0.
  EXPECT_EQ(BlendColors(0x0000FF, 0xFF0000), 0x7F007Fu);
  EXPECT_EQ(BlendColors(0x010101, 0x000000), 0x000000u);
  EXPECT_EQ(TintLevelColor(0x0000FF, 255), MakeColor(255, 20, 20));
  // At level 0, every channel comes out as 20 whatever the colour.
  EXPECT_EQ(TintLevelColor(0xFFFFFF, 0), MakeColor(20, 20, 20));
}

TEST(MailtoLink, Forms) {
  EXPECT_EQ(BuildMailtoLink("a@b.c", "", ""), "mailto:a@b.c");
  // The address goes in as written, space included. The subject's space, "&" and "?" are
  // percent-escaped so they cannot break the query.
  EXPECT_EQ(BuildMailtoLink("a b@c", "Hi & bye?", ""), "mailto:a b@c?subject=Hi%20%26%20bye%3F");
  // The body follows the subject after "&body=". Its "=", CR, LF and "#" are escaped.
  EXPECT_EQ(BuildMailtoLink("a@b.c", "S", "x=1\r\n#2"), "mailto:a@b.c?subject=S&body=x%3D1%0D%0A%232");
}

TEST(MailtoLink, LongBodyIsCutWithoutBreakingEscapes) {
  // Every cut position: the link never exceeds the limit and never ends in a
  // partial escape or a partial UTF-8 character.
  for (int shift = 0; shift < 6; ++shift) {
    // The repeated unit is six bytes long, so shifts 0 to 5 put the cut at each position within
    // it.
    std::string body(shift, 'x');
    while (body.size() < 3000) body += "a b\xC3\xA9%";
    const std::string link = BuildMailtoLink("me@example.org", "Subject", body);
    ASSERT_LE(link.size(), MaxMailtoLength);
    // Cutting drops at most three characters, the length of one escape.
    EXPECT_GE(link.size(), MaxMailtoLength - 3);
    const size_t pct = link.rfind('%');
    ASSERT_NE(pct, std::string::npos);
    // The last "%" must have at least two characters after it, so no escape is cut short.
    EXPECT_GE(link.size() - pct, 3u) << "shift " << shift;
    const unsigned char lastByte = link.back();
    // The link may end on an ASCII byte, or on a whole two-byte character whose lead byte is 0xC3.
    EXPECT_TRUE(lastByte < 0x80 ||
                (link.size() >= 2 && static_cast<unsigned char>(link[link.size() - 2]) == 0xC3))
        << "shift " << shift;
  }
}

// Header parsing of the message being processed: fields, decoding and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include <glib.h>
#include <gmime/gmime.h>

#include <iterator>
#include <random>

#include "base/GMimeSupport.h"
#include "base/TextUtils.h"
#include "model/CurrentMessage.h"

namespace {

// Every test header goes through LoadText with the body flag false and then ParseHeader;
// ParseHeader reads only what LoadText stored, so the two calls must come in this order.
TCurrentMessage Parse(const std::string& header) {
  TCurrentMessage m;
  m.LoadText(header, false);
  m.ParseHeader();
  return m;
}

// OLE date of a local civil time, computed independently through mktime.
double OleLocal(int y, int mo, int d, int h, int mi, int s) {
  // mktime with tm_isdst set to -1 decides the daylight-saving offset itself. localtime_r then
  // gives back the normalised wall clock, and timegm reads that wall clock as if it were UTC.
  // Dividing by 86400 gives days, and 25569 moves the epoch from 1970-01-01 to the OLE epoch of
  // 1899-12-30. For example, 1970-01-01 00:00 local gives a fake value of 0 seconds and returns
  // 25569.0.
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  t.tm_isdst = -1;
  std::time_t local = std::mktime(&t);
  std::tm back{};
  localtime_r(&local, &back);
  std::tm asUtc = back;
  time_t fake = timegm(&asUtc);  // local wall clock read as UTC seconds
  return fake / 86400.0 + 25569.0;
}

}  // namespace

TEST(CurrentMessage, ParsesTheFieldsOfATypicalHeader) {
  // TZ is set and tzset called before parsing, so the parser and OleLocal use the same zone. The
  // 10:30 +0000 date is then expected as 11:30 local wall time.
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  TCurrentMessage m = Parse(
      "Return-Path: <a@example.org>\r\n"
      "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <jm@example.org>\r\n"
      "To: Anna <anna@example.com>, bob@example.com\r\n"
      "Cc: \"Carl, Jr.\" <carl@example.net>\r\n"
      "Reply-To: replies@example.org, second@example.org\r\n"
      "Subject: =?ISO-8859-1?Q?Gr=FC=DFe?= aus\r\n"
      " Berlin\r\n"
      "Date: Tue, 15 Dec 2026 10:30:00 +0000\r\n"
      "Message-ID: <abc.123@example.org>\r\n"
      "X-Priority: 1 (Highest)\r\n"
      "Content-Type: multipart/mixed; boundary=\"xyz\"\r\n"
      "List-Id: <news.example.org>\r\n");
  EXPECT_EQ(m.Subject, "Grüße aus Berlin");
  EXPECT_EQ(m.Sender.Name, "Jürgen Müller");
  EXPECT_EQ(m.Sender.Address, "jm@example.org");
  EXPECT_EQ(JoinAddresses(m.Recipients), "Anna <anna@example.com>, bob@example.com");
  EXPECT_EQ(m.CCText(), "Carl, Jr. <carl@example.net>");
  ASSERT_EQ(m.ReplyTo.size(), 2u);
  EXPECT_EQ(m.ReplyTo[0].Address, "replies@example.org");
  EXPECT_NEAR(m.Date, OleLocal(2026, 12, 15, 11, 30, 0), 1e-6);  // CET is UTC+1
  EXPECT_EQ(m.MsgId, "<abc.123@example.org>");
  EXPECT_EQ(m.Priority, 0);
  EXPECT_EQ(m.ContentType, "multipart/mixed; boundary=\"xyz\"");
  // The lookup uses lowercase names, so the test expects header names to match without regard to
  // case.
  EXPECT_EQ(m.Header("list-id"), "<news.example.org>");
  // Header returns the raw text, with the encoded word left undecoded and the folded continuation
  // joined by a single space.
  EXPECT_EQ(m.Header("subject"), "=?ISO-8859-1?Q?Gr=FC=DFe?= aus Berlin");
  EXPECT_FALSE(m.HasHeader("Auto-Submitted"));
}

// In this table X-Priority n maps to n-1, with 0 giving -1. A missing or non-numeric value gives
// 2. When a Priority header is present, its word decides the result even over an X-Priority line,
// whichever comes first.
TEST(CurrentMessage, PriorityRules) {
  struct Case {
    const char* header;
    int expected;
  } cases[] = {
      {"", 2},
      {"X-Priority: 1\r\n", 0},
      {"X-Priority: 5 (Lowest)\r\n", 4},
      {"X-Priority: 0\r\n", -1},
      {"X-Priority: high\r\n", 2},
      {"Priority: urgent\r\nX-Priority: 5\r\n", 1},
      {"Priority: non-priority\r\n", 3},
      {"Priority: normal\r\nX-Priority: 1\r\n", 2},
  };
  // Each case is prefixed with a From line, so only the priority headers differ between cases.
  for (const auto& c : cases)
    EXPECT_EQ(Parse(std::string("From: a@b\r\n") + c.header).Priority, c.expected) << c.header;
}

TEST(CurrentMessage, LoadTextSplitsHeaderAndBody) {
  TCurrentMessage m;
  // With the body flag true, the first blank line splits the text: the header keeps its lines up
  // to it, and everything after it, inner blank lines included, becomes the body.
  m.LoadText("Subject: a\r\nFrom: b@c\r\n\r\nline 1\r\n\r\nline 3\r\n", true);
  EXPECT_EQ(m.HeaderText(), "Subject: a\r\nFrom: b@c\r\n");
  EXPECT_EQ(m.BodyText(), "line 1\r\n\r\nline 3\r\n");
  m.LoadText("Subject: a\r\n\r\nFrom: b@c\r\n", false);  // header only: blank lines dropped
  EXPECT_EQ(m.HeaderText(), "Subject: a\r\nFrom: b@c\r\n");
  EXPECT_TRUE(m.BodyLines.empty());
}

// Bad input never throws and never yields invalid UTF-8 in decoded fields.
TEST(CurrentMessage, MalformedHeadersAreParsedLeniently) {
  struct Case {
    std::string header;
    std::string subject;
    bool dateZero;
  };
  // The 100 KiB Subject and From check that long fields come through whole; the subject must equal
  // big exactly.
  const std::string big(100 * 1024, 'x');
  // An empty expected subject means only UTF-8 validity is checked for that case. dateZero is true
  // when the Date is missing or unparseable. Far-future years and an out-of-range zone still give
  // a non-zero date.
  Case cases[] = {
      {"Subject: no from, no date\r\n", "no from, no date", true},
      {"Subject: =?UTF-8?B?!!!notbase64?= tail\r\nDate: garbage\r\n", "", true},
      {"Subject: =?x-unknown?Q?abc?=\r\n", "", true},
      {"Subject: Gr\xFC\xDF"
       "e\r\n",
       "Grüße", true},
      {"Subject: " + big + "\r\nFrom: " + big + "\r\n", big, true},
      {"Subject: future\r\nDate: Thu, 1 Jan 2099 10:00 +0100\r\n", "future", false},
      {"Subject: zone\r\nDate: Tue, 15 Dec 2026 10:30:00 +9999\r\n", "zone", false},
      {"Subject: later\r\nDate: Sat, 1 Jan 2101 00:00:00 +0000\r\n", "later", false},
      {"From: <<<>>>@@\r\nTo: ,,,;\r\nSubject: x\r\n", "x", true},
  };
  for (const auto& c : cases) {
    TCurrentMessage m;
    m.LoadText(c.header, false);
    ASSERT_NO_THROW(m.ParseHeader()) << c.header.substr(0, 60);
    if (!c.subject.empty()) {
      EXPECT_EQ(m.Subject, c.subject);
    }
    EXPECT_TRUE(g_utf8_validate(m.Subject.c_str(), -1, nullptr)) << m.Subject;
    EXPECT_EQ(m.Date == 0, c.dateZero) << c.header.substr(0, 60);
  }
}

namespace {
// The full parser's reading of text when it is exactly one mailbox, trimmed as the
// check trims it; false when it is anything else.
bool FullParserMailbox(const std::string& text, TMailAddress& out) {
  // GMime is initialised before the first parse call; the null first argument selects the default
  // parser options.
  EnsureGMime();
  InternetAddressList* list = internet_address_list_parse(nullptr, text.c_str());
  // The input counts as a mailbox only when it has exactly one entry and that entry is a mailbox,
  // not a group.
  const bool one = list && internet_address_list_length(list) == 1 &&
                   INTERNET_ADDRESS_IS_MAILBOX(internet_address_list_get_address(list, 0));
  if (one) {
    InternetAddress* ia = internet_address_list_get_address(list, 0);
    const char* name = internet_address_get_name(ia);
    const char* address = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia));
    // The name or address may come back null, so each is replaced by an empty string before being
    // trimmed as the check trims it.
    out.Name = TrimBlanks(name ? name : "", kWhiteSpace);
    out.Address = TrimBlanks(address ? address : "", kWhiteSpace);
  }
  // ia points into the list and was read before this, so releasing the list afterwards leaves out
  // already filled.
  if (list) g_object_unref(list);
  return one;
}
}  // namespace

// The plain-mailbox reader takes only what the full parser reads the same way: over
// generated headers mixing plain forms with quotes, comments, encoded words, odd dots,
// punycode, lists and groups, every header it accepts gives the full parser's name and
// address, and the everyday forms are accepted.
TEST(CurrentMessage, PlainMailboxesAreReadAsTheFullParserReadsThem) {
  const char* names[] = {"",           "Friend 36",
                         "Ann",        "Bob Smith",
                         "O'Neil",     "\"Quoted Name\"",
                         "Dr. Who",    "=?UTF-8?B?w6l0w6k=?=",
                         "Ann  Lee",   "Ann\tLee",
                         "a,b",        "(c) Ann",
                         "Zo\xC3\xAB", "123",
                         "Ann Lee ",   " Ann"};
  const char* locals[] = {"ann", "a.b", ".ab",     "ab.",      "a..b",  "a+tag",
                          "a_b", "a-b", "\"q u\"", "\xC3\xBC", "A.B.C", "1"};
  const char* domains[] = {"example.org",
                           "EXAMPLE.ORG",
                           "localhost",
                           "xn--bcher-kva.example",
                           "XN--bcher-kva.example",
                           "-a.example",
                           "a-.example",
                           "a..b",
                           "1.2.3.4",
                           "[1.2.3.4]",
                           "ex_ample.org",
                           "b",
                           "a.b.c.d"};
  const char* forms[] = {"{a}",         "{n} <{a}>", "<{a}>",     "{n}<{a}>",   "{n}  <{a}>",
                         "{n} <{a}> x", "{a}, {a}",  "G: {a};",   "{n} <{a}>,", "{a} ({n})",
                         "{n} <{a}",    "{n} {a}>",  "<{a}> {n}", "{n} <<{a}>>"};
  // A fixed seed makes the 20000 generated headers the same on every run, so a failure can be
  // reproduced.
  std::mt19937 random(20261217);
  auto pick = [&](const auto& pool) { return std::string(pool[random() % std::size(pool)]); };
  // Every occurrence of key is replaced, so "{a}, {a}" gets the address twice.
  auto fill = [](std::string form, const std::string& key, const std::string& value) {
    for (size_t at; (at = form.find(key)) != std::string::npos;) form.replace(at, key.size(), value);
    return form;
  };
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    // The name is filled in first, then the address. For example, form "{n} <{a}>" with name
    // "Ann", local "a+tag" and domain "localhost" gives "Ann <a+tag@localhost>".
    const std::string header =
        fill(fill(pick(forms), "{n}", pick(names)), "{a}", pick(locals) + "@" + pick(domains));
    TMailAddress plain, full;
    // Rejected headers are skipped, so the plain reader may be stricter than the full parser; it
    // must only never disagree with it.
    if (!ParsePlainMailbox(header, plain)) continue;
    ++accepted;
    ASSERT_TRUE(FullParserMailbox(header, full)) << header;
    EXPECT_EQ(plain.Name, full.Name) << header;
    EXPECT_EQ(plain.Address, full.Address) << header;
  }
  // At least 1000 accepted headers are required, so the agreement check above is not passed by
  // rejecting almost everything.
  EXPECT_GT(accepted, 1000);
  // These everyday forms must be accepted whatever the generator happened to produce.
  for (const std::string header :
       {"Friend 36 <friend36@ok.example>", "bench@example.test", "<a.b+c@mail.example.org>"}) {
    TMailAddress plain;
    EXPECT_TRUE(ParsePlainMailbox(header, plain)) << header;
  }
}

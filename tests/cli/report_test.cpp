// The JSON report is written field by field: over generated accounts, messages and junk
// entries whose texts hold any byte (quotes, controls, UTF-8 and broken UTF-8), it is
// byte for byte what the JSON library makes of the same document.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>

#include "RecordingUI.h"
#include "cli/CheckReport.h"
#include "state/PopMain.h"

namespace {
// Builds a random text of 0 to 11 pieces, each taken whole from the list below, so every odd byte
// sequence comes from the list alone; when rng() % 12 is 0 the result is empty.
std::string AnyText(std::mt19937& rng) {
  static const std::vector<std::string> pieces = {"a",
                                                  "Z",
                                                  " ",
                                                  "\"",
                                                  "\\",
                                                  "\t",
                                                  "\n",
                                                  "\r",
                                                  "\x01",
                                                  "\x1f",
                                                  "\x7f",
                                                  "\xC3\xA4",
                                                  "\xE2\x82\xAC",
                                                  "\xF0\x9F\x98\x80",
                                                  "\xff",
                                                  "\xC3",
                                                  "\xE2\x82",
                                                  "\x80",
                                                  "\xED\xA0\x80",
                                                  "/"};
  std::string out;
  // The count is drawn once, when the loop starts; then each piece gets a fresh draw. For example,
  // rng() % 12 == 3 appends three pieces.
  for (size_t n = rng() % 12; n > 0; --n) out += pieces[rng() % pieces.size()];
  return out;
}

// The report as the JSON library writes the same document.
std::string LibraryReport(TPopMain& main, const std::map<int, std::string>& errors) {
  using nlohmann::ordered_json;
  // ordered_json keeps keys in insertion order, so the object fields come out in the order the
  // report writes them rather than sorted.
  ordered_json accounts = ordered_json::array();
  for (int n = 1; n <= main.Accounts.Count(); ++n) {
    const TAccountItem& a = main.Account(n);
    ordered_json messages = ordered_json::array();
    for (int i = 0; i < a.Mail->Count(); ++i) {
      const TMailItem& m = a.Mail->Items(i);
      ordered_json flags = ordered_json::array();
      // Flags follow this fixed order, and only the set ones are listed: a message with Spam and
      // New set yields ["new","spam"], and one with none yields an empty array.
      const std::pair<bool, const char*> all[] = {
          {m.New, "new"},   {m.Viewed, "viewed"},       {m.Allowed, "allowed"}, {m.Protected, "protected"},
          {m.Spam, "spam"}, {m.Important, "important"}, {m.Ignored, "ignored"}, {m.Attachment, "attachment"}};
      for (const auto& f : all)
        if (f.first) flags.push_back(f.second);
      messages.push_back({{"msgNum", m.MsgNum},
                          {"from", m.From},
                          {"fromAddress", m.FromAddress},
                          {"to", m.To},
                          {"replyTo", m.ReplyTo},
                          {"subject", m.Subject},
                          {"date", m.Date},
                          {"sizeKB", m.Size},
                          {"priority", m.Priority},
                          {"uid", m.UID},
                          {"msgKey", m.MsgKey},
                          {"flags", flags}});
    }
    ordered_json junk = ordered_json::array();
    for (const TJunkEntry& e : a.JunkList)
      junk.push_back({{"sender", e.Sender},
                      {"recipients", e.Recipients},
                      {"subject", e.Subject},
                      {"fileName", e.FileName},
                      {"sizeKB", e.SizeKB}});
    // Error texts are keyed by the 1-based account number; an account without an entry gets an
    // empty errorText, not a missing field.
    const auto error = errors.find(n);
    accounts.push_back({{"number", n},
                        {"name", a.Name},
                        {"enabled", a.Enabled},
                        {"status", a.Status},
                        {"error", a.Error},
                        {"errorText", error == errors.end() ? std::string() : error->second},
                        {"messages", messages},
                        {"junk", junk}});
  }
  const ordered_json report = {{"accounts", accounts}};
  // Indent -1 gives the compact one-line form, and false keeps non-ASCII bytes unescaped. The
  // replace handler puts U+FFFD in place of invalid UTF-8 instead of throwing. The report is
  // expected to end in a newline.
  return report.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}
}  // namespace

TEST(CheckReport, JsonIsWhatTheLibraryWritesForAnyText) {
  // A fixed seed makes all 60 rounds the same on every run, so a failing round number printed by
  // the assertions can be replayed.
  std::mt19937 rng(24);
  for (int round = 0; round < 60; ++round) {
    TRecordingUI ui;
    TPopMain main(ui);
    std::map<int, std::string> errors;
    // The bound is drawn again at each check. Since n = 3 would need rng() % 3 >= 3, a round has
    // at most two accounts, and possibly none.
    for (int n = 1; n <= static_cast<int>(rng() % 3); ++n) {
      TAccountItem& a = main.Accounts.Add();
      a.Name = AnyText(rng);
      a.Status = AnyText(rng);
      a.Enabled = rng() & 1;
      a.Error = rng() & 1;
      // Only some accounts get an error text, so both branches of the lookup in LibraryReport are
      // exercised.
      if (rng() & 1) errors[n] = AnyText(rng);
      for (int i = static_cast<int>(rng() % 6); i > 0; --i) {
        TMailItem& m = a.Mail->Add();
        // Numbers run from -1 to 99998, so a negative message number reaches the writer too.
        m.MsgNum = static_cast<int32_t>(rng() % 100000) - 1;
        m.Size = static_cast<int32_t>(rng() % 5000000);
        m.Priority = static_cast<uint8_t>(rng() % 5);
        for (std::string* t :
             {&m.From, &m.To, &m.FromAddress, &m.ReplyTo, &m.Subject, &m.Date, &m.MsgKey, &m.UID})
          *t = AnyText(rng);
        // One draw supplies all eight flags through its low eight bits.
        const uint32_t flags = rng();
        m.New = flags & 1, m.Viewed = flags & 2, m.Allowed = flags & 4, m.Protected = flags & 8;
        m.Spam = flags & 16, m.Important = flags & 32, m.Ignored = flags & 64, m.Attachment = flags & 128;
      }
      for (int i = static_cast<int>(rng() % 3); i > 0; --i) {
        TJunkEntry e;
        e.Sender = AnyText(rng);
        e.Recipients = AnyText(rng);
        e.Subject = AnyText(rng);
        e.FileName = AnyText(rng);
        e.SizeKB = static_cast<uint16_t>(rng() % 65536);
        // New entries go to the front, so the list holds them in reverse order of creation.
        a.JunkList.push_front(e);
      }
    }
    const std::string whole = LibraryReport(main, errors);
    // The one-string form must match the library output exactly; round is streamed so a failure
    // names its round.
    ASSERT_EQ(JsonReport(main, errors), whole) << round;
    // Written as it is made, a piece after every message and junk entry: the same text.
    std::string joined;
    int pieces = 0, entries = 0;
    // The same report is delivered through a sink, with 1 as the final argument; the pieces are
    // concatenated and counted.
    WriteJsonReport(
        main, errors,
        [&](const std::string& piece) {
          joined += piece;
          ++pieces;
        },
        1);
    // Counts the messages and junk entries of all accounts; the junk list is counted by walking it
    // with std::distance.
    for (int n = 1; n <= main.Accounts.Count(); ++n)
      entries += main.Account(n).Mail->Count() +
                 static_cast<int>(std::distance(main.Account(n).JunkList.begin(), main.Account(n).JunkList.end()));
    ASSERT_EQ(joined, whole) << round;
    // At least one piece per entry and never fewer than one: two messages and one junk entry need
    // at least three pieces, and no entries at all still need one.
    EXPECT_GE(pieces, std::max(entries, 1)) << round;
  }
}

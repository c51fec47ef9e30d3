/*
 * Tests the autoresponder. Its settings file is one fixed-size record: a length-prefixed subject,
 * a length-prefixed ID and a message with a two-byte length. A fresh installation gets a random
 * ten-digit challenge ID, written once. Further tests cover placeholder substitution, the own
 * address built from login and server, and which automatic mail must not be answered. The Sending
 * tests point account 1 at a local SmtpSink through UseSink and then check what the sink received:
 * envelope, headers, authentication and body.
 */
#include <gtest/gtest.h>

#include <set>

#include "FilterFixture.h"
#include "SmtpSink.h"
#include "filter/AccountMail.h"
#include "filter/Autoresponder.h"
#include "model/AutorespondSettings.h"
#include "model/ParsedMessage.h"

using testsupport::ReadFile;
using testsupport::SmtpSink;
using testsupport::WriteFile;

TEST(AutorespondFile, RoundTripsExactly4612BytesWithA4096ByteMessage) {
  testsupport::TempDir dir;
  TAutorespondSettings s;
  s.Subject = "Please answer, %name";
  s.IDText = "ABC-42";
  // 4094 bytes plus CRLF make a 4096-byte message, the length the next test shows to be the most a
  // record keeps.
  s.Message = std::string(4094, 'm') + "\r\n";
  s.SaveToFile(dir.File("Autorespond.dat"));
  const std::string bytes = ReadFile(dir.File("Autorespond.dat"));
  // As checked below: the subject's length byte at 0 with its text after it, the ID's length byte
  // at 256, the message length at 512 and 513 low byte first, the message from 514, and a NUL
  // right after its 4096 bytes.
  ASSERT_EQ(bytes.size(), 4612u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), s.Subject.size());
  EXPECT_EQ(bytes.substr(1, s.Subject.size()), s.Subject);
  EXPECT_EQ(static_cast<unsigned char>(bytes[256]), 6);
  EXPECT_EQ(bytes.substr(257, 6), "ABC-42");
  EXPECT_EQ(static_cast<unsigned char>(bytes[512]) | (static_cast<unsigned char>(bytes[513]) << 8), 4096);
  EXPECT_EQ(bytes[514 + 4096], '\0');
  TAutorespondSettings back;
  // Emptied so that the checks below can pass only if loading fills each field.
  back.Subject = back.IDText = back.Message = "";
  ASSERT_TRUE(back.LoadFromFile(dir.File("Autorespond.dat")));
  EXPECT_EQ(back.Subject, s.Subject);
  EXPECT_EQ(back.IDText, s.IDText);
  EXPECT_EQ(back.Message, s.Message);
}

TEST(AutorespondFile, LongTextsAreCutAndDamagedFilesKeepTheDefaults) {
  testsupport::TempDir dir;
  TAutorespondSettings s;
  // The subject field holds 255 bytes after its length byte. Cutting at 255 would keep half of the
  // two-byte é, so the whole character is dropped and 254 bytes remain.
  s.Subject = std::string(254, 'a') + "\xC3\xA9";  // 256 bytes: the é would be split
  s.Message = std::string(5000, 'b');
  s.SaveToFile(dir.File("A.dat"));
  TAutorespondSettings back;
  ASSERT_TRUE(back.LoadFromFile(dir.File("A.dat")));
  EXPECT_EQ(back.Subject, std::string(254, 'a'));
  // The 5000-byte message comes back cut to 4096 bytes.
  EXPECT_EQ(back.Message.size(), 4096u);

  const TAutorespondSettings defaults;
  WriteFile(dir.File("short.dat"), std::string(100, 'x'));
  TAutorespondSettings fromShort;
  // A 100-byte file is shorter than a record, so loading fails and the defaults stay untouched.
  EXPECT_FALSE(fromShort.LoadFromFile(dir.File("short.dat")));
  EXPECT_EQ(fromShort.Subject, defaults.Subject);
  EXPECT_EQ(fromShort.Message, defaults.Message);
  EXPECT_FALSE(fromShort.LoadFromFile(dir.File("missing.dat")));
  EXPECT_EQ(defaults.IDText, "0123456789");
  EXPECT_EQ(std::count(defaults.Message.begin(), defaults.Message.end(), '\n'), 11);
}

// The challenge ID of a fresh installation is random and written once; the user's own ID
// in an existing file is kept, and a damaged file is left alone.
TEST(AutorespondFile, AFreshInstallationGetsItsOwnRandomID) {
  const auto isTenDigits = [](const std::string& id) {
    return id.size() == 10 && id.find_first_not_of("0123456789") == std::string::npos;
  };
  const std::string defaultID = TAutorespondSettings().IDText;
  std::string mine;
  {
    testsupport::TempDir dir;
    TAutorespondSettings own;
    own.IDText = "my-own-7";
    own.SaveToFile(dir.File("own.dat"));
    mine = ReadFile(dir.File("own.dat"));
  }
  const std::string damaged = "short";
  const struct {
    const char* what;
    // When set, the file written before LoadOrCreate runs, with these exact bytes.
    const std::string* before;  // nullptr: no file
    // What LoadOrCreate is expected to return.
    bool loaded;
    // Whether a fresh ten-digit ID is expected instead of the one stored in the file.
    bool randomID;
  } cases[] = {
      {"missing file", nullptr, true, true},
      {"the user's own file", &mine, true, false},
      {"damaged file", &damaged, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string path = dir.File("Autorespond.dat");
    // A damaged file fails to load yet still gets a random ID, but it is not overwritten; only the
    // missing file is written.
    if (c.before) WriteFile(path, *c.before);
    TAutorespondSettings s;
    EXPECT_EQ(s.LoadOrCreate(path), c.loaded);
    if (c.randomID) {
      EXPECT_TRUE(isTenDigits(s.IDText)) << s.IDText;
      EXPECT_NE(s.IDText, defaultID);
    } else {
      EXPECT_EQ(s.IDText, "my-own-7");
    }
    // The file is written only when it was missing, in the usual record form.
    const std::string after = ReadFile(path);
    if (c.before) {
      EXPECT_EQ(after, *c.before);
    } else {
      ASSERT_EQ(after.size(), TAutorespondSettings::RecordSize);
      TAutorespondSettings back;
      ASSERT_TRUE(back.LoadFromFile(path));
      EXPECT_EQ(back.IDText, s.IDText);
      EXPECT_EQ(back.Message, s.Message);
      // The next start reads it back instead of making another.
      TAutorespondSettings again;
      // The second call loads the written file and returns true with the same ID, so no new one is
      // drawn.
      EXPECT_TRUE(again.LoadOrCreate(path));
      EXPECT_EQ(again.IDText, s.IDText);
    }
  }
  // Each installation draws its own: twenty draws of ten digits do not repeat.
  std::set<std::string> ids;
  for (int i = 0; i < 20; ++i) ids.insert(TAutorespondSettings::NewIDText());
  EXPECT_EQ(ids.size(), 20u);
}

TEST(Autoresponder, PlaceholdersAddressesAndDomains) {
  // Placeholders match in any letter case, and the substituted text is not searched again, so the
  // "%name" inside the name survives.
  EXPECT_EQ(SubstitutePlaceholders("%NAME and %Number; %name!", "Al %name", "77"),
            "Al %name and 77; Al %name!");
  // "%numbers" is %number followed by "s", while "%nam" is no placeholder and stays as it is.
  EXPECT_EQ(SubstitutePlaceholders("%numbers %nam", "A", "1"), "1s %nam");
  struct Case {
    const char* host;
    const char* domain;
  } domains[] = {{"pop.mail.example.org", "example.org"},
                 {"example.org", "example.org"},
                 {"localhost", "localhost"},
                 {"a.b.c", "b.c"},
                 {"", ""}};
  // MailDomain keeps the last two labels of the host, so "pop.mail.example.org" and "a.b.c" lose
  // their leading labels. A one- or two-label host and the empty host stay unchanged.
  for (const auto& c : domains) EXPECT_EQ(MailDomain(c.host), c.domain) << c.host;
  TAccountItem acc;
  acc.Login = "me@own.example";
  acc.Server = "pop.isp.example.net";
  EXPECT_EQ(OwnAddress(acc), "me@own.example");
  acc.Login = "me";
  // A login without "@" gets the domain of the server: "pop.isp.example.net" gives "example.net".
  EXPECT_EQ(OwnAddress(acc), "me@example.net");
  acc.Server = "isp.net";
  EXPECT_EQ(OwnAddress(acc), "me@isp.net");
}

TEST(Autoresponder, AutomaticMailIsNeverChallenged) {
  struct Case {
    const char* from;
    const char* extra;
    bool automatic;
  } cases[] = {
      {"bob@x.org", "", false},
      {"bob@x.org", "Auto-Submitted: no\r\n", false},
      {"bob@x.org", "Auto-Submitted: No (manual)\r\n", false},
      {"bob@x.org", "Auto-Submitted: auto-replied\r\n", true},
      {"bob@x.org", "Auto-Submitted: auto-generated; owner=x\r\n", true},
      {"bob@x.org", "Precedence: bulk\r\n", true},
      {"bob@x.org", "Precedence: List\r\n", true},
      {"bob@x.org", "Precedence: junk\r\n", true},
      {"bob@x.org", "Precedence: first-class\r\n", false},
      {"bob@x.org", "List-Id: <news.x.org>\r\n", true},
      {"bob@x.org", "List-Unsubscribe: <mailto:u@x.org>\r\n", true},
      {"bob@x.org", "Return-Path: <>\r\n", true},
      {"MAILER-DAEMON@x.org", "", true},
      {"Postmaster@x.org", "", true},
      {"", "", true},
  };
  // Automatic: an Auto-Submitted value other than "no" (in any case, even with a comment after
  // it), Precedence bulk, list or junk in any case, any List-Id or List-Unsubscribe header, an
  // empty Return-Path, a MAILER-DAEMON or Postmaster sender and an empty sender.
  for (const auto& c : cases) {
    TCurrentMessage m;
    // Each case's extra header goes between the subject line and the blank line that ends the
    // header.
    m.LoadText(std::string("From: ") + c.from + "\r\nSubject: s\r\n" + c.extra + "\r\n", false);
    m.ParseHeader();
    EXPECT_EQ(IsAutomaticMessage(m), c.automatic) << c.from << " " << c.extra;
  }
}

class Sending : public FilterFixture {
 protected:
  // Sends account 1's mail to the sink on the loopback address and its own port.
  void UseSink(const SmtpSink& sink) {
    Main.Account(1).SMTPServer = "127.0.0.1";
    Main.Account(1).SMTPPort = sink.Port();
  }
};

TEST_F(Sending, ChallengeReachesTheServerWithSubstitutedTextsFromTheOwnAddress) {
  SmtpSink sink;
  UseSink(sink);
  Main.Account(1).Name = "Alice Ä";
  Main.Autorespond.IDText = "X-99";
  Main.Autorespond.Subject = "Reply to %NAME";
  Main.Autorespond.Message = "Hello,\r\n.leading dot\r\nuse %number\r\n";
  ASSERT_TRUE(SendChallenge(Main, 1, "stranger@spam.example"));
  const auto msgs = sink.WaitForMessages(1);
  ASSERT_EQ(msgs.size(), 1u);
  // The envelope sender is the own address: login "alice" plus the domain of
  // "pop.mail.example.org".
  EXPECT_EQ(msgs[0].MailFrom, "alice@example.org");
  EXPECT_EQ(msgs[0].RcptTo, (std::vector<std::string>{"stranger@spam.example"}));
  // SMTPAuth is not set on this account, so no AUTH login reaches the sink.
  EXPECT_EQ(msgs[0].AuthLogin, "");
  EXPECT_EQ(msgs[0].Header("Auto-Submitted"), "auto-replied");
  EXPECT_EQ(msgs[0].Header("To"), "stranger@spam.example");
  EXPECT_NE(msgs[0].Header("From").find("<alice@example.org>"), std::string::npos);
  TCurrentMessage parsed;
  parsed.LoadText(msgs[0].Data, true);
  parsed.ParseHeader();
  // The account name's Ä goes out in the header and is read back as UTF-8, both in the subject's
  // %NAME and as the sender's name.
  EXPECT_EQ(parsed.Subject, "Reply to Alice \xC3\x84");
  EXPECT_EQ(parsed.Sender.Name, "Alice \xC3\x84");
  // %number becomes the ID "X-99", and the line starting with a dot arrives as written.
  EXPECT_NE(msgs[0].Body().find("Hello,\r\n.leading dot\r\nuse X-99\r\n"), std::string::npos);
}

TEST_F(Sending, NothingGoesToOneselfAndFailuresAreQuiet) {
  SmtpSink sink;
  UseSink(sink);
  // Recipient and sender differ only in letter case, so the mail counts as going to oneself and is
  // not sent.
  EXPECT_FALSE(SendAccountMail(Main, 1, "Alice@Example.org", "s", "b", "alice@example.org", ""));
  Main.Account(1).SMTPServer = "";
  EXPECT_FALSE(SendChallenge(Main, 1, "bob@x.org"));
  Main.Account(1).SMTPServer = "127.0.0.1";
  Main.Account(1).SMTPPort = 1;  // refused
  EXPECT_FALSE(SendChallenge(Main, 1, "bob@x.org"));
  EXPECT_TRUE(sink.Messages().empty());
  // A refused challenge is no error the user has to answer.
  EXPECT_TRUE(UI.Dialogs().empty());
  EXPECT_TRUE(UI.Messages().empty());
}

TEST_F(Sending, AuthenticatesOnlyWhenAskedAndReleasesWithAMailboxFromText) {
  SmtpSink sink("alice:s3cret");
  UseSink(sink);
  Main.Account(1).Password = "s3cret";
  // This sink requires AUTH, so the challenge fails while SMTPAuth is off.
  EXPECT_FALSE(SendChallenge(Main, 1, "bob@x.org"));  // the server wants AUTH
  Main.Account(1).SMTPAuth = true;
  EXPECT_TRUE(
      SendAccountMail(Main, 1, "alice@example.org", "Archived", "body\r\n", "Bob Sender <bob@x.org>", ""));
  const auto msgs = sink.WaitForMessages(1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].AuthLogin, "alice");
  EXPECT_EQ(msgs[0].MailFrom, "bob@x.org");
  EXPECT_EQ(msgs[0].Header("From"), "Bob Sender <bob@x.org>");
  // Only the challenge above carries Auto-Submitted; this account mail goes without it.
  EXPECT_TRUE(msgs[0].Header("Auto-Submitted").empty());
}

// GMime leaves a challenge text that is not ASCII in 8 bits: it goes with BODY=8BITMIME
// where the server offers it, quoted-printable to a strict 7-bit server, and both
// read back as the same text.
TEST_F(Sending, ANonAsciiChallengeGoesIn8BitsOrQuotedPrintable) {
  testsupport::SmtpSinkOptions sevenBit;
  sevenBit.EightBitMime = false;
  for (const bool eightBitMime : {true, false}) {
    // A new sink on each pass, first offering 8BITMIME and then, with sevenBit, not offering it.
    SmtpSink sink = eightBitMime ? SmtpSink() : SmtpSink(sevenBit);
    UseSink(sink);
    Main.Autorespond.Subject = "Antwort";
    Main.Autorespond.Message = "Gr\xC3\xBC\xC3\x9F Gott, bitte antworten: %number\r\n";
    ASSERT_TRUE(SendChallenge(Main, 1, "stranger@spam.example")) << eightBitMime;
    const auto msgs = sink.WaitForMessages(1);
    ASSERT_EQ(msgs.size(), 1u);
    const bool has8BitParameter = std::find(msgs[0].MailParameters.begin(), msgs[0].MailParameters.end(),
                                            "BODY=8BITMIME") != msgs[0].MailParameters.end();
    EXPECT_EQ(has8BitParameter, eightBitMime);
    EXPECT_EQ(msgs[0].Header("Content-Transfer-Encoding"), eightBitMime ? "8bit" : "quoted-printable");
    TParsedMessage parsed;
    ASSERT_TRUE(ParseMessage(parsed, msgs[0].Data, false));
    // After ParseMessage undoes the transfer encoding, both passes must give the same UTF-8 text.
    EXPECT_NE(parsed.Body.find("Gr\xC3\xBC\xC3\x9F Gott, bitte antworten: "), std::string::npos)
        << parsed.Body;
  }
}

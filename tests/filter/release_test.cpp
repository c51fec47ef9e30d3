// Releasing archived junk ("&Allow"): the archived message goes to the user's own
// mailbox byte for byte, through a real SMTP sink (python3-aiosmtpd), and the
// archive goes only once the server has taken the copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "FilterFixture.h"
#include "SmtpSink.h"
#include "commands/AllowBlockCommands.h"
#include "filter/AccountMail.h"
#include "filter/JunkArchive.h"
#include "model/ItemKey.h"
#include "model/ParsedMessage.h"
#include "store/FilterPaths.h"

using testsupport::ReadFile;
using testsupport::SinkMessage;
using testsupport::SmtpSink;
using testsupport::SmtpSinkOptions;

namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Quoted-printable decoded (RFC 2045 6.7): "=XX" a byte, "=" at a line end a soft break.
std::string DecodeQuotedPrintable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
    } else if (text.compare(i + 1, 2, "\r\n") == 0) {
      i += 2;
    } else {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
  }
  return out;
}

bool AllSevenBit(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c > 127; });
}

bool LinesAtMost(const std::string& text, size_t n) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end - start > n) return false;
    start = end + 2;
  }
  return true;
}

// A Latin-1 message: 8-bit bytes in a header field and in the body, lines that start
// with dots (the transport stuffs them, the sink unstuffs them).
const std::vector<std::string> kLatin1{"Return-Path: <bob@x.org>",
                                       "From: Bob <bob@x.org>",
                                       "To: alice@example.org",
                                       "Subject: Gr\xFC\xDF"
                                       "e aus K\xF6ln",
                                       "MIME-Version: 1.0",
                                       "Content-Type: text/plain; charset=iso-8859-1",
                                       "Content-Transfer-Encoding: 8bit",
                                       "",
                                       "Gr\xFC\xDF Gott, caf\xE9 f\xFCr \xA3 5 \xE0 la carte.",
                                       ".a line that starts with a dot",
                                       "..and one with two",
                                       "",
                                       "\xBF Qu\xE9 tal?   ",
                                       "end"};

// A strict 7-bit server: no 8BITMIME, 8-bit data refused.
SmtpSinkOptions SevenBitServer() {
  SmtpSinkOptions options;
  options.EightBitMime = false;
  return options;
}

// A server that refuses every message with reply at the end of DATA.
SmtpSinkOptions Refusing(const std::string& reply) {
  SmtpSinkOptions options;
  options.RefuseData = reply;
  return options;
}

bool HasBodyParameter(const SinkMessage& m) {
  return std::any_of(m.MailParameters.begin(), m.MailParameters.end(),
                     [](const std::string& p) { return p.rfind("BODY=", 0) == 0; });
}

}  // namespace

class Release : public FilterFixture {
 protected:
  void UseSink(const SmtpSink& sink) {
    TAccountItem& a = Main.Account(1);
    a.SMTPServer = "127.0.0.1";
    a.SMTPPort = sink.Port();
    a.Login = "alice";  // the own address: alice@example.org
  }

  // An archive file as ArchiveMessage writes it (the message's lines, then ".") and
  // its junk entry at the front of the list.
  TJunkEntry Archive(const std::string& sender, const std::string& subject,
                     const std::vector<std::string>& lines) {
    TJunkEntry e;
    e.Sender = sender;
    e.Subject = subject;
    e.FileName = subject + " - " + sender + ".txt";
    std::vector<std::string> withDot = lines;
    withDot.push_back(".");
    WriteJunkFile(Main, e, withDot);
    Main.Account(1).JunkList.push_front(e);
    return e;
  }

  bool Archived(const TJunkEntry& e) {
    const auto& list = Main.Account(1).JunkList;
    const bool listed =
        std::any_of(list.begin(), list.end(), [&](const TJunkEntry& j) { return j.FileName == e.FileName; });
    const bool filed = std::filesystem::exists(JunkFolder(Main.Paths) + e.FileName);
    EXPECT_EQ(listed, filed) << e.FileName;
    return listed && filed;
  }

  // What the sink got must be what the archive file holds, less its final "." line.
  static std::string ArchivedBytes(const std::string& file) {
    const std::string text = ReadFile(file);
    EXPECT_EQ(text.substr(text.size() - 3), ".\r\n");
    return text.substr(0, text.size() - 3);
  }
};

TEST_F(Release, ALatin1MessageArrivesByteForByteWith8BitMime) {
  SmtpSink sink;
  UseSink(sink);
  const TJunkEntry e = Archive("bob@x.org", "Latin", kLatin1);
  const std::string archived = ArchivedBytes(JunkFolder(Main.Paths) + e.FileName);
  ASSERT_EQ(archived, Joined(kLatin1));

  std::vector<TNotReleased> notSent;
  EXPECT_EQ(ReleaseJunkMessages(Main, 1, "BOB@x.org", &notSent), 1);
  EXPECT_TRUE(notSent.empty()) << notSent.at(0).Why;
  const std::vector<SinkMessage> got = sink.WaitForMessages(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Data, archived);
  EXPECT_NE(std::find(got[0].MailParameters.begin(), got[0].MailParameters.end(), "BODY=8BITMIME"),
            got[0].MailParameters.end());
  EXPECT_EQ(got[0].MailFrom, "alice@example.org");
  EXPECT_EQ(got[0].RcptTo, (std::vector<std::string>{"alice@example.org"}));
  // Accepted: the entry and its file are gone, and the junk file says so.
  EXPECT_FALSE(Archived(e));
  EXPECT_TRUE(Main.Account(1).JunkList.empty());
}

// 7-bit mail goes through libcurl's own transaction, also unchanged (no BODY=).
TEST_F(Release, ASevenBitMessageArrivesByteForByte) {
  SmtpSink sink;
  UseSink(sink);
  const TJunkEntry e = Archive("bob@x.org", "Plain",
                               {"From: Bob <bob@x.org>", "Subject: Plain", "X-Folded: one", "\ttwo", "",
                                ".leading dot", "..", ".", "tail  "});
  EXPECT_EQ(ReleaseJunkMessages(Main, 1, "bob@x.org"), 1);
  const std::vector<SinkMessage> got = sink.WaitForMessages(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Data,
            "From: Bob <bob@x.org>\r\nSubject: Plain\r\nX-Folded: one\r\n\ttwo\r\n\r\n"
            ".leading dot\r\n..\r\n.\r\ntail  \r\n");
  EXPECT_FALSE(HasBodyParameter(got[0]));
  EXPECT_FALSE(Archived(e));
}

// The delivering server's "Delivered-To:" fields would make the copy look like a loop
// to a server that checks them (Postfix bounces it): they go renamed; the rest of the
// header, and a body line that looks like one, stay as they were.
TEST_F(Release, DeliveredToFieldsGoRenamedSoTheCopyIsNoLoop) {
  SmtpSink sink;
  UseSink(sink);
  const TJunkEntry e =
      Archive("bob@x.org", "Loop",
              {"Delivered-To: alice@example.org", "From: Bob <bob@x.org>", "delivered-to : alice@example.org",
               "X-Delivered-To-Note: kept", "Subject: Loop", "", "Delivered-To: a body line"});
  EXPECT_EQ(ReleaseJunkMessages(Main, 1, "bob@x.org"), 1);
  const std::vector<SinkMessage> got = sink.WaitForMessages(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Data,
            "X-Original-Delivered-To: alice@example.org\r\nFrom: Bob <bob@x.org>\r\n"
            "X-Original-delivered-to : alice@example.org\r\nX-Delivered-To-Note: kept\r\nSubject: Loop\r\n"
            "\r\nDelivered-To: a body line\r\n");
  EXPECT_FALSE(Archived(e));
}

// A server without 8BITMIME (which refuses 8-bit data outright) gets the body in
// quoted-printable; the header stays as it was but for the transfer encoding.
TEST_F(Release, ASevenBitServerGetsTheBodyInQuotedPrintable) {
  SmtpSink sink(SevenBitServer());
  UseSink(sink);
  std::vector<std::string> lines = kLatin1;
  lines[3] = "Subject: =?iso-8859-1?Q?Gr=FC=DFe?=";
  const std::string longLine(200, 'x');
  lines.push_back(longLine + "\xE9");
  const TJunkEntry e = Archive("bob@x.org", "Latin", lines);
  const std::string archived = ArchivedBytes(JunkFolder(Main.Paths) + e.FileName);

  std::vector<TNotReleased> notSent;
  EXPECT_EQ(ReleaseJunkMessages(Main, 1, "bob@x.org", &notSent), 1);
  EXPECT_TRUE(notSent.empty()) << notSent.at(0).Why;
  const std::vector<SinkMessage> got = sink.WaitForMessages(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(HasBodyParameter(got[0]));
  EXPECT_TRUE(AllSevenBit(got[0].Data));
  EXPECT_TRUE(LinesAtMost(got[0].Body(), 76));
  std::vector<std::string> header(lines.begin(), lines.begin() + 7);
  header[6] = "Content-Transfer-Encoding: quoted-printable";
  EXPECT_EQ(got[0].Data.substr(0, got[0].Data.find("\r\n\r\n") + 2), Joined(header));
  const std::string body = archived.substr(archived.find("\r\n\r\n") + 4);
  EXPECT_EQ(DecodeQuotedPrintable(got[0].Body()), body);
  // GMime reads it as the same Latin-1 text.
  TParsedMessage parsed;
  ASSERT_TRUE(ParseMessage(parsed, got[0].Data, false));
  EXPECT_NE(parsed.Body.find("Gr\xC3\xBC\xC3\x9F Gott, caf\xC3\xA9"), std::string::npos) << parsed.Body;
  EXPECT_FALSE(Archived(e));
}

// With AUTH: libcurl logs in, the 8BITMIME transaction follows on that connection.
TEST_F(Release, AnAuthenticatedServerGetsTheLatin1MessageUnchanged) {
  SmtpSink sink("alice:s3cret");
  UseSink(sink);
  const TJunkEntry e = Archive("bob@x.org", "Latin", kLatin1);
  std::vector<TNotReleased> notSent;
  EXPECT_EQ(ReleaseJunkMessages(Main, 1, "bob@x.org", &notSent), 0);  // no login: refused
  ASSERT_EQ(notSent.size(), 1u);
  EXPECT_TRUE(Archived(e));
  Main.Account(1).SMTPAuth = true;
  Main.Account(1).Password = "s3cret";
  EXPECT_EQ(ReleaseJunkMessages(Main, 1, "bob@x.org"), 1);
  const std::vector<SinkMessage> got = sink.WaitForMessages(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].AuthLogin, "alice");
  EXPECT_EQ(got[0].Data, Joined(kLatin1));
  EXPECT_TRUE(HasBodyParameter(got[0]));
  EXPECT_FALSE(Archived(e));
}

// 8-bit bytes in the header cannot be given a transfer encoding: to a 7-bit server
// nothing is sent, the archive stays, and the reason names what is in the way.
TEST_F(Release, ASevenBitServerAndAn8BitHeaderKeepTheArchive) {
  SmtpSink sink(SevenBitServer());
  UseSink(sink);
  const TJunkEntry e = Archive("bob@x.org", "Latin", kLatin1);
  std::vector<TNotReleased> notSent;
  EXPECT_EQ(ReleaseJunkMessages(Main, 1, "bob@x.org", &notSent), 0);
  ASSERT_EQ(notSent.size(), 1u);
  EXPECT_EQ(notSent[0].FileName, e.FileName);
  EXPECT_NE(notSent[0].Why.find("8BITMIME"), std::string::npos) << notSent[0].Why;
  EXPECT_NE(notSent[0].Why.find("header"), std::string::npos) << notSent[0].Why;
  EXPECT_TRUE(Archived(e));
  EXPECT_TRUE(sink.Messages().empty());
}

// A server that refuses the message at the end of DATA: both ways of sending (libcurl's
// for 7-bit mail, the 8BITMIME one) keep the archive, and the reply is the reason.
TEST_F(Release, ARefusedMessageKeepsItsArchive) {
  SmtpSink sink(Refusing("554 5.7.1 Not wanted here"));
  UseSink(sink);
  const TJunkEntry plain = Archive("bob@x.org", "Plain", {"From: bob@x.org", "Subject: Plain", "", "Hi"});
  const TJunkEntry latin = Archive("bob@x.org", "Latin", kLatin1);
  std::vector<TNotReleased> notSent;
  EXPECT_EQ(ReleaseJunkMessages(Main, 1, "bob@x.org", &notSent), 0);
  ASSERT_EQ(notSent.size(), 2u);
  for (const TNotReleased& n : notSent)
    EXPECT_NE(n.Why.find("554 5.7.1 Not wanted here"), std::string::npos) << n.FileName << ": " << n.Why;
  EXPECT_TRUE(Archived(plain));
  EXPECT_TRUE(Archived(latin));
  EXPECT_EQ(ReadFile(JunkFolder(Main.Paths) + latin.FileName), Joined(kLatin1) + ".\r\n");
}

TEST_F(Release, AnUnreachableServerKeepsTheArchive) {
  Main.Account(1).SMTPServer = "127.0.0.1";
  Main.Account(1).SMTPPort = 1;  // nothing listens there
  Main.Account(1).Login = "alice";
  const TJunkEntry plain = Archive("bob@x.org", "Plain", {"From: bob@x.org", "Subject: Plain", "", "Hi"});
  const TJunkEntry latin = Archive("bob@x.org", "Latin", kLatin1);
  std::vector<TNotReleased> notSent;
  EXPECT_EQ(ReleaseJunkMessages(Main, 1, "bob@x.org", &notSent), 0);
  ASSERT_EQ(notSent.size(), 2u);
  for (const TNotReleased& n : notSent) EXPECT_FALSE(n.Why.empty()) << n.FileName;
  EXPECT_TRUE(Archived(plain));
  EXPECT_TRUE(Archived(latin));

  Main.Account(1).SMTPServer = "";
  notSent.clear();
  EXPECT_EQ(ReleaseJunkMessages(Main, 1, "bob@x.org", &notSent), 0);
  ASSERT_EQ(notSent.size(), 2u);
  EXPECT_NE(notSent[0].Why.find("no outgoing mail server"), std::string::npos) << notSent[0].Why;
}

// "&Allow" itself: the copy that the server took loses its row and file, the refused one
// keeps them, and the warning says which one and why.
TEST_F(Release, AllowTellsWhichCopyStayedAndWhy) {
  SmtpSink sink(SevenBitServer());
  UseSink(sink);
  const TJunkEntry plain = Archive("bob@x.org", "Plain", {"From: bob@x.org", "Subject: Plain", "", "Hi"});
  const TJunkEntry latin = Archive("bob@x.org", "Latin", kLatin1);
  UI.YesNoAnswers = {true};
  UI.DialogAnswer = mrOk;
  EXPECT_TRUE(AllowCommand(Main, 1, {JunkKeysOf(Main.Account(1).JunkList).front()}));
  EXPECT_EQ(sink.WaitForMessages(1).size(), 1u);
  EXPECT_FALSE(Archived(plain));
  EXPECT_TRUE(Archived(latin));
  const std::vector<std::string> warnings = UI.With("ShowMessageDlg Allow List");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("could not be sent"), std::string::npos) << warnings[0];
  EXPECT_NE(
      warnings[0].find("\"Latin\" could not be sent to your mailbox: the server does not take 8-bit mail"),
      std::string::npos)
      << warnings[0];
  EXPECT_EQ(warnings[0].find("Plain"), std::string::npos) << warnings[0];
}

// ---- the 7-bit form alone ----

TEST(SevenBitForm, ASevenBitMessageStaysAsItIs) {
  const std::string text = "Subject: x\r\n\r\nbody\r\n.\r\n";
  EXPECT_EQ(SevenBitForm(text), text);
}

TEST(SevenBitForm, OnlyTheEightBitPartOfAMultipartIsEncoded) {
  const std::vector<std::string> head{"From: bob@x.org",     "Subject: Parts",
                                      "MIME-Version: 1.0",   "Content-Type: multipart/mixed;",
                                      " boundary=\"=_b 1\"", ""};
  const std::vector<std::string> preamble{"This is a multi-part message.", "--=_b 1"};
  const std::vector<std::string> plain{"Content-Type: text/plain; charset=us-ascii", "", "plain text",
                                       "--=_b 1"};
  const std::vector<std::string> latinHead{"Content-Type: text/plain; charset=iso-8859-1",
                                           "Content-Transfer-Encoding: 8BIT", "  (folded comment)", ""};
  const std::vector<std::string> latinBody{"caf\xE9 = caf\xE9 ", "=3D"};
  const std::vector<std::string> rest{"--=_b 1",
                                      "Content-Type: application/octet-stream",
                                      "Content-Transfer-Encoding: base64",
                                      "",
                                      "AAEC/w==",
                                      "--=_b 1--",
                                      "epilogue"};
  std::vector<std::string> all = head;
  for (const auto* part : {&preamble, &plain, &latinHead, &latinBody, &rest})
    all.insert(all.end(), part->begin(), part->end());
  std::string why;
  const std::string seven = SevenBitForm(Joined(all), &why);
  ASSERT_FALSE(seven.empty()) << why;
  EXPECT_TRUE(AllSevenBit(seven));

  std::vector<std::string> expected = head;
  expected.insert(expected.end(), preamble.begin(), preamble.end());
  expected.insert(expected.end(), plain.begin(), plain.end());
  expected.insert(expected.end(),
                  {"Content-Type: text/plain; charset=iso-8859-1",
                   "Content-Transfer-Encoding: quoted-printable", "", "caf=E9 =3D caf=E9=20", "=3D3D"});
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(seven, Joined(expected));
  EXPECT_EQ(DecodeQuotedPrintable("caf=E9 =3D caf=E9=20\r\n=3D3D\r\n"), Joined(latinBody));
}

TEST(SevenBitForm, AnEnclosedMessageHasItsBodyEncodedAndAPlainMessageGetsMimeVersion) {
  const std::string enclosed =
      Joined({"Content-Type: multipart/mixed; boundary=b", "", "--b", "Content-Type: message/rfc822", "",
              "Subject: inner", "", "\xE9t\xE9", "--b--"});
  EXPECT_EQ(SevenBitForm(enclosed),
            Joined({"Content-Type: multipart/mixed; boundary=b", "", "--b", "Content-Type: message/rfc822",
                    "", "Subject: inner", "Content-Transfer-Encoding: quoted-printable", "MIME-Version: 1.0",
                    "", "=E9t=E9", "--b--"}));
  EXPECT_EQ(
      SevenBitForm("Subject: old\r\n\r\n\xE9\r\n"),
      "Subject: old\r\nContent-Transfer-Encoding: quoted-printable\r\nMIME-Version: 1.0\r\n\r\n=E9\r\n");
}

TEST(SevenBitForm, EightBitWhereNoEncodingCanGoHasNoSevenBitForm) {
  std::string why;
  EXPECT_EQ(SevenBitForm("Subject: \xE9t\xE9\r\n\r\nbody\r\n", &why), "");
  EXPECT_NE(why.find("header"), std::string::npos) << why;
  EXPECT_EQ(SevenBitForm("Content-Transfer-Encoding: base64\r\n\r\n\xE9\r\n", &why), "");
  EXPECT_NE(why.find("base64"), std::string::npos) << why;
  EXPECT_EQ(SevenBitForm("Content-Type: multipart/mixed; boundary=b\r\n\r\n\xE9\r\n--b\r\n\r\nx\r\n--b--\r\n",
                         &why),
            "");
  EXPECT_NE(why.find("outside the parts"), std::string::npos) << why;
}

// ParseMessage and the texts composed from it, on small messages that show the faults.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "PreviewFixtures.h"
#include "commands/PreviewCommands.h"
#include "model/HtmlText.h"
#include "model/ParsedMessage.h"

using namespace previewfixtures;

namespace {

// Parses raw and composes its preview. A nonzero topLines tells ParseMessage the text is cut short
// and gives ComposePreview the line count. A failed parse is reported through EXPECT, but the
// composed data is still returned.
TPreviewData Preview(const std::string& raw, int topLines = 0) {
  TPreviewData d;
  d.RawText = raw;
  EXPECT_TRUE(ParseMessage(d.Message, raw, topLines > 0));
  ComposePreview(d, topLines);
  return d;
}

// Joins the listed part names with "|", e.g. "Body|Message.htm", so one comparison checks both the
// names and their order.
std::string Names(const TPreviewData& d) {
  std::string s;
  for (const TPreviewPart& p : d.Parts) s += (s.empty() ? "" : "|") + p.Name;
  return s;
}

// Runs body in a child process whose address space may grow by at most extra bytes, so
// work that runs away fails the test instead of exhausting the machine; the child's
// exit code (-1 when it was killed or aborted).
int InCappedChild(size_t extra, const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    unsigned long pages = 0;
    // The first field of /proc/self/statm is the program's size in pages. At 50000 pages of 4096
    // bytes and 512 MiB extra, the cap is 204800000 + 536870912 = 741670912 bytes.
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + extra;
    const rlimit limit{cap, cap};
    ::setrlimit(RLIMIT_AS, &limit);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A message without MIME headers is one text part: its body is shown as sent, no parts list is
// built, and the reply address is the bare address from From.
TEST(ParseMessage, SingleTextPartShowsItsTextOnceWithoutAPartsList) {
  const TPreviewData d = Preview(SingleText());
  EXPECT_EQ(d.Message.From, "Alice Example <alice@example.org>");
  EXPECT_EQ(d.Message.ReplyAddress, "alice@example.org");
  EXPECT_EQ(d.Message.Subject, "Lunch");
  EXPECT_EQ(d.Message.XMailer, "Handwritten 1.0");
  EXPECT_TRUE(d.Message.CC.empty());
  EXPECT_NE(d.Message.Date, 0);
  EXPECT_EQ(d.BodyText, "Shall we meet at noon?\nSee https://example.org/menu for the menu.\n");
  EXPECT_TRUE(d.Parts.empty());
}

// Reply-To wins over From for the reply address and is reduced to its bare address. The plain part
// is the shown text, and the two parts are listed as "Body" and "Message.htm".
TEST(ParseMessage, AlternativeShowsThePlainTextAndListsBothParts) {
  const TPreviewData d = Preview(Alternative());
  EXPECT_EQ(d.BodyText, "Plain version");
  EXPECT_EQ(Names(d), "Body|Message.htm");
  EXPECT_EQ(d.Parts[1].MediaType, "text/html");
  EXPECT_EQ(d.Message.CC, "carol@example.org");
  EXPECT_EQ(d.Message.ReplyAddress, "replies@example.org");
}

// Quoted-printable Latin-1 HTML comes out as UTF-8 text. Script and style contents and the remote
// image's address are dropped, and the image's alt text is shown as "[logo]".
TEST(ParseMessage, HtmlOnlyBecomesReadableTextWithRealLinkTargets) {
  const TPreviewData d = Preview(HtmlOnly());
  EXPECT_EQ(d.Message.Subject,
            "\xC3\x9C"
            "berraschung");
  EXPECT_NE(d.BodyText.find("Gr\xC3\xBC\xC3\x9F"
                            "e"),
            std::string::npos)
      << d.BodyText;
  // The shown text of a link never hides where it leads.
  EXPECT_NE(d.BodyText.find("https://bank.example.com <https://evil.example.net/login>"), std::string::npos)
      << d.BodyText;
  EXPECT_EQ(d.BodyText.find("alert"), std::string::npos);
  EXPECT_EQ(d.BodyText.find("color:red"), std::string::npos);
  EXPECT_EQ(d.BodyText.find("tracker"), std::string::npos);
  EXPECT_NE(d.BodyText.find("[logo]"), std::string::npos);
}

// Only leaves are listed, in the order they appear, and the attached message is one leaf rather
// than being opened. Control bytes are stripped from a listed name, while "../../.bashrc" is
// listed as sent; its plain content does not mark it executable.
TEST(ParseMessage, NestedMultipartListsEveryLeafInOrderWithSafeNames) {
  const TPreviewData d = Preview(Nested());
  EXPECT_EQ(d.Message.From, "J\xC3\xB6rg <joerg@example.org>");
  EXPECT_EQ(d.BodyText, "See the files.");
  ASSERT_EQ(d.Parts.size(), 8u) << Names(d);
  EXPECT_EQ(
      Names(d),
      "Body|Message.htm|Attachment|report.pdf|Message.eml|../../.bashrc|Rechnung \xC3\xA4.txt|ab[31m.txt");
  EXPECT_EQ(d.Parts[2].MediaType, "image/png");
  EXPECT_EQ(PartContent(d, d.Parts[3]), "%PDF-1.4\n");
  EXPECT_EQ(d.Parts[4].Icon, 7);
  EXPECT_NE(PartContent(d, d.Parts[4]).find("Subject: Inner"), std::string::npos);
  EXPECT_FALSE(d.Parts[5].Executable);
}

// The expected flags follow the list order. Three parts with harmless names are marked for their
// content, and "setup.exe" and "open-me.desktop" for their names. Only "Body" and "real.jpg" stay
// unmarked.
TEST(ParseMessage, ExecutablePartsAreMarkedByNameAndByContent) {
  const TPreviewData d = Preview(Executables());
  ASSERT_EQ(Names(d), "Body|photo.jpg|beach.jpg|readme.txt|setup.exe|open-me.desktop|real.jpg");
  const bool expected[] = {false, true, true, true, true, true, false};
  for (size_t i = 0; i < d.Parts.size(); ++i)
    EXPECT_EQ(d.Parts[i].Executable, expected[i]) << d.Parts[i].Name;
  EXPECT_EQ(d.Parts[4].Icon, 5);
}

// The data line has 15 characters. Three full groups of four give 9 bytes and the last three give
// 2 more, making the 11 bytes of "Hello world".
TEST(ParseMessage, Base64OfUnevenLengthIsDecodedAsFarAsItGoes) {
  const TPreviewData d = Preview(UnevenBase64());
  ASSERT_EQ(d.Parts.size(), 2u);
  EXPECT_EQ(PartContent(d, d.Parts[1]), "Hello world");
}

// With no charset named, the bytes 0xE9 and 0xE8 in both header and body are read as Latin-1 and
// come out as two-byte UTF-8.
TEST(ParseMessage, EightBitBodyWithoutCharsetIsShownAsLatinText) {
  const TPreviewData d = Preview(EightBitNoCharset());
  EXPECT_EQ(d.BodyText, "Caf\xC3\xA9 cr\xC3\xA8me\n");
  EXPECT_EQ(d.Message.Subject, "Caf\xC3\xA9");
}

// Although 20 lines are asked for, the text ends after the first body line. The header is still
// decoded, but the body is shown line for line with LF ends, and no parts are split out.
TEST(ParseMessage, TopLinesShowsTheHeaderParsedAndTheBodyLinesAsReceived) {
  // What TOP 1 gives of a multipart message: cut off after the first body line.
  const std::string raw = Crlf(
      "From: a@example.org\nSubject: =?UTF-8?Q?Caf=C3=A9?=\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\n");
  const TPreviewData d = Preview(raw, 20);
  EXPECT_EQ(d.Message.Subject, "Caf\xC3\xA9");
  EXPECT_EQ(d.BodyText, "--b\n");
  EXPECT_TRUE(d.Parts.empty());
}

TEST(ParseMessage, AStopEndsTheParseWithWhatWasReadSoFar) {
  TParsedMessage m;
  int calls = 0;
  // The stop callback returns true on its first two calls and false on the third. The parse still
  // succeeds, marks itself Stopped, and keeps the three parts and the header read by then.
  ASSERT_TRUE(ParseMessage(m, Nested(), false, [&](int64_t) { return ++calls < 3; }));
  EXPECT_TRUE(m.Stopped);
  EXPECT_EQ(m.Parts.size(), 3u);
  EXPECT_EQ(m.Subject, "Files");
}

// A message whose only part is an attachment shows a one-line note in place of a body and lists
// that part alone, without a "Body" entry.
TEST(ParseMessage, MessageThatIsOneAttachmentIsNotedAndListed) {
  const TPreviewData d =
      Preview(Crlf("From: a@example.org\nSubject: Scan\nContent-Type: application/pdf\n"
                   "Content-Disposition: attachment; filename=\"scan.pdf\"\nContent-Transfer-Encoding: "
                   "base64\n\nJVBERi0xLjQK\n"));
  EXPECT_EQ(d.BodyText, "Attachment: [scan.pdf]");
  EXPECT_EQ(Names(d), "scan.pdf");
}

// Each header is first parsed in a child capped at 512 MiB above its current size, then parsed
// again here for the shown value. Quotes are dropped where a value needs none, and kept with
// escapes where it does. Numbered "name*0" and "name*1" sections are joined, and a percent-encoded
// name is decoded and quoted.
TEST(ParseMessage, ContentTypeIsOneLineWithItsParametersDecoded) {
  struct TCase {
    std::string Header;  // the part's Content-Type value as sent
    std::string Shown;   // the part's ContentType
  };
  const std::vector<TCase> cases = {
      // A name that leaves no room on a folded line for a section of the 8-bit value:
      // encoding it again never ended and grew without bound.
      {"application/pdf; " + std::string(70, 'c') + "=\x99\x99\x99",
       "application/pdf; " + std::string(70, 'c') + "=\"\xE2\x84\xA2\xE2\x84\xA2\xE2\x84\xA2\""},
      {"application/pdf; name=report.pdf", "application/pdf; name=report.pdf"},
      {"text/plain; charset=\"utf-8\"; name=\"a \\\"b\\\".txt\"",
       "text/plain; charset=utf-8; name=\"a \\\"b\\\".txt\""},
      {"application/octet-stream; name*0=\"long\"; name*1=\"er.bin\"",
       "application/octet-stream; name=longer.bin"},
      {"application/pdf; name*=utf-8''%C3%A4.pdf", "application/pdf; name=\"\xC3\xA4.pdf\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Header);
    const std::string raw =
        Crlf("From: a@example.org\nSubject: x\nMIME-Version: 1.0\nContent-Type: " + c.Header +
             "\n\nJVBERi0xLjQK\n");
    // size_t{512} << 20 is 536870912 bytes. The child must exit with 0, which it does only when
    // ParseMessage returns true within the cap.
    ASSERT_EQ(InCappedChild(size_t{512} << 20,
                            [&] {
                              TParsedMessage m;
                              return ParseMessage(m, raw, false);
                            }),
              0);
    const TPreviewData d = Preview(raw);
    ASSERT_EQ(d.Message.Parts.size(), 1u);
    EXPECT_EQ(d.Message.Parts[0].ContentType, c.Shown);
  }
}

// Runs of blank space collapse to one space outside <pre> and stay as written inside it. List
// items begin with "* ".
TEST(HtmlToText, KeepsPreformattedTextAndDropsBlankRuns) {
  EXPECT_EQ(HtmlToText("<div>a\n   b</div><pre>x\n  y</pre><ul><li>one</li><li>two</li></ul>"),
            "a b\n\nx\n  y\n\n* one\n* two\n");
}

// ReplySubject leaves a subject that already starts with Re, in any case or with a "[2]" count,
// and prefixes any other. ProposedSaveName keeps only "March" of "Re: Invoice: March" and turns
// each of "/<>." into a space, so ">." gives two. It falls back to "Message" when nothing usable
// is left.
TEST(PreviewTexts, ReplySubjectQuoteAndSaveName) {
  EXPECT_EQ(ReplySubject("RE[2]: x"), "RE[2]: x");
  EXPECT_EQ(ReplySubject("re: x"), "re: x");
  EXPECT_EQ(ReplySubject("Fwd: x"), "Re: Fwd: x");
  EXPECT_EQ(QuoteText("a\nb"), "\r\n> a\r\n> b");
  EXPECT_EQ(ProposedSaveName("Re: Invoice: March"), "March");
  EXPECT_EQ(ProposedSaveName("a/b<c>.d"), "a b c  d");
  EXPECT_EQ(ProposedSaveName("Re: ../"), "Message");
}

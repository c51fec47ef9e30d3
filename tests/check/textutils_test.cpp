#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TestPaths.h"
#include "base/TextUtils.h"
#include "platform/Desktop.h"
#include "platform/DesktopFiles.h"
#include "present/TextUtilsFit.h"
#include "state/UserInterface.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

using testsupport::TScopedEnv;

namespace {

// ---- pure text functions -----------------------------------------------------

// The one trimming helper: blanks by default, or the characters a caller names.
TEST(TextUtils, TrimBlanksTrimsOnlyTheGivenCharacters) {
  struct Case {
    std::string text;
    std::string_view chars;
    std::string trimmed;
  };
  const std::vector<Case> cases = {
      {"  a b  ", " ", "a b"},
      {"\ta\t", " ", "\ta\t"},  // blanks only: a tab stays
      {" \ta\t ", " \t", "a"},
      {"a\r\n", " \t", "a\r\n"},  // blanks and tabs: a line end stays
      {"\r\n\v\f a \t", kWhiteSpace, "a"},
      {"\xC2\xA0"
       "a",
       kWhiteSpace,
       "\xC2\xA0"
       "a"},  // a UTF-8 no-break space is not white space
      {"   ", " ", ""},
      {"", kWhiteSpace, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimBlanks(c.text, c.chars), c.trimmed) << c.text;
  EXPECT_EQ(TrimBlanks("  x  "), "x");
}

// The one case-insensitive comparison folds a to z only and orders the other
// bytes by their unsigned value, as the list and the address lists sort.
TEST(TextUtils, CompareIgnoreCaseFoldsOnlyAsciiLetters) {
  EXPECT_EQ(CompareIgnoreCase("Mail@Example.ORG", "mail@example.org"), 0);
  EXPECT_LT(CompareIgnoreCase("apple", "Banana"), 0);
  EXPECT_LT(CompareIgnoreCase("ab", "abc"), 0);
  EXPECT_GT(CompareIgnoreCase("_", "a"), 0);  // letters fold to upper case, before "_"
  EXPECT_GT(CompareIgnoreCase("\xC3\xA9", "z"), 0);
  EXPECT_NE(CompareIgnoreCase("\xC3\xA9", "\xC3\x89"), 0);  // é and É differ: no UTF-8 folding
  EXPECT_TRUE(SameText("STLS", "stls"));
  EXPECT_FALSE(SameText("stls", "stls "));
  EXPECT_TRUE(ContainsIgnoreCase("Multipart/Mixed; boundary=x", "multipart/mixed"));
  EXPECT_FALSE(ContainsIgnoreCase("text/plain", "multipart"));
  EXPECT_EQ(FoldAscii("a-Z\xC3\xA9"), "A-Z\xC3\xA9");
}

TEST(TextUtils, TextBefore) {
  struct Case {
    std::string text, sep, before;
  };
  const std::vector<Case> cases = {
      {"one two three", " ", "one"},
      {"no-separator", " ", "no-separator"},
      {"a=>b=>c", "=>", "a"},
      {"", " ", ""},
      {"x", "", "x"},  // an empty separator never occurs
      {" lead", " ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TextBefore(c.text, c.sep), c.before) << c.text;
}

TEST(TextUtils, WildcardMatch) {
  struct Case {
    std::string text, mask;
    bool match;
  };
  const std::vector<Case> cases = {
      {"", "*", true},
      {"", "**", true},
      {"", "", true},
      {"", "?", false},
      {"abc", "A*", true},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {"abc", "a?c", true},
      {"abc", "a??c", false},
      {"joe@SPAM.example", "*@spam.EXAMPLE", true},
      {"joe@spam.example.org", "*@spam.example", false},
      {"news@shop.example.com", "*@*.example.com", true},
      {"a*b", "a*b", true},
      {"axxbyyb", "a*b", true},  // the star must reach past the first b
      {"axxbyyc", "a*b", false},
      {"mississippi", "*sip*", true},
      {"mississippi", "m*iss*ppi", true},
      {"\xC3\x84"
       "BC",
       "\xC3\xA4"
       "bc",
       false},                             // only a to z ignore case
      {"\xC3\xA9t\xC3\xA9", "?t?", true},  // "?" is one character, not one byte
      {"\xC3\xA9t\xC3\xA9", "*t\xC3\xA9", true},
      // Bytes outside a valid UTF-8 sequence are one character each.
      {"a\xB0\xB0", "*\xB0", true},
      {"a\xB0\xB0", "a??", true},
      {"a\xB0\xB0", "a?", false},
      {"x@h\xB5.de", "*@*\xB5.de", true},
      {"\xC3\xA9", "\xC3*", false},  // a lead byte alone never matches half a character
      {"\xC3\xA9", "*\xA9", false},
      {"\xC3", "?", true},            // a cut sequence is one character
      {"\xE0\x80\x80", "???", true},  // overlong: three characters
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.text, c.mask), c.match) << c.text << " ~ " << c.mask;

  // Many stars against a long text that almost matches: must answer, not stall.
  EXPECT_FALSE(WildcardMatch(std::string(20000, 'a'), "*a*a*a*a*a*a*a*a*b"));
  EXPECT_TRUE(WildcardMatch(std::string(20000, 'a') + "b", "*a*a*a*a*a*a*a*a*b"));
}

TEST(TextUtils, EscapeControlsShowsControlCharactersAsHex) {
  EXPECT_EQ(EscapeControls("fine text, \xC3\xA9"), "fine text, \xC3\xA9");
  EXPECT_EQ(EscapeControls("\x1b]0;owned\x07\x1b[2J"), "\\x1b]0;owned\\x07\\x1b[2J");
  EXPECT_EQ(EscapeControls("a\r\nb\tc\x7f"), "a\\x0d\\x0ab\\x09c\\x7f");
  EXPECT_EQ(EscapeControls("\xC2\x9B"
                           "31m"),
            "\\x9b31m");                              // C1 CSI written as UTF-8
  EXPECT_EQ(EscapeControls("\xC2\xA0"), "\xC2\xA0");  // no-break space stays
}

TEST(TextUtils, ExtractTagText) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"<email>spam@example.com</email>", "spam@example.com"},
      {"  <email>a@b</email><x>", "a@b"},
      {"<email>no closing tag", ""},
      {"<empty></empty>", ""},
      {"text before<b", "text before"},  // no ">" at all: nothing is removed
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtractTagText(c.in), c.out) << c.in;
}

TEST(TextUtils, SplitCommandLine) {
  TempDir tmp;
  const std::string spaced = tmp.File("My Mail Client");
  WriteFile(spaced, "");
  struct Case {
    std::string line, program, parameters;
  };
  const std::vector<Case> cases = {
      {"\"C:\\Program Files\\Mail\\mail.exe\" /compose /x", "C:\\Program Files\\Mail\\mail.exe",
       "/compose /x"},
      {"C:\\Mail\\MAIL.EXE   -a  ", "C:\\Mail\\MAIL.EXE", "-a"},
      {"notepad.exe", "notepad.exe", ""},
      {"thunderbird", "thunderbird", ""},
      {"thunderbird -compose \"to=a@b\"", "thunderbird", "-compose \"to=a@b\""},
      {"\"/opt/My App/run\" --now", "/opt/My App/run", "--now"},
      {spaced, spaced, ""},
  };
  for (const Case& c : cases) {
    const TCommandLine split = SplitCommandLine(c.line);
    EXPECT_EQ(split.Program, c.program) << c.line;
    EXPECT_EQ(split.Parameters, c.parameters) << c.line;
  }
}

TEST(TextUtils, SplitArguments) {
  struct Case {
    std::string in;
    std::vector<std::string> out;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"  -a   -b ", {"-a", "-b"}},
      {"\"two words\" x", {"two words", "x"}},
      {"to=\"a b\"", {"to=a b"}},
      {"\"\"", {""}},
      {"; rm -rf $(id) | x", {";", "rm", "-rf", "$(id)", "|", "x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitArguments(c.in), c.out) << c.in;
}

// ---- display fitting and colours -------------------------------------------

// A fixed-width stand-in for font metrics: 7 pixels a character, blanks 3.
int Measure(const std::string& text) {
  int width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    width += text[i] == ' ' ? 3 : 7;
  }
  return width;
}

TEST(TextUtilsFit, PadTruncateAndFit) {
  const std::string subject = "A rather long subject line that will not fit in the column";
  const std::string fitted = FitToWidth(subject, 170, Measure);
  EXPECT_LE(Measure(fitted), 170);
  EXPECT_EQ(subject.rfind(fitted, 0), 0u);                        // cut from the end only
  EXPECT_GT(Measure(subject.substr(0, fitted.size() + 1)), 170);  // no more than needed

  EXPECT_EQ(PadToWidth("ab", 20, Measure), "ab  ");  // 14 + 3 + 3
  EXPECT_EQ(FitToWidth("ab", 20, Measure), "ab  ");
  EXPECT_EQ(FitToWidth("abc", 21, Measure), "abc");  // exactly wide enough
  EXPECT_EQ(TruncateToWidth("abc", 0, Measure), "");
  // A multi-byte character goes as a whole.
  EXPECT_EQ(TruncateToWidth("ab\xC3\xA9", 14, Measure), "ab");
  // A font whose blank has no width must not hang the padding.
  EXPECT_EQ(PadToWidth("ab", 100, [](const std::string&) { return 10; }), "ab ");
}

TEST(TextUtilsFit, TintBitmapKeepsBackground) {
  const uint32_t bg = 0xFF00FF00;                  // lime background, bottom-left
  std::vector<uint32_t> pixels = {0xFFFF0000, bg,  //
                                  bg, 0x80400000};
  TintBitmap(pixels, 2, 2, MakeColor(255, 128, 0));  // orange
  EXPECT_EQ(pixels[1], bg);
  EXPECT_EQ(pixels[2], bg);
  EXPECT_EQ(pixels[0], 0xFFFF9414u);  // level 255: 255+20 capped, 128+20, 0+20
  EXPECT_EQ(pixels[3], 0x80543414u);  // level 64: 64+20, 32+20, 20; alpha kept
}

// ---- temporary files ----------------------------------------------------------

TEST(DesktopFiles, TempDirectoryFollowsTMPDIR) {
  TempDir tmp;
  TScopedEnv env("TMPDIR", tmp.Path());
  EXPECT_EQ(GetTempDirectory(), tmp.Path());
}

// ---- starting programs and desktop hand-over --------------------------------

// A folder of stand-in desktop tools on PATH; each writes its working folder and
// its arguments, one a line, to <name>.out in the folder.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(Bin());
    for (const char* tool : {"xdg-open", "xdg-email"}) AddTool(tool);
  }
  std::string Bin() const { return FTmp.File("bin"); }
  std::string Out(const std::string& tool) const { return FTmp.File(tool + ".out"); }
  void AddTool(const std::string& name) {
    const std::string path = Bin() + "/" + name;
    WriteFile(path, "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" + Out(name) +
                        ".tmp'\nmv '" + Out(name) + ".tmp' '" + Out(name) + "'\n");
    fs::permissions(path, fs::perms::owner_all);
  }
  // The lines the tool wrote (working folder first), waiting for it to finish.
  std::vector<std::string> Recorded(const std::string& tool) {
    for (int i = 0; i < 1000 && !fs::exists(Out(tool)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> lines;
    std::string text = ReadFile(Out(tool)), line;
    for (char c : text) {
      if (c == '\n')
        lines.push_back(line), line.clear();
      else
        line += c;
    }
    fs::remove(Out(tool));
    return lines;
  }

  TempDir FTmp;
  TScopedEnv FPath{"PATH", FTmp.File("bin") + ":/usr/bin:/bin"};
};

TEST_F(DesktopTest, ProgramsGetTheirArgumentsLiterallyAndTheirFolder) {
  AddTool("recorder");
  fs::create_directory(FTmp.File("work dir"));
  const std::string workDir = FTmp.File("work dir");
  EXPECT_EQ(RunProgram(Bin() + "/recorder", "one \"two words\" ;touch $(id) `x`", workDir),
            TRunResult::Started);
  EXPECT_EQ(Recorded("recorder"),
            (std::vector<std::string>{workDir, "one", "two words", ";touch", "$(id)", "`x`"}));

  // Found on PATH, arguments already split.
  EXPECT_EQ(RunProgramArgs("recorder", {"Subject: \"quoted\" & more", ""}), TRunResult::Started);
  const auto lines = Recorded("recorder");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Subject: \"quoted\" & more");
  EXPECT_EQ(lines[2], "");
}

TEST_F(DesktopTest, DocumentsAndLinksGoToTheDesktopHandler) {
  EXPECT_EQ(RunProgram("https://example.org/a?b=1&c=2", ""), TRunResult::Started);
  EXPECT_EQ(Recorded("xdg-open").at(1), "https://example.org/a?b=1&c=2");

  WriteFile(FTmp.File("-notes.txt"), "text");
  EXPECT_EQ(RunProgram("-notes.txt", "", FTmp.Path()), TRunResult::Started);
  EXPECT_EQ(Recorded("xdg-open").at(1), FTmp.File("-notes.txt"));  // absolute, never an option

  EXPECT_EQ(RunProgram(FTmp.File("missing.txt"), ""), TRunResult::FileNotFound);
  EXPECT_EQ(RunProgram("no-such-program-anywhere", "x"), TRunResult::FileNotFound);
  EXPECT_EQ(RunProgram("", ""), TRunResult::FileNotFound);
}

// Lines a tool recorded, without the working folder.
std::vector<std::string> Args(std::vector<std::string> lines) {
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

TEST_F(DesktopTest, ComposeAndSendFilesUseTheMailTool) {
  // The address goes after --to, so the tool encodes it: a mailto: link posing as
  // an address cannot add fields such as attachments.
  EXPECT_TRUE(ComposeMail("mailto:me@example.org?attach=/etc/passwd", "Hello there", "Line 1\nLine 2"));
  EXPECT_EQ(Args(Recorded("xdg-email")),
            (std::vector<std::string>{"--utf8", "--subject", "Hello there", "--body", "Line 1", "Line 2",
                                      "--to", "mailto:me@example.org?attach=/etc/passwd"}));
  EXPECT_TRUE(ComposeMail("you@example.org", "", ""));
  EXPECT_EQ(Args(Recorded("xdg-email")), (std::vector<std::string>{"--utf8", "--to", "you@example.org"}));

  WriteFile(FTmp.File("a b.txt"), "a");
  WriteFile(FTmp.File("c.pdf"), "c");
  EXPECT_TRUE(SendFilesByMail({FTmp.File("a b.txt"), FTmp.File("c.pdf")}));
  EXPECT_EQ(Args(Recorded("xdg-email")), (std::vector<std::string>{"--utf8", "--attach", FTmp.File("a b.txt"),
                                                                   "--attach", FTmp.File("c.pdf")}));
}

TEST_F(DesktopTest, WithoutDesktopToolsNothingHappensAndCallersAreTold) {
  TScopedEnv bare("PATH", FTmp.File("empty"));
  EXPECT_FALSE(ComposeMail("you@example.org", "s", "b"));
  EXPECT_FALSE(SendFilesByMail({FTmp.File("x")}));
  EXPECT_EQ(RunProgram("https://example.org", ""), TRunResult::NoAssociation);
  EXPECT_FALSE(fs::exists(Out("xdg-email")));
}

TEST_F(DesktopTest, HelpPagesOpenInTheBrowser) {
  const std::string help = testsupport::SourceDir() + "/help";
  struct Case {
    std::string location, topic, page, section;  // the page opens at section (a URL then)
  };
  const std::vector<Case> cases = {
      {help, "::/rules.htm", "rules.html", ""},
      {help + "/", "accounts.html", "accounts.html", ""},
      {help, "", "contents.html", ""},
      {help, "::/nothing-like-this.htm", "contents.html", ""},
      {help, "../../../etc/passwd", "contents.html", ""},
      {testsupport::SourceDir() + "/Tarnwell 1.0.chm", "mail.htm#delete", "mail.html", "delete"},
      {help, "options.html#hotkeys", "options.html", "hotkeys"},
      {help, "options.html#a\"b;rm", "options.html", ""},  // not a section name: dropped
      {help, "nothing.html#hotkeys", "contents.html", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenHelpPage(c.location, c.topic), THelpResult::Opened) << c.topic;
    const auto args = Args(Recorded("xdg-open"));
    ASSERT_EQ(args.size(), 1u);
    std::string opened = args[0];
    if (!c.section.empty()) {
      const std::string tail = "#" + c.section;
      ASSERT_EQ(opened.rfind("file:///", 0), 0u) << opened;
      ASSERT_GT(opened.size(), tail.size());
      EXPECT_EQ(opened.substr(opened.size() - tail.size()), tail) << opened;
      opened = opened.substr(7, opened.size() - 7 - tail.size());
    }
    EXPECT_EQ(fs::canonical(opened), fs::canonical(help + "/" + c.page)) << c.topic;
  }
  // Every page the program links to is shipped.
  for (const char* page : {"contents", "mail", "accounts", "options", "rules", "contact"})
    EXPECT_TRUE(fs::exists(help + "/" + page + ".html")) << page;

  EXPECT_EQ(OpenHelpPage(FTmp.File("nohelp"), "rules.htm"), THelpResult::NotInstalled);
}

TEST(Desktop, DefaultRouteFromRouteTables) {
  const std::string v4Head =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  const std::string v4Default = v4Head + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
  const std::string v4Local = v4Head + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
  const std::string v4Down = v4Head + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
  const std::string zero32(32, '0');
  const std::string v6Default = zero32 + " 00 " + zero32 +
                                " 00 fd000000000000000000000000000001 00000400 "
                                "00000002 00000000 00000003     eth0\n";
  const std::string v6Unreachable =
      zero32 + " 00 " + zero32 + " 00 " + zero32 + " ffffffff 00000001 00000000 00200200       lo\n";
  const std::string v6Link = "fe800000000000000000000000000000 40 " + zero32 + " 00 " + zero32 +
                             " 00000100 00000002 00000000 00000001     eth0\n";
  struct Case {
    std::string v4, v6;
    bool online;
  };
  const std::vector<Case> cases = {
      {v4Default, "", true},
      {v4Local, v6Link + v6Unreachable, false},
      {v4Head, v6Default, true},
      {v4Down, "", false},
      {"", "", false},
      {"garbage\nmore garbage with many fields a b c d e f g h i\n", "x y\n", false},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(HasDefaultRoute(cases[i].v4, cases[i].v6), cases[i].online) << i;
}

}  // namespace

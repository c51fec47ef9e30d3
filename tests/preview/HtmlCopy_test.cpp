// An HTML part opened from the preview goes to the browser as a copy that loads nothing
// from the net: no web bug learns that the mail was read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestPaths.h"
#include "commands/PreviewCommands.h"
#include "model/HtmlText.h"
#include "platform/PrivateTempFolder.h"

namespace {
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
}  // namespace

// Every case must leave no trace of the tracking host, must carry a Content-Security-Policy, and
// must keep its Kept text. Remote references go but the markup around them stays. The style sheet
// keeps its rule with an empty "url()", a link keeps its href while its ping goes, and data: and
// cid: images remain. The Windows-1252 case shows a lone 0xFC byte coming out as its two-byte
// UTF-8 form.
TEST(HtmlCopy, RemoteContentIsRemovedAndTheTextAndLinksStay) {
  const struct {
    const char* What;
    const char* Html;
    const char* Kept;  // must still be there (empty: nothing to check)
  } cases[] = {
      {"web bug", "<p>Hello</p><img src=\"http://track.example/b.gif?u=7\" width=1>", "Hello"},
      {"protocol-relative", "<img src=\"//track.example/b.gif\">text", "text"},
      {"srcset", "<img srcset=\"https://track.example/a.png 2x\" alt=\"logo\">", "logo"},
      {"background", "<body background=\"HTTPS://track.example/bg.png\">Body</body>", "Body"},
      {"style attribute", "<div style=\"color:red;background:url( 'http://track.example/s.png' )\">S</div>",
       "color:red"},
      {"style sheet",
       "<style>@import url(http://track.example/a.css); p{background:url(http://track.example/p)}</style>x",
       "p{background:url()}"},
      {"linked style sheet", "<link rel=stylesheet href=\"http://track.example/a.css\"><p>L</p>", "L"},
      {"script", "<script>new Image().src='http://track.example/js'</script><p>J</p>", "J"},
      {"event handler", "<body onload=\"fetch('http://track.example/o')\">O</body>", "O"},
      {"frame", "<iframe src=\"http://track.example/f\"></iframe>F", "F"},
      {"object", "<object data=\"http://track.example/o.swf\"></object>E", "E"},
      {"meta refresh", "<meta http-equiv=refresh content=\"0;url=http://track.example/r\">R", "R"},
      {"video poster", "<video poster=\"http://track.example/v.jpg\"></video>V", "V"},
      {"svg image", "<svg><image href=\"http://track.example/s.svg\"/></svg>G", "G"},
      {"a link stays", "<a href=\"https://shop.example/offer\" ping=\"http://track.example/p\">Offer</a>",
       "href=\"https://shop.example/offer\""},
      {"inline image stays", "<img src=\"data:image/gif;base64,R0lGOD==\" alt=i><img src=\"cid:part1\">",
       "src=\"cid:part1\""},
      {"Windows-1252 text", "<p>B\xFCro</p><img src=\"http://track.example/w\">", "B\xC3\xBCro"},
  };
  for (const auto& c : cases) {
    const std::string out = HtmlWithoutRemoteContent(c.Html);
    EXPECT_FALSE(Has(out, "track.example")) << c.What << ": " << out;
    EXPECT_TRUE(Has(out, "Content-Security-Policy")) << c.What;
    // The policy must come before "<body". When the output has no "<body", the bound is the output
    // size, so the policy only has to be present.
    EXPECT_LT(out.find("Content-Security-Policy"),
              out.find("<body") == std::string::npos ? out.size() : out.find("<body"))
        << c.What;
    EXPECT_TRUE(Has(out, c.Kept)) << c.What << ": " << out;
  }
}

// Every part holds the same HTML with a web bug, and each case writes part 0 under a different
// name and type. A name ending in ".htm" or ".HTML" is cleaned even under
// application/octet-stream, and so is the nameless part typed text/html. "notes.txt" typed
// text/plain is written as it came, and the text "Hi" survives either way.
TEST(HtmlCopy, AnHtmlPartIsOpenedFromACleanCopyAndOtherPartsAsTheyAre) {
  testsupport::TempDir tmp;
  setenv("TMPDIR", tmp.Path().c_str(), 1);
  TPreviewData data;
  data.Message.Parts.resize(3);
  const std::string bug = "<html><body>Hi<img src=\"http://track.example/bug.gif\"></body></html>";
  for (TMessagePart& p : data.Message.Parts) {
    p.Attachment = true;
    p.Data = bug;
  }
  const struct {
    const char* Name;
    const char* MediaType;
    bool Cleaned;
  } cases[] = {
      {"page.htm", "application/octet-stream", true},
      {"Page.HTML", "application/octet-stream", true},
      {"message", "text/html", true},
      {"notes.txt", "text/plain", false},
  };
  TPrivateTempFolder folder;
  for (const auto& c : cases) {
    TPreviewPart part;
    part.Index = 0;
    part.Name = c.Name;
    part.MediaType = c.MediaType;
    std::string error;
    const std::string path = WritePartTo(data, part, folder, error);
    ASSERT_FALSE(path.empty()) << error;
    const std::string written = testsupport::ReadFile(path);
    EXPECT_EQ(Has(written, "track.example"), !c.Cleaned) << c.Name;
    EXPECT_TRUE(Has(written, "Hi")) << c.Name;
    // Saving keeps the part as it came.
    EXPECT_EQ(PartContent(data, part), bug);
  }
  // Remove clears the written copies here, instead of waiting for the folder to go out of scope at
  // the end of the test.
  folder.Remove();
  unsetenv("TMPDIR");
}

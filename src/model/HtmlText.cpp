#include "model/HtmlText.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cstring>
#include <string_view>

namespace {

bool IsName(const xmlNode* node, const char* name) {
  return node->name && xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

bool IsOneOf(const xmlNode* node, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (IsName(node, n)) return true;
  return false;
}

std::string Attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return {};
  std::string result(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return result;
}

// Collects text with HTML's white-space rules: runs of blanks become one blank,
// block elements start new lines, at most one empty line in a row.
class TTextBuilder {
 public:
  void Text(std::string_view text) {
    for (char c : text) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        FPendingBlank = true;
      } else {
        if (FPendingBlank && !FOut.empty() && FOut.back() != '\n') FOut += ' ';
        FPendingBlank = false;
        FOut += c;
      }
    }
  }
  // Preformatted text keeps its blanks and line ends.
  void Raw(std::string_view text) {
    for (char c : text)
      if (c != '\r') FOut += c;
    FPendingBlank = false;
  }
  void LineBreak() {
    FOut += '\n';
    FPendingBlank = false;
  }
  // Ends the current line unless it is already ended; with blank, leaves one empty line.
  void Block(bool blank) {
    FPendingBlank = false;
    if (FOut.empty()) return;
    if (FOut.back() != '\n') FOut += '\n';
    if (blank && (FOut.size() < 2 || FOut[FOut.size() - 2] != '\n')) FOut += '\n';
  }
  std::string Result() {
    while (!FOut.empty() && (FOut.back() == '\n' || FOut.back() == ' ')) FOut.pop_back();
    size_t start = 0;
    while (start < FOut.size() && FOut[start] == '\n') ++start;
    return FOut.substr(start) + (FOut.empty() ? "" : "\n");
  }
  size_t Size() const { return FOut.size(); }
  std::string Since(size_t pos) const { return FOut.substr(pos); }

 private:
  std::string FOut;
  bool FPendingBlank = false;
};

void Walk(const xmlNode* node, TTextBuilder& out, bool pre);

void WalkChildren(const xmlNode* node, TTextBuilder& out, bool pre) {
  for (const xmlNode* child = node->children; child; child = child->next) Walk(child, out, pre);
}

// Links worth showing with their target; anchors inside the document are not.
bool ShowTarget(const std::string& href) {
  if (href.empty() || href[0] == '#') return false;
  return href.find(':') != std::string::npos;
}

void Walk(const xmlNode* node, TTextBuilder& out, bool pre) {
  if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
    const char* text = reinterpret_cast<const char*>(node->content);
    if (!text) return;
    if (pre)
      out.Raw(text);
    else
      out.Text(text);
    return;
  }
  if (node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_NODE &&
      node->type != XML_HTML_DOCUMENT_NODE) {
    return;
  }
  if (node->type == XML_ELEMENT_NODE) {
    if (IsOneOf(node,
                {"script", "style", "head", "title", "noscript", "template", "object", "embed", "iframe"}))
      return;
    if (IsName(node, "br")) {
      out.LineBreak();
      return;
    }
    if (IsName(node, "hr")) {
      out.Block(false);
      out.Text("----------------------------------------");
      out.Block(false);
      return;
    }
    if (IsName(node, "img")) {
      const std::string alt = Attribute(node, "alt");
      if (!alt.empty()) out.Text(" [" + alt + "] ");
      return;
    }
    const bool paragraph =
        IsOneOf(node, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "pre", "table", "ul", "ol"});
    const bool block =
        paragraph || IsOneOf(node, {"div", "tr", "li", "dt", "dd", "section", "article", "header", "footer",
                                    "address", "center", "form", "fieldset", "body"});
    if (block) out.Block(paragraph);
    if (IsName(node, "li")) out.Text("* ");
    if (IsOneOf(node, {"td", "th"})) out.Text(" ");
    if (IsName(node, "a")) {
      const std::string href = Attribute(node, "href");
      const size_t start = out.Size();
      WalkChildren(node, out, pre);
      if (ShowTarget(href)) {
        const std::string shown = out.Since(start);
        // A link whose text is already its target needs it only once.
        if (shown.find(href) == std::string::npos) out.Text(" <" + href + ">");
      }
      return;
    }
    WalkChildren(node, out, pre || IsName(node, "pre"));
    if (block) out.Block(paragraph);
    return;
  }
  WalkChildren(node, out, pre);
}

}  // namespace

std::string HtmlToText(const std::string& html) {
  if (html.empty() || html.size() > 0x7fffffff) return {};
  int options =
      HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_COMPACT;
#ifdef HTML_PARSE_IGNORE_ENC
  options |= HTML_PARSE_IGNORE_ENC;  // the text is already UTF-8, whatever a meta tag says
#endif
  htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", options);
  if (!doc) return {};
  TTextBuilder out;
  Walk(reinterpret_cast<const xmlNode*>(doc), out, false);
  xmlFreeDoc(doc);
  return out.Result();
}

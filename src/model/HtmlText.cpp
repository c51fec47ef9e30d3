/*
 * Provides two functions built on libxml2's HTML parser. HtmlToText parses the text and Walk feeds
 * the visible text to a TTextBuilder, which applies HTML white-space rules and turns block
 * elements into line ends. HtmlWithoutRemoteContent has StripRemote drop elements and attributes
 * that fetch from elsewhere and empty remote references in style text. It then writes the tree
 * back as UTF-8 HTML, led by a charset tag and a Content-Security-Policy tag. Each parsed document
 * is freed before its function returns.
 */
#include "model/HtmlText.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include "base/TextUtils.h"

#include <algorithm>
#include <cctype>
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
  // A blank is only noted and is written before the next visible character, never at the start of
  // the text or a line, so "  a \n b " gives "a b".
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
    // Example: with "x\n" already out, Block(true) adds one more "\n"; with "x\n\n" it adds none,
    // keeping empty lines to one in a row.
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
  // Only targets holding a ":" are shown, so relative paths and "#part" anchors are left out.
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
    // These elements give no readable text, so their whole subtree is skipped.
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
    // Paragraph elements leave an empty line around themselves, while the other block elements
    // only end the line.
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
      // The size is taken before the link's children write, so Since returns just the link text.
      const size_t start = out.Size();
      WalkChildren(node, out, pre);
      if (ShowTarget(href)) {
        const std::string shown = out.Since(start);
        // A link whose text is already its target needs it only once.
        if (shown.find(href) == std::string::npos) out.Text(" <" + href + ">");
      }
      return;
    }
    // Text inside pre, or anywhere below it, keeps its blanks and line ends.
    WalkChildren(node, out, pre || IsName(node, "pre"));
    if (block) out.Block(paragraph);
    return;
  }
  WalkChildren(node, out, pre);
}

}  // namespace

std::string HtmlToText(const std::string& html) {
  // htmlReadMemory takes an int length, so larger inputs give an empty result.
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

namespace {

bool IsLocalReference(std::string_view value) {
  size_t start = 0;
  while (start < value.size() && static_cast<unsigned char>(value[start]) <= ' ') ++start;
  value.remove_prefix(start);
  auto startsWith = [&](const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (value.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(value[i])) != prefix[i]) return false;
    return true;
  };
  return startsWith("data:") || startsWith("cid:") || startsWith("#") || value.empty();
}

// Style text with every url(...) and @import that is not data: or cid: emptied.
std::string StyleWithoutRemote(const std::string& css) {
  std::string out;
  // tolower maps byte to byte, so positions found in lower are valid in css.
  std::string lower = css;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t pos = 0;
  while (pos < css.size()) {
    const size_t url = lower.find("url(", pos);
    const size_t import = lower.find("@import", pos);
    const size_t at = std::min(url, import);
    if (at == std::string::npos) {
      out.append(css, pos, std::string::npos);
      break;
    }
    out.append(css, pos, at - pos);
    // An @import is removed up to and including its ';', or to the end when there is none.
    if (at == import) {  // the whole rule goes
      const size_t end = css.find(';', at);
      pos = end == std::string::npos ? css.size() : end + 1;
      continue;
    }
    const size_t close = css.find(')', at);
    const size_t end = close == std::string::npos ? css.size() : close + 1;
    std::string inner = css.substr(at + 4, (close == std::string::npos ? css.size() : close) - at - 4);
    std::string bare;
    for (char c : inner)
      if (c != '"' && c != '\'' && c != '\\' && !std::isspace(static_cast<unsigned char>(c))) bare += c;
    out += IsLocalReference(bare) ? css.substr(at, end - at) : "url()";
    pos = end;
  }
  return out;
}

void StripRemote(xmlNode* node) {
  for (xmlNode* child = node->children; child;) {
    // next is saved first because a dropped child is freed.
    xmlNode* next = child->next;
    if (child->type == XML_ELEMENT_NODE) {
      bool drop = IsOneOf(child, {"script", "iframe", "frame", "frameset", "object", "embed", "applet",
                                  "link", "base", "portal", "noscript"});
      if (IsName(child, "meta")) {
        const std::string equiv = Attribute(child, "http-equiv");
        // Any meta with an http-equiv attribute is removed, whatever its value; a meta without one
        // stays.
        drop = !equiv.empty();  // refresh, set-cookie, a policy of the sender's: none of them
      }
      if (drop) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
        child = next;
        continue;
      }
      const bool link = IsOneOf(child, {"a", "area"});
      for (xmlAttr* attr = child->properties; attr;) {
        // The following attribute is saved before xmlRemoveProp frees the current one.
        xmlAttr* following = attr->next;
        const std::string name = attr->name ? reinterpret_cast<const char*>(attr->name) : "";
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        xmlChar* raw = xmlNodeListGetString(child->doc, attr->children, 1);
        const std::string value = raw ? reinterpret_cast<const char*>(raw) : "";
        if (raw) xmlFree(raw);
        bool remove =
            lower.rfind("on", 0) == 0 || lower == "ping" || lower == "srcset" || lower == "imagesrcset";
        if (!remove &&
            (lower == "src" || lower == "background" || lower == "poster" || lower == "data" ||
             lower == "dynsrc" || lower == "lowsrc" || lower == "longdesc" || lower == "action" ||
             lower == "formaction" || lower == "codebase" || lower == "archive" || lower == "manifest" ||
             lower == "cite" || lower == "profile" || (lower == "href" && !link) || lower == "xlink:href"))
          remove = !IsLocalReference(value);
        if (remove) {
          xmlRemoveProp(attr);
        } else if (lower == "style") {
          xmlSetProp(child, attr->name, reinterpret_cast<const xmlChar*>(StyleWithoutRemote(value).c_str()));
        }
        attr = following;
      }
      if (IsName(child, "style")) {
        xmlChar* raw = xmlNodeGetContent(child);
        const std::string css = raw ? reinterpret_cast<const char*>(raw) : "";
        if (raw) xmlFree(raw);
        // The style element's content is replaced by one text holding the rewritten CSS.
        xmlNodeSetContent(child, nullptr);
        xmlNodeAddContent(child, reinterpret_cast<const xmlChar*>(StyleWithoutRemote(css).c_str()));
      }
    }
    // Kept elements are stripped in turn, so the whole tree is covered.
    StripRemote(child);
    child = next;
  }
}

}  // namespace

std::string HtmlWithoutRemoteContent(const std::string& html) {
  const char* const kPolicy =
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data: cid:; "
      "style-src 'unsafe-inline'; font-src data:\">";
  // An empty or oversized input gives only the policy tag.
  if (html.empty() || html.size() > 0x7fffffff) return std::string(kPolicy) + "\n";
  int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
#ifdef HTML_PARSE_IGNORE_ENC
  options |= HTML_PARSE_IGNORE_ENC;
#endif
  // A part saved on Windows may be Windows-1252 rather than UTF-8: read as such.
  const std::string text8 = Utf8OrWindows1252(html);
  htmlDocPtr doc = htmlReadMemory(text8.data(), static_cast<int>(text8.size()), nullptr, "UTF-8", options);
  if (!doc) return std::string(kPolicy) + "\n";
  StripRemote(reinterpret_cast<xmlNode*>(doc));
  // Written as UTF-8, which the meta tag in front of the copy tells the browser.
  std::string out;
  if (xmlBufferPtr buffer = xmlBufferCreate()) {
    if (xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_AS_HTML | XML_SAVE_NO_DECL)) {
      xmlSaveDoc(save, doc);
      xmlSaveClose(save);
      out.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                 static_cast<size_t>(xmlBufferLength(buffer)));
    }
    xmlBufferFree(buffer);
  }
  xmlFreeDoc(doc);
  // The policy goes first, before anything a browser could start loading.
  const size_t doctype = out.rfind("<!DOCTYPE", 0) == 0 ? out.find('>') : std::string::npos;
  const size_t at = doctype == std::string::npos ? 0 : doctype + 1;
  return out.insert(at, std::string(at ? "\n" : "") + "<meta charset=\"UTF-8\">\n" + kPolicy + "\n");
}

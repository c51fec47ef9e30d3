#pragma once
// Readable plain text from an HTML body, for showing, printing, quoting and saving
// a message whose text comes only as HTML. Nothing is ever fetched: the HTML is
// parsed from memory (libxml2, no network), scripts and styles are dropped, images
// leave their alternative text, and every link keeps its real target next to its
// text ("text <https://target>") so what a click opens is always visible.
#include <string>

// The text of html (UTF-8) with line breaks for block elements; LF line ends.
std::string HtmlToText(const std::string& html);

// A copy of html that a browser can open without reaching the network: scripts, frames,
// embedded objects, style sheets and meta refreshes are removed, every attribute that
// loads something (src, srcset, background, poster, data, ...) and every event handler
// is dropped unless it names data: or cid: content, remote url() in styles is emptied,
// and a Content-Security-Policy that forbids remote content heads the document. Links
// (<a href>) stay: they open only when clicked. The copy is UTF-8.
std::string HtmlWithoutRemoteContent(const std::string& html);

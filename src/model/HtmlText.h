#pragma once
// Readable plain text from an HTML body, for showing, printing, quoting and saving
// a message whose text comes only as HTML. Nothing is ever fetched: the HTML is
// parsed from memory (libxml2, no network), scripts and styles are dropped, images
// leave their alternative text, and every link keeps its real target next to its
// text ("text <https://target>") so what a click opens is always visible.
#include <string>

// The text of html (UTF-8) with line breaks for block elements; LF line ends.
std::string HtmlToText(const std::string& html);

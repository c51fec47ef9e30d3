#pragma once
// Texts from outside (servers, messages, other programs' profiles) made safe to print on
// a terminal: they can neither move the cursor nor retitle the window.
#include <string>

// The text with bytes that are not UTF-8 replaced by U+FFFD and control characters
// (C0, DEL and C1) by blanks; with keepLines, line feeds and tabs stay.
std::string Printable(const std::string& text, bool keepLines = false);

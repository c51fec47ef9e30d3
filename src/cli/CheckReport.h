#pragma once
// What tarnwell-cli prints after a check: per account its status line, its messages
// as the message list shows them and its junk entries, as text or as JSON.
#include <string>

class TPopMain;

// The plain-text report, one block per account.
std::string TextReport(TPopMain& main);
// The JSON report: {"accounts":[{"number","name","status","error","messages":[...],
// "junk":[...]}]}; strings are UTF-8 (bytes that are not become U+FFFD).
std::string JsonReport(TPopMain& main);
// text as a JSON string literal (quotes included).
std::string JsonString(const std::string& text);

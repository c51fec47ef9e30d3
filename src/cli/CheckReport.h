#pragma once
// What tarnwell-cli prints after a check: per account its status line, its messages
// as the message list shows them and its junk entries, as text or as JSON.
#include <map>
#include <string>

class TPopMain;

// The plain-text report, one block per account.
std::string TextReport(TPopMain& main);
// The JSON report (documented in tarnwell-cli(1)):
// {"accounts":[{"number","name","enabled","status","error","errorText","messages":[...],
// "junk":[...]}]}. errorTexts holds, by account number, the connection error of the
// account's check as the Connection Error window shows it. Strings are UTF-8; bytes
// that are not become U+FFFD.
std::string JsonReport(TPopMain& main, const std::map<int, std::string>& errorTexts = {});

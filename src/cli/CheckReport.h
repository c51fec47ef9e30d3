#pragma once
// What tarnwell-cli prints after a check: per account its status line, its messages
// as the message list shows them and its junk entries, as text or as JSON.
#include <cstddef>
#include <functional>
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
// The same report handed to write in pieces of about chunk bytes as it is made: the
// report of a large mailbox is megabytes, and the reader takes the first pieces while
// the rest are made. The pieces joined are JsonReport's text.
void WriteJsonReport(TPopMain& main, const std::map<int, std::string>& errorTexts,
                     const std::function<void(const std::string& piece)>& write, size_t chunk = 256 * 1024);

#pragma once
// Fetching the shared block-list web service's list (SharedListPost.h posts to it).
#include <string>
#include <vector>

class TPopMain;

// Fetches "/spamdown/update_loader.xml" through the file "Update.xml" (in the junk
// folder when it exists, else in the program folder), puts every "<email>" line's
// address that the block list lacks onto the list and PendingBlocked (entries with
// "*" or "?" are patterns, not addresses, and are skipped), and saves the
// lists without posting them back. A failed fetch changes nothing. Returns the number
// of addresses added, or -1 when the fetch failed.
int DownloadSharedBlockList(TPopMain& main);

// The addresses of the "<email>" lines of a downloaded document, in order.
std::vector<std::string> ParseSharedBlockList(const std::vector<std::string>& lines);

#pragma once
// Exchange with the shared block-list web service whose base address is the option
// SharedListHost (for example "http://127.0.0.1:8080"); empty means no exchange.
#include <string>
#include <vector>

class TPopMain;

// Posts PendingBlocked as a multipart form to "/spampost/verify_data.php": one field
// per entry, named by its position from 0. The answer is read and ignored. False when
// the service is not set, cannot be reached or refuses the post.
bool SubmitBlockedEntries(TPopMain& main);

// Fetches "/spamdown/update_loader.xml" through the file "Update.xml" (in the junk
// folder when it exists, else in the program folder), puts every "<email>" line's
// address that the block list lacks onto the list and PendingBlocked (entries with
// "*" or "?" are patterns, not addresses, and are skipped), and saves the
// lists without posting them back. A failed fetch changes nothing. Returns the number
// of addresses added, or -1 when the fetch failed.
int DownloadSharedBlockList(TPopMain& main);

// The addresses of the "<email>" lines of a downloaded document, in order.
std::vector<std::string> ParseSharedBlockList(const std::vector<std::string>& lines);

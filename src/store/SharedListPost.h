#pragma once
// The shared block-list web service as the lists see it: its base address and posting
// the user's newly blocked addresses to it. Saving the lists posts (Lists.h); the
// download of the shared list (SharedBlockList.h) saves the lists.
#include <string>

class TPopMain;

// The option SharedListHost without trailing "/" (for example "http://127.0.0.1:8080");
// empty means no exchange.
std::string SharedListBase(const TPopMain& main);

// Posts PendingBlocked as a multipart form to "/spampost/verify_data.php": one field
// per entry, named by its position from 0. The answer is read and ignored. False when
// the service is not set, cannot be reached or refuses the post.
bool SubmitBlockedEntries(TPopMain& main);

#pragma once
// HTTP and HTTPS transfers (libcurl). Only http: and https: addresses are used;
// a transfer waits at most 15 s for the connection and 120 s in all, an answer
// of 400 or above is a failure, and the idle hook (when given) runs while it waits.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TIdleHook;

// A form field: its name and its text.
using THttpField = std::pair<std::string, std::string>;

// Posts fields as a multipart form to url; the answer is read and ignored. False
// when the address cannot be reached or the server refuses the post.
bool HttpPostForm(const std::string& url, const std::vector<THttpField>& fields, TIdleHook* idle);

// Downloads url into the file destination (created or replaced). A download that
// grows beyond maxBytes is stopped. False when the file cannot be written or the
// transfer fails; what was written then stays for the caller to remove.
bool HttpDownloadFile(const std::string& url, const std::string& destination, int64_t maxBytes,
                      TIdleHook* idle);

/*
 * Performs single HTTP or HTTPS requests, each with a fresh libcurl easy handle set up by
 * CommonOptions with the same timeouts, protocol limit, failure on error status and idle-hook
 * progress callback. HttpPostForm sends a multipart form and discards the answer. HttpDownloadFile
 * streams the answer into a file it creates, bounding the size both by the length the server
 * announces and by counting bytes as they arrive. Neither function throws; each reports only
 * success or failure.
 */
#include "mail/Http.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "base/IdleHook.h"

namespace {
constexpr long kConnectTimeoutSeconds = 15;
constexpr long kTransferTimeoutSeconds = 120;

struct TCurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using TCurlHandle = std::unique_ptr<CURL, TCurlDeleter>;

// Reports every byte as taken, so libcurl reads the whole answer without treating it as a write
// error.
size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

struct THttpDownload {
  FILE* File;
  int64_t MaxBytes;
};

// Writes the download to the file; stops it (a short count fails the transfer) once it
// grows beyond the limit, for a server that does not announce its length.
size_t WriteToFile(char* data, size_t size, size_t n, void* download) {
  const THttpDownload* d = static_cast<const THttpDownload*>(download);
  // With maxBytes 1000, 900 bytes already in the file plus a 200-byte piece give 1100, so 0 is
  // returned and libcurl ends the transfer with a write error.
  if (std::ftell(d->File) + static_cast<int64_t>(size * n) > d->MaxBytes) return 0;
  // fwrite counts whole items, so multiplying by size gives bytes; a short write also makes
  // libcurl fail the transfer.
  return std::fwrite(data, size, n, d->File) * size;
}

// Keeps the program responsive while the transfer waits.
int Progress(void* idle, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  static_cast<TIdleHook*>(idle)->ProcessMessages();
  // Returning 0 lets the transfer go on; a nonzero value would abort it.
  return 0;
}

void CommonOptions(CURL* c, const std::string& url, TIdleHook* idle) {
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
  // Keeps libcurl from using signals for its timeouts.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Tarnwell/1.0");
  if (idle) {
    // Progress callbacks are off by default and are switched on only when there is a hook to call.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, idle);
  }
}
}  // namespace

bool HttpPostForm(const std::string& url, const std::vector<THttpField>& fields, TIdleHook* idle) {
  TCurlHandle c(curl_easy_init());
  if (!c) return false;
  curl_mime* form = curl_mime_init(c.get());
  for (const auto& [name, value] : fields) {
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, name.c_str());
    curl_mime_data(part, value.data(), value.size());
  }
  curl_slist* headers = curl_slist_append(nullptr, "Accept: text/html, */*");
  CommonOptions(c.get(), url, idle);
  curl_easy_setopt(c.get(), CURLOPT_MIMEPOST, form);
  curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, Discard);
  const CURLcode rc = curl_easy_perform(c.get());
  // The header list and the form must live until perform returns, so they are freed only after it.
  curl_slist_free_all(headers);
  curl_mime_free(form);
  return rc == CURLE_OK;
}

bool HttpDownloadFile(const std::string& url, const std::string& destination, int64_t maxBytes,
                      TIdleHook* idle) {
  // Created readable by the owner only, as every file of the program's folders.
  const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FILE* out = fd < 0 ? nullptr : ::fdopen(fd, "wb");
  if (!out) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  bool fetched = false;
  TCurlHandle c(curl_easy_init());
  if (c) {
    THttpDownload download{out, maxBytes};
    CommonOptions(c.get(), url, idle);
    // Refuses at once a download whose announced length exceeds the limit; WriteToFile covers
    // answers that announce none.
    curl_easy_setopt(c.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &download);
    fetched = curl_easy_perform(c.get()) == CURLE_OK;
  }
  // fclose flushes buffered data, so a failed flush also fails the download. The opened file is
  // closed even when no curl handle could be created.
  return (std::fclose(out) == 0) && fetched;
}

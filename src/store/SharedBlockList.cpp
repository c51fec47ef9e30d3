#include "store/SharedBlockList.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "state/PopMain.h"
#include "base/TextUtils.h"
#include "store/FilterPaths.h"
#include "store/Lists.h"

namespace {
constexpr long kConnectTimeoutSeconds = 15;
constexpr long kTransferTimeoutSeconds = 120;
// A shared list of 100,000 addresses is a few megabytes; anything far larger is not one.
constexpr curl_off_t kMaxDownloadBytes = 64 * 1024 * 1024;

struct TCurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using TCurlHandle = std::unique_ptr<CURL, TCurlDeleter>;

std::string BaseUrl(const TPopMain& main) {
  std::string base = main.Settings.SharedListHost;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

// Writes the download to the file; stops it (a short count fails the transfer) once it
// grows beyond kMaxDownloadBytes, for a service that does not announce its length.
size_t WriteToFile(char* data, size_t size, size_t n, void* file) {
  FILE* f = static_cast<FILE*>(file);
  if (std::ftell(f) + static_cast<long>(size * n) > static_cast<long>(kMaxDownloadBytes)) return 0;
  return std::fwrite(data, size, n, f) * size;
}

// Keeps the window responsive while the transfer waits.
int Progress(void* ui, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  static_cast<TUserInterface*>(ui)->ProcessMessages();
  return 0;
}

void CommonOptions(CURL* c, TPopMain& main, const std::string& url) {
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Tarnwell/1.0");
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &main.UI);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

bool SubmitBlockedEntries(TPopMain& main) {
  const std::string base = BaseUrl(main);
  if (base.empty()) return false;
  TCurlHandle c(curl_easy_init());
  if (!c) return false;
  curl_mime* form = curl_mime_init(c.get());
  for (size_t i = 0; i < main.PendingBlocked.size(); ++i) {
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, std::to_string(i).c_str());
    curl_mime_data(part, main.PendingBlocked[i].data(), main.PendingBlocked[i].size());
  }
  curl_slist* headers = curl_slist_append(nullptr, "Accept: text/html, */*");
  CommonOptions(c.get(), main, base + "/spampost/verify_data.php");
  curl_easy_setopt(c.get(), CURLOPT_MIMEPOST, form);
  curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, Discard);
  const CURLcode rc = curl_easy_perform(c.get());
  curl_slist_free_all(headers);
  curl_mime_free(form);
  return rc == CURLE_OK;
}

std::vector<std::string> ParseSharedBlockList(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines)
    if (FoldAscii(line).find("<EMAIL>") != std::string::npos) out.push_back(ExtractTagText(line));
  return out;
}

int DownloadSharedBlockList(TPopMain& main) {
  const std::string base = BaseUrl(main);
  if (base.empty()) return -1;
  const std::string junk = JunkFolder(main);
  const std::string file = (IsFolder(junk) ? junk : main.FProgramFolder) + "Update.xml";

  bool fetched = false;
  if (FILE* out = std::fopen(file.c_str(), "wb")) {
    TCurlHandle c(curl_easy_init());
    if (c) {
      CommonOptions(c.get(), main, base + "/spamdown/update_loader.xml");
      curl_easy_setopt(c.get(), CURLOPT_MAXFILESIZE_LARGE, kMaxDownloadBytes);
      curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, WriteToFile);
      curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, out);
      fetched = curl_easy_perform(c.get()) == CURLE_OK;
    }
    fetched = (std::fclose(out) == 0) && fetched;
  }
  if (!fetched) {
    ::unlink(file.c_str());
    return -1;
  }

  std::vector<std::string> lines;
  {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  ::unlink(file.c_str());

  int added = 0;
  std::vector<std::string> fresh;
  TAddressList seen;  // addresses of this download, so repeats within it count once
  for (const auto& address : ParseSharedBlockList(lines)) {
    // The service shares addresses. A pattern from outside ("*", "*@bigmail.example")
    // would have the user's own mail deleted on the server, so none is taken.
    if (address.find_first_of("*?") != std::string::npos) continue;
    if (main.BlockList.ContainsIgnoreCase(address) || !AddToList(seen, address)) continue;
    fresh.push_back(address);
  }
  if (!fresh.empty()) {
    main.BlockList.AddMany(fresh);
    main.PendingBlocked.insert(main.PendingBlocked.end(), fresh.begin(), fresh.end());
    added = static_cast<int>(fresh.size());
  }
  main.SharedListUpdating = true;
  try {
    SaveLists(main);
  } catch (...) {
    main.SharedListUpdating = false;
    throw;
  }
  main.SharedListUpdating = false;
  main.UI.ReloadListsPage();
  return added;
}

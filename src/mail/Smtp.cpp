#include "mail/Smtp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/IdleHook.h"

namespace {
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kTransferTimeoutSeconds = 120;

struct TUpload {
  const std::string* Data;
  size_t Offset = 0;
};

size_t ReadUpload(char* buffer, size_t size, size_t n, void* state) {
  auto* up = static_cast<TUpload*>(state);
  const size_t count = std::min(size * n, up->Data->size() - up->Offset);
  std::memcpy(buffer, up->Data->data() + up->Offset, count);
  up->Offset += count;
  return count;
}

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

int Progress(void* idle, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  if (idle) static_cast<TIdleHook*>(idle)->ProcessMessages();
  return 0;
}
}  // namespace

bool SendSmtp(const TSmtpTransfer& t, TIdleHook* idle) {
  try {
    const bool tls = t.Security == TSmtpSecurity::Tls;
    const long port = t.Port > 0 ? t.Port : (tls ? 465 : 25);
    const std::string url = (tls ? "smtps://" : "smtp://") + t.Server + ":" + std::to_string(port);

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> c(curl_easy_init(), curl_easy_cleanup);
    if (!c) return false;
    const std::string mailFrom = "<" + t.EnvelopeSender + ">";
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcpt(
        curl_slist_append(nullptr, ("<" + t.Recipient + ">").c_str()), curl_slist_free_all);
    TUpload upload{&t.Data};
    curl_easy_setopt(c.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c.get(), CURLOPT_MAIL_FROM, mailFrom.c_str());
    curl_easy_setopt(c.get(), CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(c.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c.get(), CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(c.get(), CURLOPT_READDATA, &upload);
    curl_easy_setopt(c.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(t.Data.size()));
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(c.get(), CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c.get(), CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(c.get(), CURLOPT_XFERINFODATA, idle);
    if (t.Security == TSmtpSecurity::StartTls)
      curl_easy_setopt(c.get(), CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (t.Authenticate) {
      curl_easy_setopt(c.get(), CURLOPT_USERNAME, t.Login.c_str());
      curl_easy_setopt(c.get(), CURLOPT_PASSWORD, t.Password.c_str());
    }
    return curl_easy_perform(c.get()) == CURLE_OK;
  } catch (...) {
    return false;
  }
}

/*
 * Serves HTTP on loopback from one background thread. The constructor binds a port that the kernel
 * picks and starts Serve. Serve accepts one connection at a time, reads until the headers and any
 * Content-Length body have arrived, parses the request, asks the handler for a response, records
 * the request under FLock, writes the response and closes the connection. FStop and the short poll
 * timeout let the destructor end the loop before it closes the listening socket.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace testsupport {
namespace {
std::string LowerText(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// '+' becomes a space. "%41" is read as two hex digits and both are skipped. A '%' without two
// characters after it is kept as it is.
std::string PercentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    // Any status not listed gets the generic reason "Status".
    default: return "Status";
  }
}
}  // namespace

// Splits the text at '&' and compares decoded names, returning the first match. For "a=1&b=x%20y"
// and name "b" the second pair gives "x y". A name without '=' gives "", and so does a name that
// is absent.
std::string FormValue(const std::string& form, const std::string& name) {
  size_t pos = 0;
  while (pos <= form.size()) {
    size_t end = form.find('&', pos);
    if (end == std::string::npos) end = form.size();
    const std::string pair = form.substr(pos, end - pos);
    const size_t eq = pair.find('=');
    if (PercentDecode(pair.substr(0, eq)) == name)
      return eq == std::string::npos ? "" : PercentDecode(pair.substr(eq + 1));
    pos = end + 1;
  }
  return "";
}

LocalHttpServer::LocalHttpServer(std::function<THttpResponse(const THttpRequest&)> handler)
    : FHandler(std::move(handler)) {
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // sin_port stays 0, so bind picks a free port; getsockname then reads it back.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(FListen, 16) != 0)
    throw std::runtime_error("LocalHttpServer: cannot listen");
  socklen_t len = sizeof addr;
  ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len);
  FPort = ntohs(addr.sin_port);
  // The thread starts last, after FListen and FPort are set.
  FThread = std::thread([this] { Serve(); });
}

LocalHttpServer::~LocalHttpServer() {
  // Serve checks FStop at least every 50 ms, so join returns promptly. The socket is closed only
  // after the thread that polls it has ended.
  FStop = true;
  FThread.join();
  ::close(FListen);
}

std::string LocalHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(FPort) + path;
}

std::vector<THttpRequest> LocalHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FRequests;
}

void LocalHttpServer::Serve() {
  while (!FStop) {
    pollfd p{FListen, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::string data;
    char buf[4096];
    size_t headerEnd = std::string::npos;
    size_t want = 0;
    while (true) {
      pollfd q{fd, POLLIN, 0};
      // A client that sends nothing for 5 s ends the read; whatever has arrived is handled.
      if (::poll(&q, 1, 5000) <= 0) break;
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      data.append(buf, static_cast<size_t>(n));
      if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
        const std::string head = LowerText(data.substr(0, headerEnd));
        const size_t cl = head.find("content-length:");
        // The header names are lowercased first, so the search for "content-length:" ignores case.
        // For headers ending at 100 and "Content-Length: 20", want = 100 + 4 + 20 = 124 bytes.
        // Without the header, reading stops at the blank line.
        want = headerEnd + 4 + (cl == std::string::npos ? 0 : std::stoul(head.substr(cl + 15)));
      }
      if (headerEnd != std::string::npos && data.size() >= want) break;
    }
    THttpRequest request;
    // If no blank line ever arrived, an empty request goes to the handler and is recorded.
    if (headerEnd != std::string::npos) {
      const std::string head = data.substr(0, headerEnd);
      const size_t lineEnd = head.find("\r\n");
      const std::string first = head.substr(0, lineEnd);
      const size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
      request.Method = first.substr(0, sp1);
      // The target lies between the first and last spaces. For "GET /a?b=1 HTTP/1.1", sp1 = 3 and
      // sp2 = 10, which gives "/a?b=1".
      request.Target = first.substr(sp1 + 1, sp2 - sp1 - 1);
      size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
      while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        const std::string line = head.substr(pos, end - pos);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
          std::string value = line.substr(colon + 1);
          while (!value.empty() && value.front() == ' ') value.erase(0, 1);
          // A repeated header keeps its last value.
          request.Headers[LowerText(line.substr(0, colon))] = value;
        }
        pos = end + 2;
      }
      request.Body = data.substr(headerEnd + 4);
    }
    const THttpResponse response = FHandler(request);
    {
      std::lock_guard<std::mutex> lock(FLock);
      // The request is recorded after the handler returns, so Requests() never lists a request
      // that is still being answered.
      FRequests.push_back(request);
    }
    std::string out = "HTTP/1.1 " + std::to_string(response.Status) + " " + Reason(response.Status) +
                      "\r\nContent-Type: " + response.ContentType +
                      "\r\nContent-Length: " + std::to_string(response.Body.size()) +
                      "\r\nConnection: close\r\n";
    if (!response.Location.empty()) out += "Location: " + response.Location + "\r\n";
    out += "\r\n" + response.Body;
    size_t sent = 0;
    while (sent < out.size()) {
      // MSG_NOSIGNAL keeps a client that hung up from raising SIGPIPE. A failed send just drops
      // the rest of the response.
      const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    ::close(fd);
  }
}

}  // namespace testsupport

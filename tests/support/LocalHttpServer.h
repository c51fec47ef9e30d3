#pragma once
// A small HTTP/1.1 server for tests, on 127.0.0.1 and a free port, answering each request
// from a handler on a thread of its own (one connection at a time, closed after the
// answer). It stands in for a token-introspection endpoint or an OAuth2 provider's
// token endpoint; it stops when the object goes.
//
//   testsupport::LocalHttpServer server([](const testsupport::THttpRequest& r) {
//     return testsupport::THttpResponse{200, "application/json", "{\"active\":true}"};
//   });
//   std::string url = server.Url("/introspect");
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct THttpRequest {
  std::string Method;
  std::string Target;                          // path and query as sent
  std::map<std::string, std::string> Headers;  // names in lower case
  std::string Body;
};

struct THttpResponse {
  int Status = 200;
  std::string ContentType = "application/json";
  std::string Body;
  std::string Location;  // for a redirect
};

// The value of name in an application/x-www-form-urlencoded text (a body or a query).
std::string FormValue(const std::string& form, const std::string& name);

class LocalHttpServer {
 public:
  explicit LocalHttpServer(std::function<THttpResponse(const THttpRequest&)> handler);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  int Port() const { return FPort; }
  std::string Url(const std::string& path) const;
  // The requests answered so far.
  std::vector<THttpRequest> Requests() const;

 private:
  void Serve();
  std::function<THttpResponse(const THttpRequest&)> FHandler;
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  mutable std::mutex FLock;
  std::vector<THttpRequest> FRequests;
  std::thread FThread;
};

}  // namespace testsupport

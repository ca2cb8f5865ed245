// A loopback HTTPS server for tests: listens on 127.0.0.1 at a port the
// system picks, speaks TLS through OpenSSL with the certificate it is given,
// and answers each HTTP/1.1 request with the next scripted answer or, when
// none is left, with its handler. Every request that arrives is recorded.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net::testing {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;
  std::string target;
  std::string version;
  HttpHeaders headers;  // in arrival order, names as sent
  std::string body;

  // The first header of that name (any case), empty when absent.
  std::string Header(std::string_view name) const;
  size_t HeaderCount(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string reason = "OK";
  HttpHeaders headers;
  std::string body;
  // Off: no Content-Length, and the connection closes after the body.
  bool sendContentLength = true;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

class TestHttpsServer {
public:
  // Port 0: the system picks one.
  TestHttpsServer(const std::filesystem::path& certificateFile, const std::filesystem::path& keyFile, int port = 0);
  ~TestHttpsServer();
  TestHttpsServer(const TestHttpsServer&) = delete;
  TestHttpsServer& operator=(const TestHttpsServer&) = delete;

  int Port() const;
  void SetHandler(HttpHandler handler);
  // Answers, in order, the next requests before the handler is asked.
  void Answer(HttpResponse response);

  std::vector<HttpRequest> Requests() const;
  // The requests once at least `count` have arrived, or after the time-out
  // (for clients that send without waiting for the answer).
  std::vector<HttpRequest> WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;
  int CompletedHandshakes() const;
  int FailedHandshakes() const;

private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace net::testing

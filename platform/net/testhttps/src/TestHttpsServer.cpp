/*
 * Runs an HTTPS server on the loopback inside the test process. One thread accepts connections and
 * gives each a worker thread, which does the handshake, reads requests through Connection and
 * writes back what Respond returns until one side ends the connection. Respond logs the request,
 * then takes a queued answer, else asks the handler, else gives a 404. State holds what the
 * threads share, and its mutex guards the log, the answers, the handler, the counters and the
 * lists of sockets and workers. Shutting down has a fixed order: first the acceptor, then the open
 * sockets, then the workers.
 */
#include "net/TestHttpsServer.h"

#include "net/HttpText.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace net::testing {

namespace {

using net::SameHeaderName;

// Bytes of one TLS connection, read as far as a request needs.
class Connection {
public:
  // The longest request head (or chunk-size line) taken; longer ones end
  // the connection.
  static constexpr size_t kMaxHead = 64 * 1024;

  // The SSL object stays the caller's to free.
  explicit Connection(SSL* ssl) : ssl_(ssl) {}

  // False at the end of the connection or on a broken request.
  bool ReadRequest(HttpRequest& request)
  {
    size_t end;
    if (!FindWithin("\r\n\r\n", kMaxHead, end))
      return false;
    std::string head = buffer_.substr(0, end);
    // What remains in the buffer is the start of the body, or the next request if the client sent
    // several at once.
    buffer_.erase(0, end + 4);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    // The target lies between the first and the last space: in "GET /a HTTP/1.1" they stand at 3
    // and 6, which gives "/a". A line with fewer than two spaces is refused.
    size_t s1 = first.find(' ');
    size_t s2 = first.rfind(' ');
    if (s1 == std::string::npos || s2 == s1)
      return false;
    request.method = first.substr(0, s1);
    request.target = first.substr(s1 + 1, s2 - s1 - 1);
    request.version = first.substr(s2 + 1);
    // lineEnd stands on the line end before the header to be read. The last header has none after
    // it, because the head was cut before the blank line, so next becomes npos and ends the loop.
    while (lineEnd != std::string::npos) {
      size_t next = head.find("\r\n", lineEnd + 2);
      std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
      size_t colon = line.find(':');
      if (colon != std::string::npos)
        request.headers.emplace_back(line.substr(0, colon),
                                     net::TrimHeaderText(std::string_view(line).substr(colon + 1)));
      lineEnd = next;
    }
    // Chunked coding is looked at first, since HTTP lets it override a Content-Length.
    if (SameHeaderName(request.Header("Transfer-Encoding"), "chunked"))
      return ReadChunked(request.body);
    // A missing header reads as 0, so a request without a body returns without waiting for more
    // bytes.
    size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
    while (buffer_.size() < length)
      if (!Fill())
        return false;
    request.body = buffer_.substr(0, length);
    buffer_.erase(0, length);
    return true;
  }

  bool Write(const std::string& bytes)
  {
    size_t done = 0;
    while (done < bytes.size()) {
      int n = SSL_write(ssl_, bytes.data() + done, static_cast<int>(bytes.size() - done));
      if (n <= 0)
        return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

private:
  // Appends one read of at most 4096 bytes. The end of the connection and an error both give
  // false.
  bool Fill()
  {
    char chunk[4096];
    int n = SSL_read(ssl_, chunk, sizeof chunk);
    if (n <= 0)
      return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  // Finds the text within the first `limit` bytes, reading as needed; each
  // read searches only what is new (and the few bytes before it that a text
  // across two reads needs). False at the end of the connection or when the
  // limit passes without it: a head that never ends is no request.
  bool FindWithin(std::string_view text, size_t limit, size_t& at)
  {
    size_t from = 0;
    while ((at = buffer_.find(text, from)) == std::string::npos) {
      if (buffer_.size() >= limit)
        return false;
      // With 100 bytes buffered and a text of 4, the next search starts at 97, so a text begun in
      // the last 3 bytes is still found.
      from = buffer_.size() < text.size() ? 0 : buffer_.size() - (text.size() - 1);
      if (!Fill())
        return false;
    }
    // One read can carry the buffer past the limit, so a match may end beyond it. With 65536 as
    // the limit, a four-byte text at 65532 is taken and one at 65533 is not.
    return at + text.size() <= limit;
  }

  bool ReadLine(std::string& line)
  {
    size_t end;
    if (!FindWithin("\r\n", kMaxHead, end))
      return false;
    line = buffer_.substr(0, end);
    buffer_.erase(0, end + 2);
    return true;
  }

  bool ReadChunked(std::string& body)
  {
    for (;;) {
      std::string line;
      if (!ReadLine(line))
        return false;
      // The size is hexadecimal and parsing stops at the first other character, so "1a;x" means 26
      // and the extension is ignored.
      size_t size = std::strtoul(line.c_str(), nullptr, 16);
      if (size == 0)
        return ReadLine(line);  // the empty line after the last chunk
      // The two extra bytes are the line end behind the chunk's data; it is erased below but not
      // added to the body.
      while (buffer_.size() < size + 2)
        if (!Fill())
          return false;
      body += buffer_.substr(0, size);
      buffer_.erase(0, size + 2);
    }
  }

  SSL* ssl_;
  std::string buffer_;
};

std::string Serialize(const HttpResponse& response)
{
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
  for (const auto& [name, value] : response.headers)
    out += name + ": " + value + "\r\n";
  // Without a length, the end of the connection is what tells the client that the body is
  // complete; Serve closes it after such an answer.
  if (response.sendContentLength)
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  else
    out += "Connection: close\r\n";
  out += "\r\n";
  out += response.body;
  return out;
}

}  // namespace

std::string HttpRequest::Header(std::string_view name) const
{
  // The first header of that name wins. A missing one and an empty one both give an empty text;
  // HeaderCount tells them apart.
  for (const auto& [n, v] : headers)
    if (SameHeaderName(n, name))
      return v;
  return {};
}

size_t HttpRequest::HeaderCount(std::string_view name) const
{
  return static_cast<size_t>(
      std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return SameHeaderName(h.first, name); }));
}

struct TestHttpsServer::State {
  SSL_CTX* context = nullptr;
  int listener = -1;
  int port = 0;
  // Atomic because the acceptor and the workers read it without the mutex.
  std::atomic<bool> stopping{false};
  std::thread acceptor;

  mutable std::mutex mutex;
  mutable std::condition_variable arrived;
  // Finished threads stay in this list until the destructor joins them.
  std::vector<std::thread> workers;
  // Holds open connections: Accept adds a socket, and its worker takes it out when closing it.
  std::vector<int> sockets;
  std::deque<HttpResponse> answers;
  HttpHandler handler;
  std::vector<HttpRequest> requests;
  // Counts connections, not requests; one connection can carry many requests.
  int completed = 0;
  int failed = 0;

  HttpResponse Respond(const HttpRequest& request)
  {
    HttpHandler current;
    {
      std::lock_guard lock(mutex);
      // Logged before it is answered, so a client that has its answer can rely on the request
      // being in Requests().
      requests.push_back(request);
      arrived.notify_all();
      if (!answers.empty()) {
        HttpResponse r = std::move(answers.front());
        answers.pop_front();
        return r;
      }
      // The handler is copied under the lock and called outside it. A slow one does not hold up
      // other connections, and it may call the server's own methods without a deadlock.
      current = handler;
    }
    if (current)
      return current(request);
    return HttpResponse{404, "Not Found", {}, "", true};
  }

  void Serve(int fd)
  {
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
      std::lock_guard lock(mutex);
      ++failed;
    } else {
      {
        std::lock_guard lock(mutex);
        ++completed;
      }
      Connection connection(ssl);
      HttpRequest request;
      // ReadRequest blocks while the client is silent; the destructor ends that wait by shutting
      // the socket down.
      while (!stopping && connection.ReadRequest(request)) {
        HttpResponse response = Respond(request);
        bool close = !response.sendContentLength || SameHeaderName(request.Header("Connection"), "close") ||
                     request.version == "HTTP/1.0";
        if (!connection.Write(Serialize(response)) || close)
          break;
        // ReadRequest appends headers and chunks to what it is given, so the next request needs an
        // empty object.
        request = HttpRequest{};
      }
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    // The number leaves the list and is closed under one lock. Otherwise the system could hand it
    // to a new file in between, and the destructor would shut down the wrong one.
    std::lock_guard lock(mutex);
    sockets.erase(std::find(sockets.begin(), sockets.end(), fd));
    ::close(fd);
  }

  void Accept()
  {
    while (!stopping) {
      int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0) {
        if (stopping)
          return;
        continue;
      }
      // The lock is held until the worker is in the list. A worker needs the same lock to take its
      // socket out, so it cannot look for it before it is there.
      std::lock_guard lock(mutex);
      sockets.push_back(fd);
      workers.emplace_back([this, fd] { Serve(fd); });
    }
  }
};

TestHttpsServer::TestHttpsServer(const std::filesystem::path& certificateFile, const std::filesystem::path& keyFile,
                                 int port)
    : state_(std::make_unique<State>())
{
  // A client that drops the connection mid-answer must not end the process.
  ::signal(SIGPIPE, SIG_IGN);
  state_->context = SSL_CTX_new(TLS_server_method());
  if (!state_->context ||
      SSL_CTX_use_certificate_file(state_->context, certificateFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(state_->context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("test HTTPS server: cannot load its certificate");
  SSL_CTX_set_min_proto_version(state_->context, TLS1_2_VERSION);

  state_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free one, which getsockname reads back below for Port().
  address.sin_port = htons(static_cast<uint16_t>(port));
  // Lets a fixed port be bound again while old connections to it are still winding down.
  int reuse = 1;
  ::setsockopt(state_->listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  socklen_t size = sizeof address;
  if (state_->listener < 0 || ::bind(state_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(state_->listener, 16) != 0 ||
      ::getsockname(state_->listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::runtime_error("test HTTPS server: cannot listen on the loopback");
  state_->port = ntohs(address.sin_port);
  // Started last, when the listener is ready, so the constructor cannot throw with a thread
  // running. The thread holds a plain pointer to the State, which stays valid because the
  // destructor joins it.
  state_->acceptor = std::thread([s = state_.get()] { s->Accept(); });
}

TestHttpsServer::~TestHttpsServer()
{
  // Set before the shutdown that wakes accept, so that Accept sees it and returns instead of
  // trying again.
  state_->stopping = true;
  ::shutdown(state_->listener, SHUT_RDWR);
  state_->acceptor.join();
  ::close(state_->listener);
  // The acceptor has ended, so no worker can be added any more. The threads are moved out and
  // joined without the lock, because a worker takes it once more before it ends.
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(state_->mutex);
    for (int fd : state_->sockets)
      ::shutdown(fd, SHUT_RDWR);
    workers.swap(state_->workers);
  }
  for (auto& w : workers)
    w.join();
  SSL_CTX_free(state_->context);
}

int TestHttpsServer::Port() const { return state_->port; }

void TestHttpsServer::SetHandler(HttpHandler handler)
{
  // A request that has already copied the old handler still finishes with it.
  std::lock_guard lock(state_->mutex);
  state_->handler = std::move(handler);
}

void TestHttpsServer::Answer(HttpResponse response)
{
  std::lock_guard lock(state_->mutex);
  state_->answers.push_back(std::move(response));
}

std::vector<HttpRequest> TestHttpsServer::Requests() const
{
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::vector<HttpRequest> TestHttpsServer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
  std::unique_lock lock(state_->mutex);
  // On a timeout the requests that did arrive are returned, so the caller has to check how many
  // there are. Requests logged before the call count too.
  state_->arrived.wait_for(lock, timeout, [&] { return state_->requests.size() >= count; });
  return state_->requests;
}

int TestHttpsServer::CompletedHandshakes() const
{
  std::lock_guard lock(state_->mutex);
  return state_->completed;
}

int TestHttpsServer::FailedHandshakes() const
{
  std::lock_guard lock(state_->mutex);
  return state_->failed;
}

}  // namespace net::testing

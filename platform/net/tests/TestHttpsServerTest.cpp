// The loopback HTTPS server's reading of request heads, spoken to with a bare
// TLS client so that the bytes on the wire are the test's own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "net/TestCertificates.h"
#include "net/TestHttpsServer.h"

using net::testing::HttpResponse;
using net::testing::ServerCertificate;
using net::testing::TestCertificates;
using net::testing::TestHttpsServer;

namespace {

std::filesystem::path TempFolder()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "testhttps_XXXXXX").string();
  EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
  return pattern;
}

// One TLS connection to the server; reads wait at most 10 s.
class TlsClient {
public:
  explicit TlsClient(int port)
  {
    context_ = SSL_CTX_new(TLS_client_method());
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    timeval wait{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ssl_ = SSL_new(context_);
    SSL_set_fd(ssl_, fd_);
    connected_ = connected_ && SSL_connect(ssl_) == 1;
  }
  ~TlsClient()
  {
    SSL_free(ssl_);
    SSL_CTX_free(context_);
    ::close(fd_);
  }
  bool Connected() const { return connected_; }
  bool Send(const std::string& bytes) { return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0; }
  // What comes until the server closes, or the read times out (timedOut).
  std::string ReadAll(bool& timedOut)
  {
    std::string got;
    char chunk[4096];
    timedOut = false;
    for (;;) {
      const int n = SSL_read(ssl_, chunk, sizeof chunk);
      if (n > 0) {
        got.append(chunk, static_cast<size_t>(n));
        continue;
      }
      const int error = SSL_get_error(ssl_, n);
      timedOut =
          error == SSL_ERROR_WANT_READ || (error == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK));
      return got;
    }
  }

private:
  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
  int fd_ = -1;
  bool connected_ = false;
};

class TestHttpsServerHeads : public ::testing::Test {
protected:
  TestHttpsServerHeads() : folder_(TempFolder()), certificates_(folder_) {}
  ~TestHttpsServerHeads() override
  {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::filesystem::path folder_;
  TestCertificates certificates_;
};

TEST_F(TestHttpsServerHeads, AHeadThatNeverEndsEndsTheConnection)
{
  TestHttpsServer server(certificates_.CertificateFile(ServerCertificate::Good),
                         certificates_.KeyFile(ServerCertificate::Good));
  TlsClient client(server.Port());
  ASSERT_TRUE(client.Connected());
  ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\n"));
  // 1 MiB of header lines and no empty line: the server stops taking them
  // (a send fails once it has closed) and closes.
  const std::string line = "X-A: " + std::string(1000, 'a') + "\r\n";
  for (int i = 0; i < 1024 && client.Send(line); ++i) {}
  bool timedOut = false;
  const std::string answer = client.ReadAll(timedOut);
  EXPECT_FALSE(timedOut) << "the server still waits for the end of the head";
  EXPECT_TRUE(answer.empty()) << answer;
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(TestHttpsServerHeads, HeadsSplitAnyWayAreRead)
{
  TestHttpsServer server(certificates_.CertificateFile(ServerCertificate::Good),
                         certificates_.KeyFile(ServerCertificate::Good));
  server.Answer({200, "OK", {}, "one", true});
  TlsClient client(server.Port());
  ASSERT_TRUE(client.Connected());
  // Byte by byte, so the end of the head lies across many reads; then a head
  // close to the limit all at once.
  const std::string small = "GET /a HTTP/1.1\r\nHost: x\r\n\r\n";
  for (char c : small)
    ASSERT_TRUE(client.Send(std::string(1, c)));
  const std::string big = "GET /b HTTP/1.1\r\nX-B: " + std::string(60000, 'b') + "\r\nConnection: close\r\n\r\n";
  ASSERT_TRUE(client.Send(big));
  bool timedOut = false;
  const std::string answer = client.ReadAll(timedOut);
  EXPECT_FALSE(timedOut);
  EXPECT_NE(answer.find("one"), std::string::npos) << answer;
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/a");
  EXPECT_EQ(requests[1].target, "/b");
  EXPECT_EQ(requests[1].Header("X-B").size(), 60000u);
}

}  // namespace

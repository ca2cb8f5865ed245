// WinInet's HTTP client against the loopback HTTPS server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "net/TestCertificates.h"
#include "net/TestHttpsServer.h"
#include "win/error.h"
#include "win/formatmsg.h"
#include "win/wininet.h"

using net::testing::HttpRequest;
using net::testing::HttpResponse;
using net::testing::ServerCertificate;
using net::testing::TestCertificates;
using net::testing::TestHttpsServer;

namespace {

// mkdtemp creates the folder and writes the name it chose over the six X's in place, so pattern
// holds the real path when it is returned.
std::filesystem::path TempFolder()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "wininet_XXXXXX").string();
  EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
  return pattern;
}

// Compresses in a single deflate call, which works only while the whole result fits the buffer set
// aside up front. The 2013-byte feed used below gets 2077 bytes, far more than its repeated letter
// needs.
std::string Gzip(const std::string& text)
{
  z_stream z{};
  // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
  // own wrapper, to match the Content-Encoding the server announces.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(text.size() + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // Cuts the zero padding off. Left in, it would travel as part of the body and be compared with
  // it.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A socket bound to a free loopback port, listening when asked.
int LoopbackSocket(int& port, bool listening)
{
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port stays 0 and bind lets the system pick a free one. getsockname then writes
  // the chosen port back into the same structure.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // A port that is bound but not listening refuses connections. With listen, the system completes
  // connections by itself, even if nobody calls accept.
  if (listening)
    ::listen(fd, 4);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  port = ntohs(a.sin_port);
  return fd;
}

// Gives each test its own folder of certificates and makes WinInet trust the authority in it.
// Tests start a TestHttpsServer with one of the certificates, hand it an answer, and send a
// request through Send or the API directly.
class WinInetTest : public ::testing::Test {
protected:
  WinInetTest() : folder_(TempFolder()), certificates_(folder_)
  {
    // The call names no session, so the setting is not tied to a handle that a test closes. The
    // destructor therefore has to take it back.
    WinInetSetTrustedCaFile(certificates_.CaFile().c_str());
  }
  ~WinInetTest() override
  {
    // Reset before the folder goes, so that the setting does not keep naming a deleted file in
    // later tests.
    WinInetSetTrustedCaFile(nullptr);
    std::filesystem::remove_all(folder_);
  }

  // error is filled only when the send fails, the three strings only when it succeeds. A test that
  // expects success should look at sent first.
  struct Result {
    BOOL sent = FALSE;
    DWORD error = 0;
    std::string status, statusText, body;
  };

  // One request the way the upload client sends one.
  Result Send(int port, const char* verb, const char* object, const char* headers, const std::string& body,
              DWORD flags = INTERNET_FLAG_SECURE | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_COOKIES,
              bool decoding = false, const char* host = "localhost", DWORD receiveTimeout = 0)
  {
    Result r;
    // Each handle is opened from the one before it: session, connection, request. Their results
    // are not checked one by one; a failure on the way should show as a null request below.
    HINTERNET session = InternetOpenA("Lumivex Desktop/2.9", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET connection = InternetConnectA(session, host, static_cast<INTERNET_PORT>(port), nullptr, nullptr,
                                            INTERNET_SERVICE_HTTP, 0, 0);
    // The list ends at the null pointer. The server sees the entries joined in one Accept header,
    // as the first test checks.
    LPCSTR accept[] = {"application/atom+xml", "application/xml", nullptr};
    HINTERNET request = HttpOpenRequestA(connection, verb, object, "HTTP/1.1", nullptr, accept, flags, 0);
    EXPECT_NE(request, nullptr);
    // Options and headers belong to this one request and have to be in place before
    // HttpSendRequestA.
    if (decoding) {
      BOOL on = TRUE;
      EXPECT_TRUE(InternetSetOptionA(request, INTERNET_OPTION_HTTP_DECODING, &on, sizeof on));
    }
    // 0 means that the caller gives no time-out and the default stays.
    if (receiveTimeout) {
      EXPECT_TRUE(InternetSetOptionA(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveTimeout, sizeof receiveTimeout));
    }
    if (headers) {
      // A length of -1 says that the headers are NUL-terminated text to be measured by the callee.
      EXPECT_TRUE(HttpAddRequestHeadersA(request, headers, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD));
    }
    // An empty body goes as a null pointer with length 0, which is a request without a body. The
    // const_cast is there because the parameter is not const.
    r.sent = HttpSendRequestA(request, nullptr, 0, body.empty() ? nullptr : const_cast<char*>(body.data()),
                              static_cast<DWORD>(body.size()));
    if (!r.sent) {
      // Read at once, before the handles are closed, since any later API call may replace the
      // thread's last error.
      r.error = GetLastError();
    } else {
      char buffer[256];
      // length goes in as the buffer's size and comes back as the text's length without its NUL.
      // It must be set again before each query, or the next one would see a buffer of 3 bytes
      // after "200".
      DWORD length = sizeof buffer;
      EXPECT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE, buffer, &length, nullptr));
      r.status = buffer;
      EXPECT_EQ(length, r.status.size());
      length = sizeof buffer;
      EXPECT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_TEXT, buffer, &length, nullptr));
      r.statusText = buffer;
      // Deliberately tiny, so that a body takes several reads: the 17 bytes of "<feed>tags</feed>"
      // need at least three.
      char piece[7];
      DWORD got = 0;
      // The end of the body is a successful read of 0 bytes. A failed read also ends the loop, and
      // then shows only as a body that is too short.
      while (InternetReadFile(request, piece, sizeof piece, &got) && got > 0)
        r.body.append(piece, got);
    }
    // Closed in the reverse of the opening order, children before their parents.
    EXPECT_TRUE(InternetCloseHandle(request));
    EXPECT_TRUE(InternetCloseHandle(connection));
    EXPECT_TRUE(InternetCloseHandle(session));
    return r;
  }

  // Must stay declared before certificates_: members are built in this order, and the certificates
  // are made from this folder.
  std::filesystem::path folder_;
  TestCertificates certificates_;
};

// Compares the full set of header names, so a header the client adds unasked fails the test just
// as a missing one does.
TEST_F(WinInetTest, GetCarriesOnlyItsOwnAndTheCallersHeaders)
{
  TestHttpsServer server(certificates_.CertificateFile(ServerCertificate::Good),
                         certificates_.KeyFile(ServerCertificate::Good));
  server.Answer({200, "OK", {{"Content-Type", "application/atom+xml"}}, "<feed>tags</feed>", true});
  Result r = Send(server.Port(), "GET", "/Services/LumivexWebDataService.svc/Tags",
                  "Accept-Encoding: gzip, deflate\r\nCookie: session=abc\r\n", "");
  ASSERT_TRUE(r.sent) << r.error;
  EXPECT_EQ(r.status, "200");
  EXPECT_EQ(r.statusText, "OK");
  EXPECT_EQ(r.body, "<feed>tags</feed>");
  auto requests = server.Requests();
  // An ASSERT, because requests[0] below would be out of bounds if nothing had arrived.
  ASSERT_EQ(requests.size(), 1u);
  const HttpRequest& q = requests[0];
  EXPECT_EQ(q.method, "GET");
  EXPECT_EQ(q.target, "/Services/LumivexWebDataService.svc/Tags");
  EXPECT_EQ(q.version, "HTTP/1.1");
  // A set drops repeats, so this proves which names are present but not how often each was sent.
  std::set<std::string> names;
  for (const auto& h : q.headers)
    names.insert(h.first);
  EXPECT_EQ(names, (std::set<std::string>{"Host", "User-Agent", "Accept", "Connection", "Accept-Encoding", "Cookie"}));
  // The port is part of Host because the server does not listen on HTTPS's default port.
  EXPECT_EQ(q.Header("Host"), "localhost:" + std::to_string(server.Port()));
  EXPECT_EQ(q.Header("User-Agent"), "Lumivex Desktop/2.9");
  EXPECT_EQ(q.Header("Accept"), "application/atom+xml, application/xml");
  EXPECT_EQ(q.Header("Connection"), "Keep-Alive");
  EXPECT_EQ(q.Header("Accept-Encoding"), "gzip, deflate");
  EXPECT_EQ(q.Header("Cookie"), "session=abc");
}

// The caller's Content-Type has to arrive unchanged and once only, and the length has to be the
// client's own count of the body.
TEST_F(WinInetTest, PostSendsTheBodyWithItsLengthAndNoContentTypeOfItsOwn)
{
  TestHttpsServer server(certificates_.CertificateFile(ServerCertificate::Good),
                         certificates_.KeyFile(ServerCertificate::Good));
  server.Answer({202, "Accepted", {}, "batch answer", true});
  const std::string body(70000, 'b');  // large enough for curl to think of Expect: 100-continue
  Result r = Send(server.Port(), "POST", "/Services/LumivexWebDataService.svc/$batch",
                  "Content-Type: multipart/mixed; boundary=batch_X\r\n", body);
  ASSERT_TRUE(r.sent);
  EXPECT_EQ(r.status, "202");
  EXPECT_EQ(r.statusText, "Accepted");
  EXPECT_EQ(r.body, "batch answer");
  // at() throws when no request was recorded, which fails the test instead of reading past the
  // end.
  auto q = server.Requests().at(0);
  EXPECT_EQ(q.body.size(), body.size());
  EXPECT_EQ(q.Header("Content-Length"), std::to_string(body.size()));
  EXPECT_EQ(q.Header("Content-Type"), "multipart/mixed; boundary=batch_X");
  // With Expect: 100-continue a client holds the body back until the server agrees, so its absence
  // shows that the body goes out directly.
  EXPECT_EQ(q.HeaderCount("Expect"), 0u);
  EXPECT_EQ(q.HeaderCount("Content-Type"), 1u);
}

// Runs three answers through one session and connection, with a new request handle for each, and
// checks every form of HttpQueryInfoA used here: text, number, absent header and short buffer.
TEST_F(WinInetTest, StatusTextContentLengthAndPieces)
{
  TestHttpsServer server(certificates_.CertificateFile(ServerCertificate::Good),
                         certificates_.KeyFile(ServerCertificate::Good));
  HINTERNET session = InternetOpenA("agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  HINTERNET connection = InternetConnectA(session, "localhost", static_cast<INTERNET_PORT>(server.Port()), nullptr,
                                          nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  struct Case {
    HttpResponse answer;
    const char* status;
    const char* text;
    const char* length;  // null: no Content-Length header
  };
  // The reason "Server Went Away" is not the standard one for 500, so it can only come from the
  // server's status line and not from a table of codes. "none here" has 9 characters, hence the
  // length "9".
  const Case cases[] = {
      {{404, "Not Found", {}, "none here", true}, "404", "Not Found", "9"},
      {{500, "Server Went Away", {}, "", true}, "500", "Server Went Away", "0"},
      {{200, "OK", {}, "streamed to the end", false}, "200", "OK", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    server.Answer(c.answer);
    HINTERNET request = HttpOpenRequestA(connection, "GET", "/x", "HTTP/1.1", nullptr, nullptr,
                                         INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_COOKIES, 0);
    ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    char buffer[256];
    // Set to the full size again before each query, because every call writes its result length
    // into it.
    DWORD length = sizeof buffer;
    ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE, buffer, &length, nullptr));
    EXPECT_STREQ(buffer, c.status);
    // With HTTP_QUERY_FLAG_NUMBER the result is a binary DWORD, so the size passed is that of the
    // number and not of a text buffer.
    DWORD number = 0, size = sizeof number;
    ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &number, &size, nullptr));
    EXPECT_EQ(number, static_cast<DWORD>(std::stoul(c.status)));
    length = sizeof buffer;
    ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_TEXT, buffer, &length, nullptr));
    EXPECT_STREQ(buffer, c.text);
    length = sizeof buffer;
    // The result is kept because a missing header is a failure with its own error code, not an
    // empty text.
    BOOL has = HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, buffer, &length, nullptr);
    if (c.length) {
      EXPECT_TRUE(has);
      EXPECT_STREQ(buffer, c.length);
    } else {
      EXPECT_FALSE(has);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));
    }
    // Too small a buffer: the size needed, with its NUL.
    length = 2;
    // Two bytes are too few even for the shortest text here: "OK" takes 3 with its NUL.
    EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_TEXT, buffer, &length, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // On failure the length counts the NUL, unlike on success: "Not Found" gives 10 here and would
    // give 9 above.
    EXPECT_EQ(length, std::strlen(c.text) + 1);
    std::string body;
    // Four bytes split the 19-byte streamed body into at least five reads. The empty body of the
    // 500 answer ends the loop on its first read.
    char piece[4];
    DWORD got = 0;
    while (InternetReadFile(request, piece, sizeof piece, &got) && got)
      body.append(piece, got);
    EXPECT_EQ(body, c.answer.body);
    InternetCloseHandle(request);
  }
  InternetCloseHandle(connection);
  InternetCloseHandle(session);
}

// Sends the same compressed answer twice, first without the decoding option and then with it.
TEST_F(WinInetTest, CompressedAnswersAreDecodedOnlyWhenAsked)
{
  TestHttpsServer server(certificates_.CertificateFile(ServerCertificate::Good),
                         certificates_.KeyFile(ServerCertificate::Good));
  const std::string text = "<feed>" + std::string(2000, 't') + "</feed>";
  const HttpResponse gz{200, "OK", {{"Content-Encoding", "gzip"}}, Gzip(text), true};
  server.Answer(gz);
  // An Accept-Encoding header from the caller does not switch decoding on. The caller then gets
  // the gzip bytes and has to unpack them.
  Result raw = Send(server.Port(), "GET", "/Tags", "Accept-Encoding: gzip, deflate\r\n", "");
  ASSERT_TRUE(raw.sent);
  EXPECT_EQ(raw.body, gz.body) << "handed over as sent";
  server.Answer(gz);
  Result decoded = Send(server.Port(), "GET", "/Tags", nullptr, "", INTERNET_FLAG_SECURE, true);
  ASSERT_TRUE(decoded.sent);
  EXPECT_EQ(decoded.body, text);
  // The server keeps its requests across answers, so index 1 is the second one, which was sent
  // with no headers from the caller.
  EXPECT_EQ(server.Requests().at(1).HeaderCount("Accept-Encoding"), 0u) << "decoding adds no header";
}

// Checks both halves of a refusal: the caller gets the code for the kind of fault, and the server
// records no request, so the cookie was not handed over.
TEST_F(WinInetTest, CertificateFailuresNeverSendTheRequest)
{
  struct Case {
    ServerCertificate certificate;
    DWORD error;
  };
  const Case cases[] = {
      {ServerCertificate::OtherCa, ERROR_INTERNET_INVALID_CA},
      {ServerCertificate::WrongName, ERROR_INTERNET_SEC_CERT_CN_INVALID},
      {ServerCertificate::Expired, ERROR_INTERNET_SEC_CERT_DATE_INVALID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(net::testing::ServerCertificateName(c.certificate));
    // The certificate is fixed when the server is built, so each case starts a server of its own.
    TestHttpsServer server(certificates_.CertificateFile(c.certificate), certificates_.KeyFile(c.certificate));
    // Flags that would ignore a problem on Windows change nothing here.
    Result r =
        Send(server.Port(), "GET", "/Tags", "Cookie: secret\r\n", "",
             INTERNET_FLAG_SECURE | INTERNET_FLAG_IGNORE_CERT_CN_INVALID | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID);
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(server.Requests().empty());
  }
}

TEST_F(WinInetTest, TheSystemStoreDoesNotTrustTheTestAuthority)
{
  TestHttpsServer server(certificates_.CertificateFile(ServerCertificate::Good),
                         certificates_.KeyFile(ServerCertificate::Good));
  // Replaces the authority set by the fixture. The certificate is the Good one that the other
  // tests accept, so the refusal comes from this setting alone. The fixture's destructor resets
  // it.
  WinInetSetTrustedCaFile("");
  Result r = Send(server.Port(), "GET", "/Tags", nullptr, "");
  EXPECT_FALSE(r.sent);
  EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_INTERNET_INVALID_CA));
}

TEST_F(WinInetTest, SecurityFlagsCannotBeSet)
{
  HINTERNET session = InternetOpenA("agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  DWORD ignoreAll = 0x3380;
  // The call has to fail openly with its own code; a silent success would let a caller believe
  // that the checks were relaxed.
  EXPECT_FALSE(InternetSetOptionA(session, INTERNET_OPTION_SECURITY_FLAGS, &ignoreAll, sizeof ignoreAll));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_OPTION_NOT_SETTABLE));
  InternetCloseHandle(session);
}

TEST_F(WinInetTest, ConnectionFailuresMapToWinInetCodes)
{
  // Nothing listens at one port; at the other a socket takes the connection and never speaks.
  int deadPort = 0, silentPort = 0;
  ::close(LoopbackSocket(deadPort, false));
  // Stays open until the last request is over. Closed earlier, it would turn the time-out into a
  // refused connection.
  int silent = LoopbackSocket(silentPort, true);

  // The port was free a moment ago and its socket is closed, so the system refuses the connection
  // at once.
  Result refused = Send(deadPort, "GET", "/", nullptr, "");
  EXPECT_EQ(refused.error, static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
  // The .invalid domain is reserved and never resolves, so this needs no network.
  Result unknown = Send(443, "GET", "/", nullptr, "", INTERNET_FLAG_SECURE, false, "no-such-host.invalid");
  EXPECT_EQ(unknown.error, static_cast<DWORD>(ERROR_INTERNET_NAME_NOT_RESOLVED));
  // The system accepts the TCP connection from the listen queue, then the TLS handshake waits for
  // an answer that does not come. The 300 ms receive time-out ends that wait.
  Result slow = Send(silentPort, "GET", "/", nullptr, "", INTERNET_FLAG_SECURE, false, "localhost", 300);
  EXPECT_EQ(slow.error, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
  ::close(silent);
}

// The system's message table must not answer for these codes, so a program has to find their texts
// elsewhere.
TEST(WinInetErrors, TheSystemHasNoTextForWinInetCodes)
{
  for (DWORD code : {12002u, 12007u, 12029u, 12037u, 12038u, 12045u, 12150u}) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer through this argument,
    // hence the cast. Starting from null shows that a failure leaves it alone.
    char* text = nullptr;
    EXPECT_EQ(
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&text), 0, nullptr),
        0u)
        << code;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
    EXPECT_EQ(text, nullptr);
  }
  // The counterpart: a code that the system does know gives its text, so the failures above are
  // not FormatMessageA refusing everything.
  char buffer[128];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_ACCESS_DENIED,
                           LANG_USER_DEFAULT, buffer, sizeof buffer, nullptr);
  EXPECT_STREQ(buffer, "Access is denied.\r\n");
  // The count leaves out the NUL but includes the line end: 17 characters and "\r\n" make 19.
  EXPECT_EQ(n, std::strlen(buffer));
}

TEST(WinInetHandles, WrongKindsAndStrayPointersAreRefused)
{
  HINTERNET session = InternetOpenA("agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  // A request needs a connection handle. A session is a valid handle of the wrong kind, which has
  // a different error from a pointer that is no handle.
  EXPECT_EQ(HttpOpenRequestA(session, "GET", "/", nullptr, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));
  // The address of a local variable is a readable pointer that was never handed out as a handle.
  int stray = 0;
  EXPECT_FALSE(InternetCloseHandle(&stray));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // No server runs in this test; opening a connection and a request does not yet need one, as
  // nothing is sent.
  HINTERNET connection = InternetConnectA(session, "localhost", 443, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = HttpOpenRequestA(connection, "GET", "/", nullptr, nullptr, nullptr, INTERNET_FLAG_SECURE, 0);
  DWORD length = 16;
  char buffer[16];
  EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE, buffer, &length, nullptr)) << "nothing sent yet";
  // A header line without a colon has no name and is refused.
  EXPECT_FALSE(HttpAddRequestHeadersA(request, "no colon here", static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD));
  // These three calls build on each other: X-A is new and is added, ADD_IF_NEW then fails because
  // it exists, and REPLACE succeeds for the same reason.
  EXPECT_TRUE(HttpAddRequestHeadersA(request, "X-A: 1\r\n", static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD));
  EXPECT_FALSE(HttpAddRequestHeadersA(request, "X-A: 2\r\n", static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW));
  EXPECT_TRUE(HttpAddRequestHeadersA(request, "X-A: 3\r\n", static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_REPLACE));
  InternetCloseHandle(request);
  InternetCloseHandle(connection);
  InternetCloseHandle(session);
}

}  // namespace

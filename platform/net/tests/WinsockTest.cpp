// Winsock over host sockets: the contract the programs rely on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "win/bluetooth.h"
#include "win/error.h"
#include "win/handle.h"
#include "win/sync.h"
#include "win/thread.h"
#include "win/winsock.h"

namespace {

// Holds one WSAStartup for its scope. Declared first in a test, it is destroyed last, so the
// sockets are used and closed while Winsock is still started.
class WinsockSession {
public:
  WinsockSession() { EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data_), 0); }
  ~WinsockSession() { WSACleanup(); }
  const WSADATA& Data() const { return data_; }

private:
  WSADATA data_{};
};

// A listening loopback socket and its port.
SOCKET Listen(u_short& port)
{
  // The address keeps port 0, so the system chooses a free port. getsockname reads it back, which
  // lets tests run side by side without agreeing on numbers.
  SOCKET server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  EXPECT_NE(server, INVALID_SOCKET);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(listen(server, SOMAXCONN), 0);
  // Goes in as the size of the buffer and comes back as the size of the address. Winsock uses int
  // here, not socklen_t.
  int length = sizeof address;
  EXPECT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
  port = ntohs(address.sin_port);
  return server;
}

// Returns once the connection stands. The listening side's queue completes it without an accept,
// so a test can connect and then accept on the same thread.
SOCKET ConnectTo(u_short port)
{
  SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << WSAGetLastError();
  return client;
}

// Needs a process in which no startup is outstanding, so each test here has to pair its WSAStartup
// with a WSACleanup.
TEST(PlatformNetWinsock, NothingBeforeStartup)
{
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  {
    WinsockSession session;
    EXPECT_EQ(session.Data().wVersion, MAKEWORD(2, 2));
    WSADATA older{};
    // Startups are counted: this second one has its own cleanup and leaves the session's in force.
    // The version granted is the lower one asked for, 1.0.
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &older), 0);
    EXPECT_EQ(older.wVersion, MAKEWORD(1, 0));
    EXPECT_EQ(WSACleanup(), 0);
  }
  // The session's cleanup was the last, so the missing startup is reported before the handle is
  // looked at; otherwise the error would be WSAENOTSOCK.
  EXPECT_EQ(closesocket(5), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(PlatformNetWinsock, LoopbackExchange)
{
  WinsockSession session;
  u_short port = 0;
  SOCKET server = Listen(port);
  ASSERT_NE(port, 0);
  SOCKET client = ConnectTo(port);
  sockaddr_in peer{};
  int peerLength = sizeof peer;
  SOCKET accepted = accept(server, reinterpret_cast<sockaddr*>(&peer), &peerLength);
  ASSERT_NE(accepted, INVALID_SOCKET);
  EXPECT_EQ(peer.sin_family, AF_INET);
  EXPECT_EQ(ntohl(peer.sin_addr.s_addr), INADDR_LOOPBACK);

  const std::string big(200000, 'x');
  // Needs its own thread: 200000 bytes may exceed what the socket buffers hold, and send would
  // then block until this thread reads. The result must be the full count, not a part.
  std::thread writer([&] { EXPECT_EQ(send(client, big.data(), static_cast<int>(big.size()), 0), 200000); });
  std::string received;
  char buffer[4096];
  // A stream has no message limits, so each recv may return less than the buffer holds and the
  // pieces are collected until all have come.
  while (received.size() < big.size()) {
    const int n = recv(accepted, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    received.append(buffer, static_cast<size_t>(n));
  }
  writer.join();
  EXPECT_EQ(received, big);

  // The peer's close reads as the end of the stream.
  EXPECT_EQ(send(accepted, "ok", 2, 0), 2);
  // Closes only the sending direction. The two bytes already sent still arrive first, and the recv
  // after them returns 0.
  EXPECT_EQ(shutdown(accepted, SD_SEND), 0);
  EXPECT_EQ(recv(client, buffer, sizeof buffer, 0), 2);
  EXPECT_EQ(recv(client, buffer, sizeof buffer, 0), 0);

  EXPECT_EQ(closesocket(client), 0);
  EXPECT_EQ(closesocket(accepted), 0);
  EXPECT_EQ(closesocket(server), 0);
  // A closed socket's handle must not work again, so a second close is an error.
  EXPECT_EQ(closesocket(server), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(PlatformNetWinsock, ErrorsHaveWinsockCodes)
{
  WinsockSession session;
  u_short port = 0;
  SOCKET server = Listen(port);
  // Closed at once to get a port where nothing listens, so the connect below is refused.
  closesocket(server);
  SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  // Four bytes cannot hold a sockaddr_in, so the length is rejected with WSAEFAULT and no
  // connection is tried.
  EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), 4), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  int value = 1;
  EXPECT_EQ(setsockopt(client, SOL_SOCKET, 0x7777, reinterpret_cast<char*>(&value), sizeof value), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
  // Only stream sockets are offered here; an IPv4 datagram socket is refused as well as an unknown
  // address family.
  EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
  EXPECT_EQ(socket(77, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
  EXPECT_EQ(recv(999999, reinterpret_cast<char*>(&value), 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  closesocket(client);
}

TEST(PlatformNetWinsock, ReceiveTimeOutAndOptions)
{
  WinsockSession session;
  u_short port = 0;
  SOCKET server = Listen(port);
  SOCKET client = ConnectTo(port);
  SOCKET accepted = accept(server, nullptr, nullptr);
  ASSERT_NE(accepted, INVALID_SOCKET);

  // Winsock takes this time-out as a DWORD of milliseconds, where host sockets use a timeval.
  // Reading it back must give the same 150.
  const DWORD timeout = 150;
  ASSERT_EQ(setsockopt(accepted, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout), 0);
  DWORD read = 0;
  int length = sizeof read;
  ASSERT_EQ(getsockopt(accepted, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&read), &length), 0);
  EXPECT_EQ(read, 150u);
  char byte = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(recv(accepted, &byte, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  // 10 ms less than the time-out, to allow for rounding between the two clocks. The point is that
  // recv did wait.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));

  // A flag given in one byte, as BOOL options may be.
  const char on = 1;
  EXPECT_EQ(setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, 1), 0);
  int nodelay = 0;
  length = sizeof nodelay;
  EXPECT_EQ(getsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&nodelay), &length), 0);
  // Any value but 0 means on, so the test does not insist on 1.
  EXPECT_NE(nodelay, 0);

  // Non-blocking mode and the bytes waiting.
  u_long mode = 1;
  // From here recv no longer waits for the 150 ms time-out but returns at once with
  // WSAEWOULDBLOCK.
  EXPECT_EQ(ioctlsocket(accepted, FIONBIO, &mode), 0);
  EXPECT_EQ(recv(accepted, &byte, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  EXPECT_EQ(send(client, "abc", 3, 0), 3);
  u_long waiting = 0;
  // The bytes may take a moment to cross the loopback, so this polls up to 100 times at 5 ms,
  // about half a second in all.
  for (int i = 0; i < 100 && waiting < 3; ++i) {
    ioctlsocket(accepted, FIONREAD, &waiting);
    if (waiting < 3)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(waiting, 3u);
  char text[4] = {};
  // MSG_PEEK leaves the bytes queued, so the next recv gets the same three. The zeroed fourth
  // element of text ends the string.
  EXPECT_EQ(recv(accepted, text, 3, MSG_PEEK), 3);
  EXPECT_EQ(recv(accepted, text, 3, 0), 3);
  EXPECT_STREQ(text, "abc");
  closesocket(client);
  closesocket(accepted);
  closesocket(server);
}

// closesocket from another thread, and a stop request to the blocked
// thread, wake calls that wait without a time-out.
TEST(PlatformNetWinsock, BlockedCallsAreWoken)
{
  WinsockSession session;
  u_short port = 0;
  SOCKET server = Listen(port);
  // The closing thread cannot know that the other is inside its call yet:
  // a call that starts after the close finds no socket.
  std::atomic<int> acceptError{0};
  std::atomic<bool> started{false};
  std::thread acceptor([&] {
    started = true;
    EXPECT_EQ(accept(server, nullptr, nullptr), INVALID_SOCKET);
    acceptError = WSAGetLastError();
  });
  while (!started)
    std::this_thread::yield();
  // Gives the thread time to enter accept. It is no guarantee, so two error codes are accepted
  // below.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(closesocket(server), 0);
  // Would hang here if closesocket did not wake the blocked call.
  acceptor.join();
  EXPECT_TRUE(acceptError.load() == WSAEINTR || acceptError.load() == WSAENOTSOCK) << acceptError.load();

  // The first listener is gone, so a new one is made, which also writes a new port.
  server = Listen(port);
  SOCKET client = ConnectTo(port);
  SOCKET accepted = accept(server, nullptr, nullptr);
  std::atomic<int> recvError{0};
  // Still true from the first thread; without the reset the wait below would not wait for the
  // reader.
  started = false;
  std::thread reader([&] {
    started = true;
    char byte;
    EXPECT_EQ(recv(accepted, &byte, 1, 0), SOCKET_ERROR);
    recvError = WSAGetLastError();
  });
  while (!started)
    std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(closesocket(accepted), 0);
  reader.join();
  EXPECT_TRUE(recvError.load() == WSAEINTR || recvError.load() == WSAENOTSOCK) << recvError.load();
  closesocket(client);

  client = ConnectTo(port);
  // The far end of client. It sends nothing and stays open, since closing it would let recv return
  // 0 instead of waiting.
  SOCKET quiet = accept(server, nullptr, nullptr);
  // A lambda passed as a thread function cannot capture, so the thread gets its state through this
  // pointer. It lives on this stack and must outlast the thread, hence the wait before the test
  // goes on.
  struct Context {
    SOCKET s;
    int error;
    std::atomic<bool> started;
  } context{client, 0, false};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* c = static_cast<Context*>(p);
        c->started = true;
        char byte;
        if (recv(c->s, &byte, 1, 0) == SOCKET_ERROR)
          c->error = WSAGetLastError();
        return 0;
      },
      &context, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // A stop asked before or during the wait wakes it either way.
  while (!context.started)
    std::this_thread::yield();
  // The thread is not cut off inside recv: the call returns an error and the lambda goes on to
  // store it, which the check of context.error relies on.
  EXPECT_TRUE(TerminateThread(thread, 7));
  // Limited to 5 seconds, so a thread that is not woken fails the test instead of hanging it.
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  CloseHandle(thread);
  // One code only this time: the socket is still open, so WSAENOTSOCK cannot occur.
  EXPECT_EQ(context.error, WSAEINTR);
  closesocket(quiet);
  closesocket(client);
  closesocket(server);
}

TEST(PlatformNetWinsock, InetAddressTexts)
{
  WinsockSession session;
  struct Case {
    const char* text;
    uint32_t address;
    u_short port;
  };
  const Case cases[] = {
      {"127.0.0.1", 0x7f000001u, 0},
      {"10.1.2.3:8080", 0x0a010203u, 8080},
      {"255.255.255.255", 0xffffffffu, 0},
  };
  for (const Case& c : cases) {
    sockaddr_in address{};
    int length = sizeof address;
    ASSERT_EQ(WSAStringToAddressA(const_cast<char*>(c.text), AF_INET, nullptr, reinterpret_cast<sockaddr*>(&address),
                                  &length),
              0)
        << c.text;
    EXPECT_EQ(ntohl(address.sin_addr.s_addr), c.address);
    EXPECT_EQ(ntohs(address.sin_port), c.port);
    char text[64];
    DWORD textLength = sizeof text;
    ASSERT_EQ(WSAAddressToStringA(reinterpret_cast<sockaddr*>(&address), sizeof address, nullptr, text, &textLength),
              0);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(textLength, std::strlen(c.text) + 1);
  }
  // Among these are too few and too many parts, a part above 255, letters, and a port above 65535.
  for (const char* bad : {"1.2.3", "1.2.3.4.5", "256.1.1.1", "a.b.c.d", "1.2.3.4:99999", ""}) {
    sockaddr_in address{};
    int length = sizeof address;
    EXPECT_EQ(
        WSAStringToAddressA(const_cast<char*>(bad), AF_INET, nullptr, reinterpret_cast<sockaddr*>(&address), &length),
        SOCKET_ERROR)
        << bad;
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL) << bad;
  }
}

}  // namespace

/*
 * Wraps the host's TCP socket calls in plain integers and byte pointers, and translates Win32
 * option numbers and errno values through two constant tables. Send and Recv return at once, so a
 * caller that wants to block pairs them with Wait: try the transfer, wait when errno is EAGAIN,
 * then try again. Wait can also watch a descriptor made by NewWake, which Signal makes readable to
 * end the wait early. Nothing is remembered between calls; the descriptors belong to the caller,
 * who releases them with Close.
 */
#include "host_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace net::host {

namespace {

// Win32 option numbers and the host's.
struct OptionRow {
  int level;
  int name;
  int hostLevel;
  int hostName;
};
const OptionRow OptionRows[] = {
    {0xffff, 0x0004, SOL_SOCKET, SO_REUSEADDR}, {0xffff, 0x0008, SOL_SOCKET, SO_KEEPALIVE},
    {0xffff, 0x1001, SOL_SOCKET, SO_SNDBUF},    {0xffff, 0x1002, SOL_SOCKET, SO_RCVBUF},
    {0xffff, 0x1007, SOL_SOCKET, SO_ERROR},     {0xffff, 0x1008, SOL_SOCKET, SO_TYPE},
    {6, 0x0001, IPPROTO_TCP, TCP_NODELAY},
};

// errno values and the WSAE* codes.
struct ErrorRow {
  int error;
  int wsa;
};
// Several errno values share one code (EMFILE and ENFILE both give 10024, ECONNRESET and EPIPE
// both 10054), so the table cannot be read backwards. On Linux EWOULDBLOCK equals EAGAIN and needs
// no row.
const ErrorRow ErrorRows[] = {
    {EINTR, 10004},           {EBADF, 10009},         {EACCES, 10013},       {EFAULT, 10014},
    {EINVAL, 10022},          {EMFILE, 10024},        {ENFILE, 10024},       {EAGAIN, 10035},
    {EINPROGRESS, 10036},     {EALREADY, 10037},      {ENOTSOCK, 10038},     {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},    {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},    {EPFNOSUPPORT, 10046}, {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},      {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},     {ENETUNREACH, 10051},
    {ENETRESET, 10052},       {ECONNABORTED, 10053},  {ECONNRESET, 10054},   {EPIPE, 10054},
    {ENOBUFS, 10055},         {ENOMEM, 10055},        {EISCONN, 10056},      {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},       {ETIMEDOUT, 10060},     {ECONNREFUSED, 10061}, {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},
};

}  // namespace

int TcpSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP); }

int Close(int fd) { return ::close(fd); }

int SetNonBlocking(int fd, bool on)
{
  // The current flags are read first so that only O_NONBLOCK changes and the other status flags
  // stay as they were.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0)
    return -1;
  return ::fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
}

int Bind(int fd, const void* address, uint32_t length)
{
  return ::bind(fd, static_cast<const sockaddr*>(address), length);
}

int BindLoopback(int fd, uint16_t& port)
{
  // The port stays 0 from the value initialization, which asks the kernel to pick a free one.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return -1;
  // Only getsockname can tell which port was picked; it comes back in network order.
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return -1;
  port = ntohs(address.sin_port);
  return 0;
}

int Listen(int fd, int backlog) { return ::listen(fd, backlog); }

// Both ends must be AF_INET, because /proc/net/tcp lists IPv4 sockets only.
long LoopbackPeerUser(int fd)
{
  sockaddr_in local{}, peer{};
  socklen_t length = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET)
    return -1;
  length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET)
    return -1;
  // The peer's own row: its address is our remote one and the other way round.
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%08X:%04X %08X:%04X", peer.sin_addr.s_addr, ntohs(peer.sin_port),
                local.sin_addr.s_addr, ntohs(local.sin_port));
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, from, to, state, queues, timer, retransmits;
    long uid = -1;
    // The queue sizes and the timer pair are each joined by a colon and so read as one word, which
    // makes the uid the eighth field.
    if (!(fields >> slot >> from >> to >> state >> queues >> timer >> retransmits >> uid))
      continue;
    if (from + " " + to == wanted)
      return uid;
  }
  return -1;
}

int Accept(int fd, void* address, uint32_t* length)
{
  // The address goes to local storage first, so a short caller buffer gets only what fits while
  // *length still reports the full size: a buffer of 8 for a 16-byte address receives 8 bytes and
  // the length 16. On Linux the accepted socket does not inherit O_NONBLOCK from the listener.
  sockaddr_storage peer{};
  socklen_t peerLength = sizeof peer;
  const int client = ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
  if (client >= 0 && address != nullptr && length != nullptr) {
    const uint32_t n = *length < peerLength ? *length : peerLength;
    std::copy_n(reinterpret_cast<const char*>(&peer), n, static_cast<char*>(address));
    *length = peerLength;
  }
  return client;
}

int Connect(int fd, const void* address, uint32_t length)
{
  return ::connect(fd, static_cast<const sockaddr*>(address), length);
}

int ConnectLoopback(int fd, uint16_t port)
{
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

int PendingError(int fd)
{
  // Reading SO_ERROR also clears it, so a second call returns 0. If the query itself fails, its
  // errno is returned in place of the pending error.
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
    return errno;
  return error;
}

long Send(int fd, const void* data, size_t size, bool outOfBand)
{
  // MSG_DONTWAIT keeps this one call from blocking whatever the descriptor's mode. With
  // MSG_NOSIGNAL a closed connection shows up as EPIPE.
  return ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT | (outOfBand ? MSG_OOB : 0));
}

long Recv(int fd, void* data, size_t size, bool peek, bool outOfBand)
{
  // For a non-zero size, 0 means the peer has ended its sending side; no data yet is -1 with
  // EAGAIN.
  return ::recv(fd, data, size, MSG_DONTWAIT | (peek ? MSG_PEEK : 0) | (outOfBand ? MSG_OOB : 0));
}

int Shutdown(int fd, int how) { return ::shutdown(fd, how); }

bool HostOption(int level, int name, int& hostLevel, int& hostName)
{
  // The outputs are left untouched when no row matches.
  for (const OptionRow& row : OptionRows)
    if (row.level == level && row.name == name) {
      hostLevel = row.hostLevel;
      hostName = row.hostName;
      return true;
    }
  return false;
}

int SetOption(int fd, int hostLevel, int hostName, const void* value, uint32_t length)
{
  return ::setsockopt(fd, hostLevel, hostName, value, length);
}

int GetOption(int fd, int hostLevel, int hostName, void* value, uint32_t* length)
{
  socklen_t n = *length;
  const int result = ::getsockopt(fd, hostLevel, hostName, value, &n);
  *length = n;
  return result;
}

int GetName(int fd, void* address, uint32_t* length)
{
  socklen_t n = *length;
  const int result = ::getsockname(fd, static_cast<sockaddr*>(address), &n);
  *length = n;
  return result;
}

int GetPeer(int fd, void* address, uint32_t* length)
{
  socklen_t n = *length;
  const int result = ::getpeername(fd, static_cast<sockaddr*>(address), &n);
  *length = n;
  return result;
}

int BytesReadable(int fd, int& count) { return ::ioctl(fd, FIONREAD, &count); }

int NewWake() { return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void Signal(int wake)
{
  // An eventfd takes exactly eight bytes and adds them to its counter, so several signals before a
  // read merge into one. Wait does not read the counter: once signalled, later waits on the same
  // descriptor keep returning Woken until it is read elsewhere.
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
}

WaitResult Wait(int fd, bool write, int timeoutMs, int wake)
{
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so an interrupted poll resumes with the time left: a 500 ms wait
  // interrupted after 200 ms polls for another 300.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    pollfd fds[2] = {{fd, static_cast<short>(write ? POLLOUT : POLLIN), 0}, {wake, POLLIN, 0}};
    int wait = -1;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    // Without a wake descriptor only the first entry is passed, and fds[1] is not looked at
    // afterwards.
    const int n = ::poll(fds, wake >= 0 ? 2 : 1, wait);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return WaitResult::Failed;
    }
    // Tested before the socket, so a wake wins when both are ready.
    if (wake >= 0 && (fds[1].revents & POLLIN))
      return WaitResult::Woken;
    if (n == 0)
      return WaitResult::Timeout;
    // An error or hang-up is "ready": the call that follows reports it.
    return WaitResult::Ready;
  }
}

int WsaErrorOf(int error)
{
  for (const ErrorRow& row : ErrorRows)
    if (row.error == error)
      return row.wsa;
  // An error of 0 ends up here too, so callers must rule out success first.
  return 10022;  // WSAEINVAL
}

}  // namespace net::host

// The Winsock calls: AF_INET straight onto host sockets, AF_BTH (RFCOMM)
// onto loopback ones.
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include "host_socket.h"
#include "net/bluetooth_world.h"
#include "socket_table.h"
#include "win/bluetooth.h"
#include "win/error.h"
#include "win/winsock.h"

namespace net {

namespace {

// Successful WSAStartup calls less the WSACleanup calls that matched them. It does not drop below
// zero, and socket and closesocket refuse to work while it is zero.
std::atomic<int> startups{0};

// How long accept waits for a Bluetooth client to name its radio.
constexpr DWORD PreambleTimeoutMs = 5000;
// How often accept looks at the clients still naming theirs, and how many
// it keeps waiting.
constexpr DWORD PendingPollMs = 20;
constexpr size_t MaxPendingPeers = 64;

// Locks acceptLock itself, and a std::mutex cannot be locked twice by one thread, so the caller
// must not hold it.
bool HasPendingPeers(const std::shared_ptr<SocketEntry>& listener)
{
  std::lock_guard<std::mutex> hold(listener->acceptLock);
  return !listener->pendingPeers.empty();
}

// A client is the device whose radio address it names when that device's
// Bluetooth folder (in the machine's device table) belongs to the user who
// runs the client: a device is the machine that owns its folder, and no
// other user of the host can claim to be it. A device the table does not
// know has nothing to be checked against.
bool IsWhoItNames(int fd, uint64_t address)
{
  const std::filesystem::path folder = bt::FolderOf(bt::ReadDeviceTable(), address);
  struct stat info {};
  if (folder.empty() || ::stat(folder.c_str(), &info) != 0)
    return true;
  // A negative answer refuses the client. It is tested before the cast because uid_t is unsigned
  // on the host, and -1 would turn into a large number that looks like a user id.
  const long user = host::LoopbackPeerUser(fd);
  return user >= 0 && static_cast<uid_t>(user) == info.st_uid;
}

// The first pending client of a Bluetooth listener whose address has come
// in full (blocking again, as an accepted socket is); those that closed,
// failed or let their time pass are dropped on the way.
std::shared_ptr<SocketEntry> TakeNamedPeer(const std::shared_ptr<SocketEntry>& listener)
{
  // Held for the whole walk: several threads may call accept on one listener, and each of them
  // reads into this list and erases from it.
  std::lock_guard<std::mutex> hold(listener->acceptLock);
  const auto now = std::chrono::steady_clock::now();
  auto& pending = listener->pendingPeers;
  for (auto it = pending.begin(); it != pending.end();) {
    // Asks only for the bytes still missing, so that whatever the client sends after its address
    // stays in the socket for recv. With got at 3, up to 5 bytes are read to preamble + 3.
    const long n = host::Recv(it->client->fd, reinterpret_cast<char*>(it->preamble) + it->got,
                              static_cast<size_t>(8 - it->got), false, false);
    if (n > 0)
      it->got += static_cast<int>(n);
    // Nothing has arrived yet, which is no failure. errno still belongs to the Recv above, so no
    // other call may come between them.
    const bool waiting = n < 0 && (errno == EAGAIN || errno == EINTR);
    // Tested before the deadline, so an address that is complete at this look counts even when its
    // time has just run out.
    if (it->got == 8) {
      std::shared_ptr<SocketEntry> client = std::move(it->client);
      uint64_t address = 0;
      // Puts together the little-endian bytes ConnectBluetooth sends: 55 44 33 22 11 00 00 00
      // gives 0x001122334455.
      for (int i = 0; i < 8; ++i)
        address |= static_cast<uint64_t>(it->preamble[i]) << (8 * i);
      // Erased before the check, so a client that fails it is already off the list and the walk
      // goes on with the next one.
      it = pending.erase(it);
      if (!IsWhoItNames(client->fd, address))
        continue;
      host::SetNonBlocking(client->fd, false);
      // A connected client has the listener's own address and channel as its local side;
      // getsockname and getpeername answer from these fields, not from the loopback socket.
      client->btPeer = address;
      client->btLocal = listener->btLocal;
      client->channel = listener->channel;
      return client;
    }
    // Zero bytes means the client closed before its address was complete. A client that sent only
    // a part stays on the list until its deadline, and its bytes are kept in preamble.
    if ((n == 0 || (n < 0 && !waiting)) || now >= it->deadline)
      it = pending.erase(it);
    else
      ++it;
  }
  return nullptr;
}

bool IsBluetooth(const SocketEntry& entry) { return entry.family == AF_BTH; }

// A call that ended with errno: its WSAE* code.
int FailErrno() { return Fail(host::WsaErrorOf(errno)); }

// Fills a SOCKADDR_BTH for the caller. When the buffer is shorter, the leading bytes are copied
// and *namelen still reports the full size, so the caller can tell that the address was cut.
void StoreBluetoothAddress(uint64_t address, uint32_t channel, struct sockaddr* name, int* namelen)
{
  SOCKADDR_BTH out{};
  out.addressFamily = AF_BTH;
  out.btAddr = address;
  out.port = channel;
  const int n = *namelen < static_cast<int>(sizeof out) ? *namelen : static_cast<int>(sizeof out);
  std::memcpy(name, &out, static_cast<size_t>(n));
  *namelen = sizeof out;
}

// Sends all bytes; the count sent or -1 with the WSAE* code in error.
int SendAll(const std::shared_ptr<SocketEntry>& entry, const char* data, int length, bool outOfBand, int& error)
{
  // A length of 0 skips the loop and returns 0 without touching the host socket.
  int sent = 0;
  while (sent < length) {
    const long n = host::Send(entry->fd, data + sent, static_cast<size_t>(length - sent), outOfBand);
    if (n >= 0) {
      sent += static_cast<int>(n);
      continue;
    }
    if (errno != EAGAIN && errno != EINTR) {
      error = host::WsaErrorOf(errno);
      return -1;
    }
    // A non-blocking socket reports what it got rid of: if 600 of 1000 bytes went out before the
    // host was full, the result is 600, and only a call that sent nothing fails with
    // WSAEWOULDBLOCK.
    if (entry->nonBlocking) {
      if (sent > 0)
        return sent;
      error = WSAEWOULDBLOCK;
      return -1;
    }
    // sendTimeout limits each wait and not the whole call: every time the host takes more bytes,
    // the next wait starts with the full time again.
    BlockingWait wait(entry);
    if (const int code = wait.Until(true, entry->sendTimeout)) {
      error = code;
      return -1;
    }
  }
  return sent;
}

// One receive; 0 at the end of the stream, -1 with the WSAE* code in error.
int ReceiveSome(const std::shared_ptr<SocketEntry>& entry, char* data, int length, bool peek, bool outOfBand,
                DWORD timeoutMs, int& error)
{
  // Returns with the first bytes that come, so the count may be less than length. The loop is
  // there because being readable is only a hint: another thread may take the bytes first, and then
  // Recv has to be tried and waited for again.
  for (;;) {
    const long n = host::Recv(entry->fd, data, static_cast<size_t>(length), peek, outOfBand);
    if (n >= 0)
      return static_cast<int>(n);
    if (errno != EAGAIN && errno != EINTR) {
      error = host::WsaErrorOf(errno);
      return -1;
    }
    if (entry->nonBlocking) {
      error = WSAEWOULDBLOCK;
      return -1;
    }
    BlockingWait wait(entry);
    if (const int code = wait.Until(false, timeoutMs)) {
      error = code;
      return -1;
    }
  }
}

// Connects the host socket and waits for it (wakeable by closesocket).
int ConnectHost(const std::shared_ptr<SocketEntry>& entry, const void* address, uint32_t length, uint16_t loopbackPort)
{
  // Non-blocking for the time of the connect, so that the host call returns at once and the
  // waiting is done in BlockingWait. A loopbackPort other than 0 selects the loopback connect, and
  // address and length are then not used.
  host::SetNonBlocking(entry->fd, true);
  const int result =
      loopbackPort != 0 ? host::ConnectLoopback(entry->fd, loopbackPort) : host::Connect(entry->fd, address, length);
  int error = 0;
  if (result != 0) {
    // EINPROGRESS is the normal start of a connect on a non-blocking socket; any other errno is
    // final.
    if (errno != EINPROGRESS) {
      error = host::WsaErrorOf(errno);
    } else if (entry->nonBlocking) {
      return Fail(WSAEWOULDBLOCK);
    } else {
      BlockingWait wait(entry);
      error = wait.Until(true, 0);
      if (error == 0) {
        // The socket becomes writable when the connect succeeds and also when it fails, so the
        // outcome has to be fetched from the pending error, where 0 means connected.
        const int pending = host::PendingError(entry->fd);
        error = pending != 0 ? host::WsaErrorOf(pending) : 0;
      }
    }
  }
  // The error is already held in a local by now, because this call may overwrite errno.
  host::SetNonBlocking(entry->fd, false);
  if (error != 0)
    return Fail(error);
  return 0;
}

// Gives the socket a loopback port of its own and records that port under an RFCOMM channel in the
// local device's folder, where ConnectBluetooth finds it again through PortOfChannel.
int BindBluetooth(const std::shared_ptr<SocketEntry>& entry, const struct sockaddr* name, int namelen)
{
  if (namelen < static_cast<int>(sizeof(SOCKADDR_BTH)))
    return Fail(WSAEFAULT);
  SOCKADDR_BTH address;
  // Copied out instead of cast, as the caller's buffer need not be aligned for a SOCKADDR_BTH.
  std::memcpy(&address, name, sizeof address);
  if (address.addressFamily != AF_BTH || address.port > BT_PORT_MAX)
    return Fail(WSAEINVAL);
  // Channel 0 stands for "not bound", so a second bind is refused here.
  if (entry->channel != 0)
    return Fail(WSAEINVAL);
  const bt::DeviceTable table = bt::ReadDeviceTable();
  if (!table.local)
    return Fail(WSAENETDOWN);
  // Address 0 leaves the radio open and is accepted; otherwise it has to be the local one.
  if (address.btAddr != 0 && address.btAddr != table.local->address)
    return Fail(WSAEADDRNOTAVAIL);
  // The loopback port has to exist before a channel is taken, because the channel is recorded
  // together with that port.
  uint16_t port = 0;
  if (host::BindLoopback(entry->fd, port) != 0)
    return FailErrno();
  const uint32_t channel = bt::TakeChannel(table.local->folder, address.port, port, entry->channelFile);
  if (channel == 0)
    return Fail(WSAEADDRINUSE);
  // Set only once everything has succeeded, as listen and a further bind read a channel other than
  // 0 as "bound".
  entry->channel = channel;
  entry->btLocal = table.local->address;
  return 0;
}

// Finds the device's folder by its address, then the channel, then the loopback port behind the
// channel, and connects to that port. Each step that finds nothing has its own error: WSAETIMEDOUT
// for an unknown device, WSASERVICE_NOT_FOUND for the service class, WSAECONNREFUSED for the
// channel.
int ConnectBluetooth(const std::shared_ptr<SocketEntry>& entry, const struct sockaddr* name, int namelen)
{
  if (namelen < static_cast<int>(sizeof(SOCKADDR_BTH)))
    return Fail(WSAEFAULT);
  SOCKADDR_BTH address;
  std::memcpy(&address, name, sizeof address);
  if (address.addressFamily != AF_BTH || address.port > BT_PORT_MAX)
    return Fail(WSAEINVAL);
  const bt::DeviceTable table = bt::ReadDeviceTable();
  if (!table.local)
    return Fail(WSAENETDOWN);
  const std::filesystem::path folder = bt::FolderOf(table, address.btAddr);
  if (folder.empty())
    return Fail(WSAETIMEDOUT);
  uint32_t channel = address.port;
  if (channel == 0) {
    // The channel of the newest live record of the service class.
    const GUID wanted = address.serviceClassId;
    // There is no break, so the last match wins. Records whose channel has no port are passed
    // over: with matches on channels 3, 5 and 7 where 7 has none, the result is 5.
    for (const bt::ServiceRecord& record : bt::ReadServices(folder))
      if (bt::SameGuid(record.serviceClass, wanted) && bt::PortOfChannel(folder, record.channel) != 0)
        channel = record.channel;
    if (channel == 0)
      return Fail(WSASERVICE_NOT_FOUND);
  }
  // Asked again even after the search above: a channel given by the caller has not been looked up
  // yet, and a found one may have gone in the meantime.
  const uint16_t port = bt::PortOfChannel(folder, channel);
  if (port == 0)
    return Fail(WSAECONNREFUSED);
  // ConnectHost has already set the error code, so it must not be set again here.
  if (ConnectHost(entry, nullptr, 0, port) != 0)
    return SOCKET_ERROR;
  // The peer learns who called: our radio's address, little-endian.
  uint8_t preamble[8];
  // Lowest byte first, in the order TakeNamedPeer puts them together. Both loops have to change
  // together, as does the length of 8.
  for (int i = 0; i < 8; ++i)
    preamble[i] = static_cast<uint8_t>(table.local->address >> (8 * i));
  int error = 0;
  if (SendAll(entry, reinterpret_cast<const char*>(preamble), 8, false, error) != 8)
    return Fail(error);
  // Filled in after the address has gone out, so getpeername keeps answering WSAENOTCONN when the
  // connect failed.
  entry->btLocal = table.local->address;
  entry->btPeer = address.btAddr;
  entry->peerChannel = channel;
  return 0;
}

}  // namespace

bool WinsockStarted() { return startups.load() > 0; }

}  // namespace net

using namespace net;

// Errors are returned directly and not set through Fail. The major version is in the low byte:
// 0x0202 is 2.2 and 0x0101 is 1.1. A request for 3.0 succeeds and is answered with 2.2.
extern "C" int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData)
{
  const BYTE major = static_cast<BYTE>(wVersionRequested & 0xff);
  const BYTE minor = static_cast<BYTE>(wVersionRequested >> 8);
  if (major < 1)
    return WSAVERNOTSUPPORTED;
  if (lpWSAData == nullptr)
    return WSAEFAULT;
  // The version given back is the one asked for, at most 2.2.
  const WORD version = major > 2 || (major == 2 && minor > 2) ? MAKEWORD(2, 2) : wVersionRequested;
  std::memset(lpWSAData, 0, sizeof *lpWSAData);
  lpWSAData->wVersion = version;
  lpWSAData->wHighVersion = MAKEWORD(2, 2);
  std::strcpy(lpWSAData->szDescription, "WinSock 2.0");
  std::strcpy(lpWSAData->szSystemStatus, "Running");
  lpWSAData->iMaxSockets = version >= MAKEWORD(2, 0) ? 0 : 32767;
  lpWSAData->iMaxUdpDg = version >= MAKEWORD(2, 0) ? 0 : 65467;
  // Counted only on success, so a failed call needs no WSACleanup.
  ++startups;
  return 0;
}

extern "C" int WINAPI WSACleanup()
{
  int count = startups.load();
  // A failed exchange reloads count, so the loop tries again with the current value and stops at
  // zero. After a successful one count keeps the value from before: going from 1 to 0 leaves it at
  // 1, and the test below sees that something was there to release.
  while (count > 0 && !startups.compare_exchange_weak(count, count - 1)) {}
  if (count <= 0)
    return Fail(WSANOTINITIALISED);
  return 0;
}

// Winsock errors share the thread's Win32 last error, so a later Win32 call may replace them.
extern "C" int WINAPI WSAGetLastError() { return static_cast<int>(GetLastError()); }

extern "C" void WINAPI WSASetLastError(int iError) { SetLastError(static_cast<DWORD>(iError)); }

// Both families end up as a host TCP socket; the family kept in the entry decides later how bind,
// connect and accept treat it. A wrong type is reported before a wrong protocol, and protocol 0
// stands for the family's own.
SOCKET WINAPI socket(int af, int type, int protocol)
{
  if (!WinsockStarted()) {
    Fail(WSANOTINITIALISED);
    return INVALID_SOCKET;
  }
  if (af == AF_BTH) {
    if (type != SOCK_STREAM || (protocol != BTHPROTO_RFCOMM && protocol != 0)) {
      Fail(type != SOCK_STREAM ? WSAESOCKTNOSUPPORT : WSAEPROTONOSUPPORT);
      return INVALID_SOCKET;
    }
    // Without a local device in the table there is no radio, and the address family counts as
    // unsupported.
    if (!bt::ReadDeviceTable().local) {
      Fail(WSAEAFNOSUPPORT);
      return INVALID_SOCKET;
    }
  } else if (af != AF_INET) {
    Fail(WSAEAFNOSUPPORT);
    return INVALID_SOCKET;
  } else if (type != SOCK_STREAM || (protocol != 0 && protocol != IPPROTO_TCP)) {
    // Only stream sockets are carried.
    Fail(type != SOCK_STREAM ? WSAESOCKTNOSUPPORT : WSAEPROTONOSUPPORT);
    return INVALID_SOCKET;
  }
  auto entry = std::make_shared<SocketEntry>();
  entry->fd = host::TcpSocket();
  if (entry->fd < 0) {
    FailErrno();
    return INVALID_SOCKET;
  }
  entry->family = af;
  entry->type = type;
  entry->protocol = protocol;
  return AddSocket(std::move(entry));
}

extern "C" int WINAPI closesocket(SOCKET s)
{
  if (!WinsockStarted())
    return Fail(WSANOTINITIALISED);
  if (!RemoveSocket(s))
    return Fail(WSAENOTSOCK);
  return 0;
}

int WINAPI bind(SOCKET s, const struct sockaddr* name, int namelen)
{
  auto entry = Use(s);
  if (!entry)
    return SOCKET_ERROR;
  if (name == nullptr)
    return Fail(WSAEFAULT);
  if (IsBluetooth(*entry))
    return BindBluetooth(entry, name, namelen);
  // The length is checked before sa_family is read, so a short buffer is not read past its end. A
  // longer one is accepted, and only the sockaddr_in part is passed on.
  if (namelen < static_cast<int>(sizeof(sockaddr_in)))
    return Fail(WSAEFAULT);
  if (name->sa_family != AF_INET)
    return Fail(WSAEAFNOSUPPORT);
  if (host::Bind(entry->fd, name, sizeof(sockaddr_in)) != 0)
    return FailErrno();
  return 0;
}

int WINAPI listen(SOCKET s, int backlog)
{
  auto entry = Use(s);
  if (!entry)
    return SOCKET_ERROR;
  // A Bluetooth socket has to be bound first, since clients reach it only through the channel that
  // bind recorded.
  if (IsBluetooth(*entry) && entry->channel == 0)
    return Fail(WSAEINVAL);
  if (host::Listen(entry->fd, backlog > 4096 ? 4096 : backlog) != 0)
    return FailErrno();
  // accept waits for readiness itself, so that closesocket can wake it.
  host::SetNonBlocking(entry->fd, true);
  // accept refuses the socket until this is set.
  entry->listening = true;
  return 0;
}

SOCKET WINAPI accept(SOCKET s, struct sockaddr* addr, int* addrlen)
{
  auto entry = Use(s);
  if (!entry)
    return INVALID_SOCKET;
  if (!entry->listening) {
    Fail(WSAEINVAL);
    return INVALID_SOCKET;
  }
  if (addr != nullptr && addrlen == nullptr) {
    Fail(WSAEFAULT);
    return INVALID_SOCKET;
  }
  // Each round hands out a client that has named itself, or else takes one new connection, or else
  // waits. A new Bluetooth connection goes onto the pending list and the next round looks at it at
  // once.
  for (;;) {
    if (IsBluetooth(*entry)) {
      if (auto named = TakeNamedPeer(entry)) {
        // The client sends only its radio's address, so its channel is reported as 0.
        if (addr != nullptr)
          StoreBluetoothAddress(named->btPeer, 0, addr, addrlen);
        return AddSocket(std::move(named));
      }
    }
    sockaddr_in peer{};
    uint32_t peerLength = sizeof peer;
    const int fd = host::Accept(entry->fd, &peer, &peerLength);
    if (fd < 0) {
      // ECONNABORTED means that one client left before it was taken; the listener itself still
      // works.
      if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED) {
        FailErrno();
        return INVALID_SOCKET;
      }
      if (entry->nonBlocking) {
        Fail(WSAEWOULDBLOCK);
        return INVALID_SOCKET;
      }
      // With clients still to name themselves, their bytes are looked for
      // every few milliseconds.
      BlockingWait wait(entry);
      // Bytes from pending clients do not make the listener readable, so with some of them waiting
      // the wait is cut to 20 ms and the loop looks for itself. That time-out is expected and only
      // starts the next round; other codes end the call.
      const int code = wait.Until(false, HasPendingPeers(entry) ? PendingPollMs : 0);
      if (code != 0 && code != WSAETIMEDOUT) {
        Fail(code);
        return INVALID_SOCKET;
      }
      continue;
    }
    auto client = std::make_shared<SocketEntry>();
    client->fd = fd;
    client->family = entry->family;
    client->type = entry->type;
    client->protocol = entry->protocol;
    if (!IsBluetooth(*entry)) {
      if (addr != nullptr) {
        const int n = *addrlen < static_cast<int>(sizeof peer) ? *addrlen : static_cast<int>(sizeof peer);
        std::memcpy(addr, &peer, static_cast<size_t>(n > 0 ? n : 0));
        *addrlen = sizeof peer;
      }
      return AddSocket(std::move(client));
    }
    // A Bluetooth client names its radio first; one that does not within
    // the time is dropped. Clients that keep silent wait beside each other,
    // so none of them holds up the ones that speak.
    host::SetNonBlocking(fd, true);
    SocketEntry::PendingPeer pending;
    pending.client = std::move(client);
    // The steady clock keeps the five seconds right when the system time is changed.
    pending.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PreambleTimeoutMs);
    // Released at the end of this round, before TakeNamedPeer locks it again at the top of the
    // next.
    std::lock_guard<std::mutex> hold(entry->acceptLock);
    // A crowd of silent clients: the oldest makes room (a real peer names
    // its radio as it connects, and is taken at the next look).
    if (entry->pendingPeers.size() >= MaxPendingPeers)
      entry->pendingPeers.erase(entry->pendingPeers.begin());
    // With 64 waiting, the oldest was removed just above, so the list does not grow beyond 64.
    entry->pendingPeers.push_back(std::move(pending));
  }
}

int WINAPI connect(SOCKET s, const struct sockaddr* name, int namelen)
{
  auto entry = Use(s);
  if (!entry)
    return SOCKET_ERROR;
  if (name == nullptr)
    return Fail(WSAEFAULT);
  if (IsBluetooth(*entry))
    return ConnectBluetooth(entry, name, namelen);
  if (namelen < static_cast<int>(sizeof(sockaddr_in)))
    return Fail(WSAEFAULT);
  if (name->sa_family != AF_INET)
    return Fail(WSAEAFNOSUPPORT);
  // Port 0 tells ConnectHost to use the address given and not the loopback connect.
  return ConnectHost(entry, name, sizeof(sockaddr_in), 0);
}

int WINAPI send(SOCKET s, const char* buf, int len, int flags)
{
  auto entry = Use(s);
  if (!entry)
    return SOCKET_ERROR;
  if (len < 0 || (buf == nullptr && len > 0))
    return Fail(WSAEFAULT);
  int error = 0;
  // MSG_OOB is the only flag looked at; the others are ignored.
  const int sent = SendAll(entry, buf, len, (flags & MSG_OOB) != 0, error);
  return sent < 0 ? Fail(error) : sent;
}

int WINAPI recv(SOCKET s, char* buf, int len, int flags)
{
  auto entry = Use(s);
  if (!entry)
    return SOCKET_ERROR;
  // A null buffer is accepted as long as the length is 0.
  if (len < 0 || (buf == nullptr && len > 0))
    return Fail(WSAEFAULT);
  int error = 0;
  const int n =
      ReceiveSome(entry, buf, len, (flags & MSG_PEEK) != 0, (flags & MSG_OOB) != 0, entry->recvTimeout, error);
  return n < 0 ? Fail(error) : n;
}

int WINAPI shutdown(SOCKET s, int how)
{
  auto entry = Use(s);
  if (!entry)
    return SOCKET_ERROR;
  if (how < SD_RECEIVE || how > SD_BOTH)
    return Fail(WSAEINVAL);
  if (host::Shutdown(entry->fd, how) != 0)
    return FailErrno();
  return 0;
}

int WINAPI setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen)
{
  auto entry = Use(s);
  if (!entry)
    return SOCKET_ERROR;
  if (optval == nullptr)
    return Fail(WSAEFAULT);
  // The time-outs stay in the entry and are not set on the host socket, because SendAll and
  // ReceiveSome do the waiting themselves. They are in milliseconds.
  if (level == SOL_SOCKET && (optname == SO_RCVTIMEO || optname == SO_SNDTIMEO)) {
    if (optlen < static_cast<int>(sizeof(DWORD)))
      return Fail(WSAEFAULT);
    DWORD ms = 0;
    std::memcpy(&ms, optval, sizeof ms);
    (optname == SO_RCVTIMEO ? entry->recvTimeout : entry->sendTimeout) = ms;
    return 0;
  }
  int hostLevel = 0, hostName = 0;
  if (!host::HostOption(level, optname, hostLevel, hostName))
    return Fail(WSAENOPROTOOPT);
  // Win32 takes a BOOL or DWORD in as little as one byte for flags.
  int value = 0;
  if (optlen >= static_cast<int>(sizeof(int)))
    std::memcpy(&value, optval, sizeof value);
  else if (optlen >= 1)
    value = static_cast<unsigned char>(optval[0]);
  else
    return Fail(WSAEFAULT);
  if (host::SetOption(entry->fd, hostLevel, hostName, &value, sizeof value) != 0)
    return FailErrno();
  return 0;
}

int WINAPI getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen)
{
  auto entry = Use(s);
  if (!entry)
    return SOCKET_ERROR;
  // Every option answered here is written as one int, so the buffer must have room for that, even
  // for flags.
  if (optval == nullptr || optlen == nullptr || *optlen < static_cast<int>(sizeof(int)))
    return Fail(WSAEFAULT);
  int value = 0;
  if (level == SOL_SOCKET && (optname == SO_RCVTIMEO || optname == SO_SNDTIMEO)) {
    value = static_cast<int>(optname == SO_RCVTIMEO ? entry->recvTimeout : entry->sendTimeout);
  } else if (level == SOL_SOCKET && optname == SO_TYPE) {
    value = entry->type;
  } else {
    int hostLevel = 0, hostName = 0;
    if (!host::HostOption(level, optname, hostLevel, hostName))
      return Fail(WSAENOPROTOOPT);
    uint32_t length = sizeof value;
    if (host::GetOption(entry->fd, hostLevel, hostName, &value, &length) != 0)
      return FailErrno();
    // The host reports its own errno here, while the caller expects a WSAE* code; 0 stays 0 for
    // "no error".
    if (optname == SO_ERROR && level == SOL_SOCKET)
      value = value != 0 ? host::WsaErrorOf(value) : 0;
  }
  std::memcpy(optval, &value, sizeof value);
  *optlen = sizeof value;
  return 0;
}

int WINAPI getsockname(SOCKET s, struct sockaddr* name, int* namelen)
{
  auto entry = Use(s);
  if (!entry)
    return SOCKET_ERROR;
  if (name == nullptr || namelen == nullptr)
    return Fail(WSAEFAULT);
  if (IsBluetooth(*entry)) {
    if (*namelen < static_cast<int>(sizeof(SOCKADDR_BTH)))
      return Fail(WSAEFAULT);
    // Both are 0 only while the socket is neither bound nor connected. A connected client that was
    // not bound has btLocal set and is reported with channel 0.
    if (entry->channel == 0 && entry->btLocal == 0)
      return Fail(WSAEINVAL);
    StoreBluetoothAddress(entry->btLocal, entry->channel, name, namelen);
    return 0;
  }
  if (*namelen < static_cast<int>(sizeof(sockaddr_in)))
    return Fail(WSAEFAULT);
  // The length was checked above, so no negative value reaches this cast.
  uint32_t length = static_cast<uint32_t>(*namelen);
  if (host::GetName(entry->fd, name, &length) != 0)
    return FailErrno();
  *namelen = static_cast<int>(length);
  return 0;
}

int WINAPI getpeername(SOCKET s, struct sockaddr* name, int* namelen)
{
  auto entry = Use(s);
  if (!entry)
    return SOCKET_ERROR;
  if (name == nullptr || namelen == nullptr)
    return Fail(WSAEFAULT);
  if (IsBluetooth(*entry)) {
    if (*namelen < static_cast<int>(sizeof(SOCKADDR_BTH)))
      return Fail(WSAEFAULT);
    // btPeer is set by a finished connect and by accept; 0 means there is no peer.
    if (entry->btPeer == 0)
      return Fail(WSAENOTCONN);
    StoreBluetoothAddress(entry->btPeer, entry->peerChannel, name, namelen);
    return 0;
  }
  if (*namelen < static_cast<int>(sizeof(sockaddr_in)))
    return Fail(WSAEFAULT);
  uint32_t length = static_cast<uint32_t>(*namelen);
  if (host::GetPeer(entry->fd, name, &length) != 0)
    return FailErrno();
  *namelen = static_cast<int>(length);
  return 0;
}

extern "C" int WINAPI ioctlsocket(SOCKET s, long cmd, u_long* argp)
{
  auto entry = Use(s);
  if (!entry)
    return SOCKET_ERROR;
  if (argp == nullptr)
    return Fail(WSAEFAULT);
  // Only the entry's flag changes. Send, receive, connect and accept read it when the host call
  // cannot finish at once, and then return WSAEWOULDBLOCK instead of waiting.
  if (cmd == static_cast<long>(FIONBIO)) {
    // Calls test readiness themselves; the host socket stays blocking.
    entry->nonBlocking = *argp != 0;
    return 0;
  }
  if (cmd == static_cast<long>(FIONREAD)) {
    int count = 0;
    if (host::BytesReadable(entry->fd, count) != 0)
      return FailErrno();
    *argp = static_cast<u_long>(count);
    return 0;
  }
  return Fail(WSAEINVAL);
}

// The sockets of the process: the host descriptor and what Winsock keeps
// beside it (family, time-outs, Bluetooth addresses), and the calls that
// block on a socket, so that closesocket can wake them.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "win/winsock.h"

namespace net {

struct SocketEntry {
  ~SocketEntry();

  int fd = -1;
  int family = 0;
  int type = 0;
  int protocol = 0;
  DWORD recvTimeout = 0;  // ms, 0 without limit
  DWORD sendTimeout = 0;
  bool nonBlocking = false;
  bool listening = false;

  // Bluetooth: the radio addresses and the RFCOMM channel.
  uint64_t btLocal = 0;
  uint64_t btPeer = 0;
  uint32_t channel = 0;
  uint32_t peerChannel = 0;
  std::filesystem::path channelFile;  // removed with the socket when set

  std::mutex lock;
  bool closed = false;
  std::set<int> waiters;

  // A Bluetooth listener: the connections accepted from the host whose
  // radio address has not come yet, each with its time to come.
  struct PendingPeer {
    std::shared_ptr<SocketEntry> client;
    uint8_t preamble[8] = {};
    int got = 0;
    std::chrono::steady_clock::time_point deadline;
  };
  std::mutex acceptLock;
  std::vector<PendingPeer> pendingPeers;
};

bool WinsockStarted();
SOCKET AddSocket(std::shared_ptr<SocketEntry> entry);
std::shared_ptr<SocketEntry> FindSocket(SOCKET s);
// Takes the socket out of the table and wakes its blocked calls; the host
// descriptor closes when the last of them has returned.
bool RemoveSocket(SOCKET s);

// Sets the thread's Winsock error and answers SOCKET_ERROR.
int Fail(int wsaError);
// The socket of s when Winsock is started, else null with the error set.
std::shared_ptr<SocketEntry> Use(SOCKET s);

// A wait of one call on its socket: woken by closesocket of that socket and
// by a stop request to the calling thread.
class BlockingWait {
public:
  explicit BlockingWait(std::shared_ptr<SocketEntry> entry);
  ~BlockingWait();
  BlockingWait(const BlockingWait&) = delete;
  BlockingWait& operator=(const BlockingWait&) = delete;

  // 0 ready; else the WSAE* code (timeout, interrupted, closed).
  int Until(bool write, DWORD timeoutMs);

private:
  std::shared_ptr<SocketEntry> entry_;
  int wake_ = -1;
  bool registered_ = false;
};

}  // namespace net

/*
 * Maps each SOCKET to a shared entry and makes blocked calls on it interruptible. AddSocket files
 * an entry under its descriptor number, Use finds it for a call, and BlockingWait puts a wake
 * descriptor among the entry's waiters while that call waits. RemoveSocket unlinks the entry,
 * marks it closed and signals the waiters; the socket's descriptor closes in the destructor, after
 * the last shared_ptr is gone.
 */
#include "socket_table.h"

#include <atomic>
#include <map>

#include "host_socket.h"
#include "win/error.h"
#include "win/thread.h"

namespace net {

namespace {

struct Table {
  std::mutex lock;
  std::map<SOCKET, std::shared_ptr<SocketEntry>> sockets;
};

Table& Sockets()
{
  static Table* table = new Table();  // lives to the end of the process
  return *table;
}

}  // namespace

SocketEntry::~SocketEntry()
{
  if (fd >= 0)
    host::Close(fd);
  if (!channelFile.empty()) {
    // The error_code overload reports failure without throwing, which matters inside a destructor.
    std::error_code error;
    std::filesystem::remove(channelFile, error);
  }
}

SOCKET AddSocket(std::shared_ptr<SocketEntry> entry)
{
  const SOCKET s = static_cast<SOCKET>(entry->fd);
  Table& table = Sockets();
  std::lock_guard guard(table.lock);
  table.sockets[s] = std::move(entry);
  return s;
}

std::shared_ptr<SocketEntry> FindSocket(SOCKET s)
{
  Table& table = Sockets();
  std::lock_guard guard(table.lock);
  auto it = table.sockets.find(s);
  return it == table.sockets.end() ? nullptr : it->second;
}

bool RemoveSocket(SOCKET s)
{
  std::shared_ptr<SocketEntry> entry;
  {
    Table& table = Sockets();
    std::lock_guard guard(table.lock);
    auto it = table.sockets.find(s);
    if (it == table.sockets.end())
      return false;
    // Moved out so that the table lock is released before the entry's lock is taken, and a final
    // release closes the descriptor outside the table lock.
    entry = std::move(it->second);
    table.sockets.erase(it);
  }
  std::lock_guard guard(entry->lock);
  entry->closed = true;
  for (int wake : entry->waiters)
    host::Signal(wake);
  return true;
}

int Fail(int wsaError)
{
  SetLastError(static_cast<DWORD>(wsaError));
  return SOCKET_ERROR;
}

std::shared_ptr<SocketEntry> Use(SOCKET s)
{
  if (!WinsockStarted()) {
    Fail(WSANOTINITIALISED);
    return nullptr;
  }
  auto entry = FindSocket(s);
  if (!entry)
    Fail(WSAENOTSOCK);
  return entry;
}

BlockingWait::BlockingWait(std::shared_ptr<SocketEntry> entry) : entry_(std::move(entry))
{
  wake_ = host::NewWake();
  if (wake_ < 0)
    return;
  std::lock_guard guard(entry_->lock);
  // RemoveSocket sets closed under this same lock, so a wait that comes too late to be signalled
  // signals itself and Until does not block.
  if (entry_->closed) {
    host::Signal(wake_);
    return;
  }
  entry_->waiters.insert(wake_);
  registered_ = true;
}

BlockingWait::~BlockingWait()
{
  if (registered_) {
    std::lock_guard guard(entry_->lock);
    entry_->waiters.erase(wake_);
  }
  if (wake_ >= 0)
    host::Close(wake_);
}

int BlockingWait::Until(bool write, DWORD timeoutMs)
{
  if (wake_ < 0)
    return WSAENOBUFS;
  const int wake = wake_;
  win::ScopedStopCallback stop([wake] { host::Signal(wake); });
  // 0 means no limit and becomes -1; 0xffffffff is capped at 0x7fffffff so that it cannot turn
  // negative.
  const int timeout = timeoutMs == 0 ? -1 : static_cast<int>(timeoutMs > 0x7fffffffu ? 0x7fffffffu : timeoutMs);
  switch (host::Wait(entry_->fd, write, timeout, wake_)) {
  case host::WaitResult::Ready:
    return 0;
  case host::WaitResult::Timeout:
    return WSAETIMEDOUT;
  case host::WaitResult::Woken:
    return WSAEINTR;
  case host::WaitResult::Failed:
    break;
  }
  return WSAENETDOWN;
}

}  // namespace net

#include "RapiWire.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace rapi::wire {

namespace {

bool SendAll(int fd, const uint8_t* data, size_t size)
{
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// True when bytes (or the end) can be read within the time (negative: no
// bound).
bool Readable(int fd, int timeoutMs)
{
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeoutMs);
    if (n < 0 && errno == EINTR)
      continue;
    return n > 0;
  }
}

// The first wait is bounded by firstMs, every later one by stallMs.
bool ReceiveAll(int fd, uint8_t* data, size_t size, int firstMs, int stallMs)
{
  int waitMs = firstMs;
  while (size > 0) {
    if (!Readable(fd, waitMs))
      return false;
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<size_t>(n);
    waitMs = stallMs;
  }
  return true;
}

// The most a frame's body grows by before its bytes have come.
constexpr size_t kGrowStep = 256u << 10;

}  // namespace

bool SendFrame(int fd, const std::vector<uint8_t>& body)
{
  uint8_t head[4];
  const auto size = static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i)
    head[i] = static_cast<uint8_t>(size >> (8 * i));
  return SendAll(fd, head, 4) && SendAll(fd, body.data(), body.size());
}

bool ReceiveFrame(int fd, std::vector<uint8_t>& body, int firstByteMs, int stallMs)
{
  uint8_t head[4];
  if (!ReceiveAll(fd, head, 4, firstByteMs, stallMs))
    return false;
  uint32_t size = 0;
  for (int i = 0; i < 4; ++i)
    size |= static_cast<uint32_t>(head[i]) << (8 * i);
  if (size > kMaxFrame)
    return false;
  // A peer that announces a large frame and sends little of it holds only
  // what it sent.
  body.clear();
  size_t got = 0;
  while (got < size) {
    const size_t step = std::min<size_t>(size - got, std::max(kGrowStep, got));
    body.resize(got + step);
    if (!ReceiveAll(fd, body.data() + got, step, stallMs, stallMs)) {
      body.clear();
      return false;
    }
    got += step;
  }
  return true;
}

bool PeerIsSameUser(int fd)
{
  struct ucred peer {};
  socklen_t length = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
    return false;
  return peer.uid == ::geteuid();
}

}  // namespace rapi::wire

#include "RapiWire.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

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

bool ReceiveAll(int fd, uint8_t* data, size_t size)
{
  while (size > 0) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool SendFrame(int fd, const std::vector<uint8_t>& body)
{
  uint8_t head[4];
  const auto size = static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i)
    head[i] = static_cast<uint8_t>(size >> (8 * i));
  return SendAll(fd, head, 4) && SendAll(fd, body.data(), body.size());
}

bool ReceiveFrame(int fd, std::vector<uint8_t>& body)
{
  uint8_t head[4];
  if (!ReceiveAll(fd, head, 4))
    return false;
  uint32_t size = 0;
  for (int i = 0; i < 4; ++i)
    size |= static_cast<uint32_t>(head[i]) << (8 * i);
  if (size > kMaxFrame)
    return false;
  body.resize(size);
  return ReceiveAll(fd, body.data(), size);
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

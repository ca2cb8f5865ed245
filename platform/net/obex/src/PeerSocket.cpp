/*
 * Wraps the host's socket calls for the push peer: a listener on the loopback address, and reads
 * and writes that finish the whole size or fail.
 */
#include "PeerSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net::obex::peer {

int ListenLoopback(uint16_t& port)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The address leaves the port at 0, so bind picks a free one and getsockname reads it back.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

int Accept(int listener) { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }

void StopListening(int listener) { ::shutdown(listener, SHUT_RDWR); }

void Close(int fd) { ::close(fd); }

bool ReceiveAll(int fd, uint8_t* data, size_t size)
{
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::recv(fd, data + got, size - got, 0);
    // A connection closed midway fails like an error. A size of 0 succeeds without reading, as for
    // a packet that is only its prefix.
    if (n <= 0)
      return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool SendAll(int fd, const std::vector<uint8_t>& bytes)
{
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that could
    // end the process.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace net::obex::peer

// The host's socket calls behind the Winsock stand-in, kept apart because
// the host's socket headers and the Win32 ones declare the same names.
// Addresses are passed as bytes: the AF_INET layout is the same on both.
// Failures return -1 with errno set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace net::host {

int TcpSocket();  // AF_INET stream socket, close-on-exec
int Close(int fd);
int SetNonBlocking(int fd, bool on);
int Bind(int fd, const void* address, uint32_t length);
// Binds to 127.0.0.1 with a port of the host's choice; the port out.
int BindLoopback(int fd, uint16_t& port);
int Listen(int fd, int backlog);
// Non-blocking accept; a new close-on-exec descriptor.
int Accept(int fd, void* address, uint32_t* length);
// Non-blocking connect: 0, or -1 with errno (EINPROGRESS while under way).
int Connect(int fd, const void* address, uint32_t length);
int ConnectLoopback(int fd, uint16_t port);
// The pending error of a socket (0 none).
int PendingError(int fd);
// One non-blocking transfer; no SIGPIPE.
long Send(int fd, const void* data, size_t size, bool outOfBand);
long Recv(int fd, void* data, size_t size, bool peek, bool outOfBand);
int Shutdown(int fd, int how);
// Win32 level and option: false when the host has no such option.
bool HostOption(int level, int name, int& hostLevel, int& hostName);
int SetOption(int fd, int hostLevel, int hostName, const void* value, uint32_t length);
int GetOption(int fd, int hostLevel, int hostName, void* value, uint32_t* length);
int GetName(int fd, void* address, uint32_t* length);
int GetPeer(int fd, void* address, uint32_t* length);
int BytesReadable(int fd, int& count);
// The user running the other end of a connected loopback TCP socket, as the
// host's connection table shows it; -1 when it cannot be told.
long LoopbackPeerUser(int fd);

// An event descriptor that wakes a wait.
int NewWake();
void Signal(int wake);

enum class WaitResult { Ready, Timeout, Woken, Failed };
// Waits until fd can be read (or written), timeoutMs < 0 without limit.
WaitResult Wait(int fd, bool write, int timeoutMs, int wake);

// The WSAE* code of an errno value.
int WsaErrorOf(int error);

}  // namespace net::host

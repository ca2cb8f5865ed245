// Winsock over the host's BSD sockets: the subset the programs call, with
// the Win32 names, structures, constants and error codes.
//
// A SOCKET is the host descriptor. Socket calls fail with SOCKET_ERROR (or
// INVALID_SOCKET) and leave a WSAE* code for WSAGetLastError, which is the
// thread's last error (GetLastError). Nothing works before WSAStartup:
// calls fail with WSANOTINITIALISED until the process has started Winsock
// (every WSAStartup is matched by a WSACleanup).
//
// Differences kept from the original: SO_RCVTIMEO and SO_SNDTIMEO take a
// DWORD of milliseconds, and a receive that runs out of that time fails
// with WSAETIMEDOUT. closesocket wakes every call blocked on the socket in
// another thread (it fails then), so closing a socket is how a reader thread
// is stopped; a thread asked to stop (win/thread.h) is woken the same way.
//
// The Bluetooth address family (win/bluetooth.h) is carried by the same
// calls.
//
// The socket functions take Win32 argument types, so they are overloads of
// the host's functions of the same names, under link names of their own. A
// source file that includes this header does not include the host's socket
// headers (<sys/socket.h>, <netinet/in.h>): it gets the Win32 structures of
// the same names from here.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "win/types.h"

// u_char, u_short, u_int and u_long are the host's (<sys/types.h>); u_long
// is 64 bits here, which only ioctlsocket's argument sees.
typedef UINT_PTR SOCKET;

#define INVALID_SOCKET (static_cast<SOCKET>(~static_cast<SOCKET>(0)))
#define SOCKET_ERROR (-1)

#define AF_UNSPEC 0
#define AF_INET 2
#define PF_INET AF_INET

#define SOCK_STREAM 1
#define SOCK_DGRAM 2

#define IPPROTO_IP 0
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17

#define INADDR_ANY 0x00000000u
#define INADDR_LOOPBACK 0x7f000001u
#define INADDR_NONE 0xffffffffu

#define SOL_SOCKET 0xffff
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_SNDTIMEO 0x1005
#define SO_RCVTIMEO 0x1006
#define SO_ERROR 0x1007
#define SO_TYPE 0x1008
#define TCP_NODELAY 0x0001

#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

#define MSG_OOB 0x1
#define MSG_PEEK 0x2

#define SOMAXCONN 0x7fffffff

#define FIONREAD 0x4004667F
#define FIONBIO 0x8004667E

// Error codes.
#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAENOMORE 10102
#define WSASERVICE_NOT_FOUND 10108
#define WSA_E_NO_MORE 10110
#define WSA_INVALID_HANDLE 6

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

typedef struct WSAData {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
} WSADATA, *LPWSADATA;

struct in_addr {
  uint32_t s_addr;  // network byte order
};
typedef struct in_addr IN_ADDR;

struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};
typedef struct sockaddr SOCKADDR;
typedef struct sockaddr* PSOCKADDR;
typedef struct sockaddr* LPSOCKADDR;

struct sockaddr_in {
  short sin_family;
  u_short sin_port;  // network byte order
  struct in_addr sin_addr;
  char sin_zero[8];
};
typedef struct sockaddr_in SOCKADDR_IN;
typedef struct sockaddr_in* PSOCKADDR_IN;
typedef struct sockaddr_in* LPSOCKADDR_IN;

typedef struct _SOCKET_ADDRESS {
  LPSOCKADDR lpSockaddr;
  INT iSockaddrLength;
} SOCKET_ADDRESS, *PSOCKET_ADDRESS, *LPSOCKET_ADDRESS;

typedef struct _CSADDR_INFO {
  SOCKET_ADDRESS LocalAddr;
  SOCKET_ADDRESS RemoteAddr;
  INT iSocketType;
  INT iProtocol;
} CSADDR_INFO, *PCSADDR_INFO, *LPCSADDR_INFO;

typedef struct _BLOB {
  ULONG cbSize;
  BYTE* pBlobData;
} BLOB, *LPBLOB;

// Byte order (the host's functions).
extern "C" {
uint16_t htons(uint16_t value) noexcept;
uint16_t ntohs(uint16_t value) noexcept;
uint32_t htonl(uint32_t value) noexcept;
uint32_t ntohl(uint32_t value) noexcept;

int WINAPI WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
int WINAPI WSACleanup();
int WINAPI WSAGetLastError();
void WINAPI WSASetLastError(int iError);
int WINAPI closesocket(SOCKET s);
int WINAPI ioctlsocket(SOCKET s, long cmd, u_long* argp);
}

SOCKET WINAPI socket(int af, int type, int protocol) __asm__("WinsockSocket");
int WINAPI bind(SOCKET s, const struct sockaddr* name, int namelen) __asm__("WinsockBind");
int WINAPI listen(SOCKET s, int backlog) __asm__("WinsockListen");
SOCKET WINAPI accept(SOCKET s, struct sockaddr* addr, int* addrlen) __asm__("WinsockAccept");
int WINAPI connect(SOCKET s, const struct sockaddr* name, int namelen) __asm__("WinsockConnect");
int WINAPI send(SOCKET s, const char* buf, int len, int flags) __asm__("WinsockSend");
int WINAPI recv(SOCKET s, char* buf, int len, int flags) __asm__("WinsockRecv");
int WINAPI shutdown(SOCKET s, int how) __asm__("WinsockShutdown");
int WINAPI setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) __asm__("WinsockSetsockopt");
int WINAPI getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) __asm__("WinsockGetsockopt");
int WINAPI getsockname(SOCKET s, struct sockaddr* name, int* namelen) __asm__("WinsockGetsockname");
int WINAPI getpeername(SOCKET s, struct sockaddr* name, int* namelen) __asm__("WinsockGetpeername");

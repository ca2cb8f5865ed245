/*
 * Moves bytes over a stream socket that the derived class connects. SetParams stores the name and
 * argument, Open passes the argument to Connect and then runs Handshake, whose answer byte sets
 * ReadMode. From then on ReadMode decides whether Read first sends a request frame. Failed
 * transfers leave their code in OsError, while the two error setters also fill Status and
 * ErrorText.
 */
#include "TSocketPort.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "win/timeapi.h"

namespace {

// "..\hard\<file> (<build date> <build time>) : <line>"
std::string SourcePosition(const char* file, int line)
{
  // The date and time are those of compiling this source file, whichever file the position names.
  return std::string("..\\hard\\") + std::filesystem::path(file).filename().string() + " (" + __DATE__ + " " +
         __TIME__ + ") : " + std::to_string(line);
}

}  // namespace

TSocketPort::TSocketPort() { Speed = kInitialSpeed; }

TSocketPort::~TSocketPort() { Close(); }

int TSocketPort::SetParams(const char* name, int speed, int param)
{
  TPort::SetParams(name, speed, param);
  // The speed given here only reaches Connect as its argument; Speed itself shows fixed values,
  // 460800 now and 230400 once the peer has answered the handshake.
  ConnectArgument = speed;
  ParamCopy = reinterpret_cast<void*>(static_cast<intptr_t>(param));
  Speed = kInitialSpeed;
  return 0;
}

void TSocketPort::SetError(const std::string& message, const char* file, int line)
{
  Status = kFailed;
  ErrorText = message + "; " + "source: " + SourcePosition(file, line);
}

void TSocketPort::SetSocketError(const std::string& message, int code, const char* api, const char* file, int line)
{
  Status = kFailed;
  OsError = static_cast<uint32_t>(code);
  ErrorText =
      message + "; " + "errno: " + std::to_string(code) + "; api: " + api + "; source: " + SourcePosition(file, line);
}

int TSocketPort::Open()
{
  const SOCKET s = Connect(ConnectArgument);
  if (s == INVALID_SOCKET) {
    Status = kFailed;
    return kFailed;
  }
  // Handshake reads and writes through Socket, so it is set first. After a failed handshake it
  // stays open until Close.
  Socket = s;
  return Handshake();
}

void TSocketPort::Close()
{
  // Lets Close run twice, as when the destructor follows an explicit Close.
  if (Socket == INVALID_SOCKET)
    return;
  shutdown(Socket, SD_SEND);
  closesocket(Socket);
  Socket = INVALID_SOCKET;
}

int TSocketPort::Handshake()
{
  const DWORD timeout = kReceiveTimeoutMs;
  // With this limit a silent peer makes recv fail after 10 seconds instead of blocking for good.
  setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  const int noDelay = 1;
  setsockopt(Socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);

  static constexpr unsigned char kHello[] = {0x11, 0x12, 0x13, 0x14, 0x15, 0x11};
  std::memcpy(Frame, kHello, sizeof kHello);
  Sleep(300);
  Write(reinterpret_cast<const char*>(Frame), sizeof kHello);
  Sleep(100);
  if (Read(reinterpret_cast<char*>(Frame), 1) <= 0) {
    SetError("Failed to receive handshake packet", __FILE__, __LINE__);
    return kFailed;
  }
  int code = Frame[0];
  // A code outside 6 to 10 counts as 6: an answer of 17 gives ReadMode 6.
  if (code < 6 || code > 10)
    code = 6;
  ReadMode = code;
  Speed = kHandshakenSpeed;
  if (code == 10) {
    // Mode 1 makes the next Read take the reply without sending a request frame first; mode 9, set
    // after the reply, turns the requests on.
    ReadMode = 1;
    static constexpr unsigned char kStopPolling[] = {0xFF, 0xFA, 0x24, 0x00, 0x00, 0x00, 0xF0};
    std::memcpy(Frame, kStopPolling, sizeof kStopPolling);
    Write(reinterpret_cast<const char*>(Frame), sizeof kStopPolling);
    if (Read(reinterpret_cast<char*>(Frame), 1) <= 0) {
      SetError("Failed to receive STOP_POLLING response", __FILE__, __LINE__);
      return kFailed;
    }
    ReadMode = 9;
  }
  Status = 0;
  return 0;
}

int TSocketPort::Write(const char* buffer, int count)
{
  // An empty write answers 1 because 0 means a failed send.
  if (count <= 0)
    return 1;
  int sent = 0;
  while (sent < count) {
    const int n = send(Socket, buffer + sent, count - sent, 0);
    if (n == SOCKET_ERROR || n == 0) {
      OsError = static_cast<uint32_t>(WSAGetLastError());
      return 0;
    }
    sent += n;
  }
  return count;
}

int TSocketPort::Read(char* buffer, int count, int mode)
{
  const bool upTo = count < 0;
  const int wanted = std::abs(count);
  if (mode == 7 || mode == 8 || mode == 9) {
    // The request carries the length high byte first, then a flag for "up to". A count of -300
    // gives wanted 300, sent as FF FA 13 01 2C 01 F0.
    const unsigned char request[7] = {0xFF,
                                      0xFA,
                                      0x13,
                                      static_cast<unsigned char>(wanted >> 8),
                                      static_cast<unsigned char>(wanted & 0xFF),
                                      static_cast<unsigned char>(upTo ? 1 : 0),
                                      0xF0};
    if (send(Socket, reinterpret_cast<const char*>(request), sizeof request, 0) == SOCKET_ERROR)
      OsError = static_cast<uint32_t>(WSAGetLastError());
  }
  int total = 0;
  // Never more than the bytes still missing: the caller's buffer holds
  // count bytes, and a leading zero is data like any other byte.
  do {
    const int n = recv(Socket, buffer + total, wanted - total, 0);
    if (n == SOCKET_ERROR) {
      OsError = static_cast<uint32_t>(WSAGetLastError());
      // Bytes that came before the error or timeout are kept: with 40 of 100 received, the answer
      // is 40. A close by the peer gives 0 instead.
      break;
    }
    if (n == 0)
      return 0;
    total += n;
  } while (!upTo && total < wanted);
  return total > 0 ? total : 0;
}

void TSocketPort::Sleep(int ms)
{
  // The whole time asked (the original cut it modulo 65536).
  ::Sleep(ms > 0 ? static_cast<DWORD>(ms) : 0);
}

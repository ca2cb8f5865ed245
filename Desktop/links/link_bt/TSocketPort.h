// A port over a connected stream socket: byte transfer, the short handshake
// that learns the peer's protocol code, and the error texts. The derived
// class makes the connection.
#pragma once

#include <string>

#include "link/TPort.h"
#include "win/winsock.h"

class TSocketPort : public TPort {
public:
  static constexpr int kFailed = 4;
  static constexpr int kInitialSpeed = 460800;
  static constexpr int kHandshakenSpeed = 230400;
  static constexpr int kDefaultReadMode = 6;
  static constexpr int kBlockSize = 4096;
  static constexpr DWORD kReceiveTimeoutMs = 10000;

  TSocketPort();
  ~TSocketPort() override;

  int SetParams(const char* name, int speed, int param) override;
  int Open() override;
  void Close() override;
  // Every byte sent: count (1 for an empty write); 0 when a send failed.
  int Write(const char* buffer, int count) override;
  int Read(char* buffer, int count) override { return Read(buffer, count, ReadMode); }
  int Read(char* buffer, int count, int mode) override;
  void Sleep(int ms) override;
  int GetMaxBlock() override { return BlockSize; }

  // 24, 25: left to the connection.
  virtual SOCKET Connect(int argument) = 0;
  virtual SOCKET AcceptConnection() = 0;

  void* ParamCopy = nullptr;
  int32_t ReadMode = kDefaultReadMode;
  SOCKET Socket = INVALID_SOCKET;
  int32_t ConnectArgument = 0;
  int32_t BlockSize = kBlockSize;
  unsigned char Frame[260] = {};

protected:
  int Handshake();
  // Status 4 with "message; source: position".
  void SetError(const std::string& message, const char* file, int line);
  // Status 4 with "message; errno: code; api: call; source: position".
  void SetSocketError(const std::string& message, int code, const char* api, const char* file, int line);
};

// The instrument's port: TPort over its own OTDR port driver "OTD1:".
#pragma once

#include <windows.h>

#include "link/TPort.h"

class TLocalPort : public TPort {
public:
  // The driver's control codes the port uses.
  static constexpr DWORD kIoctlPrepare1 = 0x8001201A;
  static constexpr DWORD kIoctlPrepare2 = 0x80012007;
  static constexpr DWORD kIoctlPrepare3 = 0x80012003;
  static constexpr DWORD kIoctlPrepare4 = 0x8001201E;
  static constexpr DWORD kIoctlReset = 0x8001200B;
  static constexpr DWORD kIoctlLedOn = 0x8001200F;
  static constexpr DWORD kIoctlLedOff = 0x80012013;

  static constexpr int kLineSpeed = 1500000;
  static constexpr int kMaxBlock = 4096;
  static constexpr int kBlockChunk = 255;
  static constexpr int kBlockPauseMs = 300;

  TLocalPort() = default;
  ~TLocalPort() override;

  int SetParams(const char* name, int speed, int param) override;
  int Open() override;
  void Close() override;
  int Reset() override;
  int SetLed(int on) override;
  int Write(const char* buffer, int count) override;
  int WriteByBlocks(const char* buffer, int count) override;
  int Write(const char*, int, int) override { return -1; }
  int Read(char* buffer, int count) override;
  int Read(char*, int, int) override { return -1; }
  void Sleep(int ms) override;
  int GetMaxBlock() override { return kMaxBlock; }
  int SetupComm(int, int) override { return -1; }

private:
  void Control(DWORD code);
  // One WriteFile of the bytes; false (OS error kept) on failure.
  bool WriteOnce(const char* buffer, int count, DWORD& written);

  HANDLE handle_ = nullptr;  // INVALID_HANDLE_VALUE after a failed Open
};

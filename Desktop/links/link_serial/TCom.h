// The desktop's serial port: TPort over an RS-232 line, woken by a pulse on
// RTS, with fixed read time-outs.
#pragma once

#include <windows.h>

#include "link/TPort.h"
#include "win/serial.h"

// Drives a serial line through the Windows communication calls, keeping the handle, settings and
// time-outs between calls. Open drops any line still held and sets up the new one, Reset then
// wakes the instrument, and reads and writes follow on the same handle. The destructor closes
// whatever is still open.
class TCom : public TPort {
public:
  // Open's status words.
  static constexpr int kOpen = 0;
  static constexpr int kCannotOpen = 1;
  static constexpr int kCannotReadSettings = 2;
  static constexpr int kCannotApplySettings = 3;
  static constexpr int kNoName = 4;

  static constexpr int kReadTimeoutMs = 1200;
  static constexpr int kDefaultSpeed = 460800;
  static constexpr int kMaxBlock = 4096;
  static constexpr int kBlockChunk = 255;
  static constexpr int kBlockPauseMs = 300;
  static constexpr int kOpenAttempts = 2;
  static constexpr int kOpenRetryMs = 200;
  static constexpr int kPulseMs = 300;
  static constexpr int kDrainLimit = 10000;
  // Counts the four-character device prefix and the terminator, so a name of at most 123
  // characters fits.
  static constexpr size_t kDeviceNameSize = 128;
  static constexpr char kInvertedSuffix[] = "@INVERTED";

  TCom();
  ~TCom() override;

  int Open() override;
  void Close() override { CloseLine(); }
  // The close result; 0 when nothing was open.
  int CloseLine();
  int Reset() override;
  int SetLed(int) override { return -1; }
  int Write(const char* buffer, int count) override;
  int WriteByBlocks(const char* buffer, int count) override;
  int Write(const char*, int, int) override { return -1; }
  int Read(char* buffer, int count) override;
  int Read(char*, int, int) override { return -1; }
  void Sleep(int ms) override;
  int GetMaxBlock() override { return kMaxBlock; }
  int SetupComm(int inQueue, int outQueue) override;

  const char* DeviceName() const { return deviceName_; }
  // Milliseconds that Reset waits before draining; unused when LineMode is 1, and a negative value
  // counts as 0.
  int32_t DrainDelayMs = 800;
  uint16_t BeepSetting = 400;

private:
  int Fail(int status);
  bool ApplyLine();

  // Null means closed; Open turns a failed CreateFileA result into null too, so CloseLine has one
  // value to test.
  HANDLE line_ = nullptr;
  char deviceName_[kDeviceNameSize] = {};
  COMMTIMEOUTS timeouts_{};
  COMMCONFIG config_{};
};

// The host end of "OTD1:" for tests: a manual clock, a registered device and
// an open handle, with byte-level writes and reads.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "otdr/device/OtdrDevice.h"
#include "otdr/device/OtdrDriver.h"
#include "standin/clock.h"

using Bytes = std::vector<uint8_t>;

class OtdrHost {
public:
  explicit OtdrHost(const OtdrPersonality& personality = DefaultOtdrPersonality())
      : clock_(std::make_shared<win::ManualClock>()), device_(std::make_shared<OtdrDevice>(personality))
  {
    win::SetClock(clock_);
    driver_ = RegisterOtdrDevice(device_);
    handle_ = CreateFileW(u"OTD1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  ~OtdrHost()
  {
    if (handle_ != INVALID_HANDLE_VALUE)
      CloseHandle(handle_);
    win::UnregisterStreamDriver(u"OTD1:");
    win::SetClock(nullptr);
  }
  OtdrHost(const OtdrHost&) = delete;
  OtdrHost& operator=(const OtdrHost&) = delete;

  bool Opened() const { return handle_ != INVALID_HANDLE_VALUE && driver_ != nullptr; }
  OtdrDevice& Device() { return *device_; }
  win::ManualClock& Clock() { return *clock_; }
  HANDLE Handle() const { return handle_; }

  void Write(const Bytes& bytes)
  {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ASSERT_EQ(written, bytes.size());
  }
  // Up to n bytes, reading until they came or a read brought nothing.
  Bytes Read(size_t n)
  {
    Bytes out(n);
    size_t got = 0;
    while (got < n) {
      DWORD r = 0;
      if (!ReadFile(handle_, out.data() + got, static_cast<DWORD>(n - got), &r, nullptr) || r == 0)
        break;
      got += r;
    }
    out.resize(got);
    return out;
  }
  Bytes Exchange(const Bytes& command, size_t replyBytes)
  {
    Write(command);
    return Read(replyBytes);
  }
  void Control(DWORD code)
  {
    DWORD returned = 0;
    DeviceIoControl(handle_, code, nullptr, 0, nullptr, 0, &returned, nullptr);
  }

private:
  std::shared_ptr<win::ManualClock> clock_;
  std::shared_ptr<OtdrDevice> device_;
  std::shared_ptr<OtdrDriver> driver_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The default unit with another code byte (and so another protocol level).
inline OtdrPersonality PersonalityWithCode(uint8_t code)
{
  OtdrPersonality p = DefaultOtdrPersonality();
  p.codeByte = code;
  return p;
}

inline uint16_t Low16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] + 256 * b[at + 1]); }

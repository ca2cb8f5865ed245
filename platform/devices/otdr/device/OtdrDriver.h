// The stream driver "OTD1:" in front of a simulated OTDR: exclusive opens,
// the port controls, a read time-out on the injected clock and the time
// the bytes take on the line.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>

#include "otdr/device/OtdrDevice.h"
#include "win/device.h"

class OtdrDriver : public win::StreamDriver, public std::enable_shared_from_this<OtdrDriver> {
public:
  // Control codes of the port.
  static constexpr DWORD kIoctlPrepare1 = 0x8001201A;
  static constexpr DWORD kIoctlPrepare2 = 0x80012007;
  static constexpr DWORD kIoctlPrepare3 = 0x80012003;
  static constexpr DWORD kIoctlPrepare4 = 0x8001201E;
  static constexpr DWORD kIoctlReset = 0x8001200B;
  static constexpr DWORD kIoctlLedOn = 0x8001200F;
  static constexpr DWORD kIoctlLedOff = 0x80012013;

  static constexpr uint32_t kReadTimeoutMs = 600;
  static constexpr double kLineBitsPerSecond = 1.5e6;
  static constexpr double kChunkTurnaroundUs = 50.0;

  explicit OtdrDriver(std::shared_ptr<OtdrDevice> device);

  std::unique_ptr<win::DeviceOpen> Open(DWORD desiredAccess, DWORD shareMode, DWORD& error) override;
  bool Exclusive() const override { return true; }

  const std::shared_ptr<OtdrDevice>& Device() const { return device_; }
  // Puts the line time of `bytes` (and of one chunk's turnaround) on the clock.
  void ChargeLine(size_t bytes, bool chunk);

private:
  std::shared_ptr<OtdrDevice> device_;
  std::mutex lock_;
  double owedUs_ = 0.0;
};

// Registers a driver for the device under "OTD1:" (or another name); false
// when the name is taken. The driver is returned for tests that look at it.
std::shared_ptr<OtdrDriver> RegisterOtdrDevice(std::shared_ptr<OtdrDevice> device, std::u16string_view name = u"OTD1:");

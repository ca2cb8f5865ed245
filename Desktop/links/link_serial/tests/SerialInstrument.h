// The instrument at the far end of a serial line: the simulated OTDR behind
// the other end of a pseudo-terminal. A pulse on RTS resets its line, as the
// instrument's wake-up does; every byte goes both ways unchanged.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "otdr/device/OtdrDriver.h"
#include "win/serial.h"

// Joins a pseudo-terminal to a simulated OTDR with two threads, one for each direction. The thread
// reading the line also watches RTS and turns a new pulse into a device reset before it forwards
// bytes. Both threads share the device handle and the stop flag, so the destructor stops and joins
// them before it closes the handle. Check Ready before use, since the threads start even if the
// device did not open.
class SerialInstrument {
public:
  SerialInstrument(win::serial::PseudoTerminal& line, const OtdrPersonality& p = DefaultOtdrPersonality())
      : line_(line), device_(std::make_shared<OtdrDevice>(p))
  {
    RegisterOtdrDevice(device_);
    // The device must be registered first, as this name leads to it.
    otdr_ = CreateFileW(u"OTD1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    toDevice_ = std::thread([this] { LineToDevice(); });
    toLine_ = std::thread([this] { DeviceToLine(); });
  }
  ~SerialInstrument()
  {
    stop_ = true;
    toDevice_.join();
    toLine_.join();
    if (otdr_ != INVALID_HANDLE_VALUE)
      CloseHandle(otdr_);
    win::UnregisterStreamDriver(u"OTD1:");
  }
  SerialInstrument(const SerialInstrument&) = delete;
  SerialInstrument& operator=(const SerialInstrument&) = delete;

  bool Ready() const { return otdr_ != INVALID_HANDLE_VALUE; }
  int Pulses() const { return pulses_; }
  const std::shared_ptr<OtdrDevice>& Device() const { return device_; }

private:
  void LineToDevice()
  {
    std::vector<uint8_t> buffer(4096);
    uint32_t seen = 0;
    while (!stop_) {
      win::serial::ModemLines lines;
      if (line_.Lines(lines) && lines.rtsRaised > seen) {
        // Catching up with the counter makes several raises between two looks count as one: from 1
        // to 3 gives one reset and one pulse.
        seen = lines.rtsRaised;
        ++pulses_;
        DWORD returned = 0;
        DeviceIoControl(otdr_, OtdrDriver::kIoctlReset, nullptr, 0, nullptr, 0, &returned, nullptr);
      }
      // The short time-outs bring the loop back to the stop flag and RTS even when the line is
      // silent.
      const size_t n = line_.Read(buffer.data(), buffer.size(), 5, 2);
      if (n > 0) {
        DWORD written = 0;
        WriteFile(otdr_, buffer.data(), static_cast<DWORD>(n), &written, nullptr);
      }
    }
  }
  void DeviceToLine()
  {
    std::vector<uint8_t> buffer(4096);
    while (!stop_) {
      DWORD n = 0;
      if (ReadFile(otdr_, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr) && n > 0)
        line_.Write(buffer.data(), n);
    }
  }

  win::serial::PseudoTerminal& line_;
  std::shared_ptr<OtdrDevice> device_;
  HANDLE otdr_ = INVALID_HANDLE_VALUE;
  std::atomic<bool> stop_{false};
  std::atomic<int> pulses_{0};
  std::thread toDevice_;
  std::thread toLine_;
};

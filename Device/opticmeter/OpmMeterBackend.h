// The power meter's hardware: raw converter samples, the three range
// switches and the amplifier's supply.
#pragma once

#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>

class OPMMeterError : public virtual std::runtime_error {
public:
  explicit OPMMeterError(const std::string& message) : std::runtime_error(message) {}
};

class COpmMeterBackend {
public:
  virtual ~COpmMeterBackend() = default;
  virtual int32_t ReadPower(int param) = 0;
  virtual void SetSwitch(int index, bool on) = 0;
  virtual void Enable(bool on) = 0;
};

// Over the stream driver "OLT1:"; a failed call is fatal, as the meter
// cannot go on without its amplifier.
class CHardwareOpmMeterBackend : public COpmMeterBackend {
public:
  static constexpr DWORD kReadPower = 0x80062003;
  static constexpr DWORD kSwitchOff[3] = {0x80062007, 0x8006200F, 0x80062017};
  static constexpr DWORD kSwitchOn[3] = {0x8006200B, 0x80062013, 0x8006201B};
  static constexpr DWORD kEnableOn = 0x8006202E;
  static constexpr DWORD kEnableOff = 0x80062032;

  // Throws OPMMeterError "Can't create OLT1 driver file".
  CHardwareOpmMeterBackend();
  ~CHardwareOpmMeterBackend() override;
  CHardwareOpmMeterBackend(const CHardwareOpmMeterBackend&) = delete;
  CHardwareOpmMeterBackend& operator=(const CHardwareOpmMeterBackend&) = delete;

  int32_t ReadPower(int param) override;
  void SetSwitch(int index, bool on) override;
  void Enable(bool on) override;

private:
  HANDLE hOT = INVALID_HANDLE_VALUE;
};

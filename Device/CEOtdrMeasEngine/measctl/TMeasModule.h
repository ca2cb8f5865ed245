// The module-wide state behind the exports: the default device, the list of
// added devices and the version text. A device handle is the device's
// address as a pointer-sized value; 0 names the default device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TMeasDevice.h"

using MeasDeviceHandle = intptr_t;

class TMeasModule {
public:
  TMeasModule();

  TMeasDevice& DefaultDevice() { return *defaultDevice_; }
  // The device of a handle: the default one for 0, null when not listed.
  TMeasDevice* Resolve(MeasDeviceHandle handle);
  // The list index of the handle, -1 when not listed.
  int32_t FindDevice(MeasDeviceHandle handle) const;
  MeasDeviceHandle AddDevice();
  void DeleteDevice(MeasDeviceHandle handle);
  size_t DeviceCount() const { return devices_.size(); }

  std::string VersionText;

private:
  std::unique_ptr<TMeasDevice> defaultDevice_;
  std::vector<std::unique_ptr<TMeasDevice>> devices_;
};

// Copies min(length + 1, size) bytes of the text; the count, or length + 1
// for a null buffer.
int32_t CopyVersionText(const std::string& text, char* buffer, int32_t size);

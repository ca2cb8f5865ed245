/*
 * Owns the measurement devices that callers know only by integer handle, and copies out the
 * version text. A new device goes into an owning list and its address becomes the handle. Later
 * calls look for that address in the list, so a handle is compared and not dereferenced, and an
 * unknown one yields null or no action.
 */
#include "TMeasModule.h"

#include <algorithm>
#include <cstring>
#include <new>

TMeasModule::TMeasModule() : defaultDevice_(std::make_unique<TMeasDevice>()) {}

int32_t TMeasModule::FindDevice(MeasDeviceHandle handle) const
{
  for (size_t i = 0; i < devices_.size(); ++i)
    if (reinterpret_cast<MeasDeviceHandle>(devices_[i].get()) == handle)
      return static_cast<int32_t>(i);
  return -1;
}

TMeasDevice* TMeasModule::Resolve(MeasDeviceHandle handle)
{
  if (handle == 0)
    return defaultDevice_.get();
  const int32_t index = FindDevice(handle);
  return index < 0 ? nullptr : devices_[static_cast<size_t>(index)].get();
}

MeasDeviceHandle TMeasModule::AddDevice()
{
  std::unique_ptr<TMeasDevice> device(new (std::nothrow) TMeasDevice);
  if (!device)
    return 0;
  devices_.push_back(std::move(device));
  return reinterpret_cast<MeasDeviceHandle>(devices_.back().get());
}

void TMeasModule::DeleteDevice(MeasDeviceHandle handle)
{
  if (handle == 0)
    return;
  const int32_t index = FindDevice(handle);
  // Erasing destroys the device and shifts later indexes, but the handles of the others stay valid
  // because each device has its own heap address.
  if (index >= 0)
    devices_.erase(devices_.begin() + index);
}

int32_t CopyVersionText(const std::string& text, char* buffer, int32_t size)
{
  const int32_t length = static_cast<int32_t>(text.size());
  if (!buffer)
    return length + 1;
  // The terminator fits only when size exceeds the text length: "abc" copies 4 bytes into 10, but
  // 2 bytes into 2.
  const int32_t count = std::max(0, std::min(length + 1, size));
  std::memcpy(buffer, text.c_str(), static_cast<size_t>(count));
  return count;
}

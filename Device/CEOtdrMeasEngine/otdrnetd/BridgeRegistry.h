// The bridge's registry values under HKEY_LOCAL_MACHINE "SOFTWARE\ZRV" and
// the instrument's list of paired Bluetooth devices.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bridge {

// The value's text (code page 1251, or the system's when that fails);
// nothing when the key or the value cannot be read.
std::optional<std::string> ReadValue(const char16_t* name);
// Writes a REG_SZ into the existing key; failures are ignored.
void WriteValue(const char16_t* name, const std::string& text);
// Removes the value; failures are ignored.
void DeleteValue(const char16_t* name);

// The paired devices: values of HKEY_LOCAL_MACHINE "Comm\Security\Bluetooth"
// named "key" or "pin" and the 12 hexadecimal digits of the address, as the
// stack keeps a link key or a PIN for each device paired with it.
bool IsPairedDevice(uint64_t address);

}  // namespace bridge

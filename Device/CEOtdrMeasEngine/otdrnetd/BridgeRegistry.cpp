/*
 * Reads, writes and deletes text values under one fixed machine key, and looks up a Bluetooth
 * address among the paired devices listed in a second key. Each function opens its key, does its
 * work and closes the key again, so no handle outlives a call. A key that does not open ends the
 * call early, with an empty result, false or nothing done.
 */
#include "BridgeRegistry.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "win/codepage.h"
#include "win/registry.h"

namespace bridge {

namespace {

constexpr char16_t kKey[] = u"SOFTWARE\\ZRV";
constexpr char16_t kPairedKey[] = u"Comm\\Security\\Bluetooth";

}  // namespace

std::optional<std::string> ReadValue(const char16_t* name)
{
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD type = 0;
  DWORD size = 0;
  std::optional<std::string> out;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    // One unit more than the stored size, zero-filled, so that text stored without its terminator
    // still ends: 6 bytes give 4 units.
    std::vector<char16_t> text(size / sizeof(char16_t) + 1, u'\0');
    DWORD got = static_cast<DWORD>(text.size() * sizeof(char16_t));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &got) == ERROR_SUCCESS)
      out = win::WideToMultiByte(1251, text.data());
  }
  RegCloseKey(key);
  return out;
}

void WriteValue(const char16_t* name, const std::string& text)
{
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return;
  std::u16string wide;
  for (unsigned char c : text)
    wide.push_back(static_cast<char16_t>(c));
  // The byte count takes in the terminator: "0" is stored as 4 bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                 static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
}

void DeleteValue(const char16_t* name)
{
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

bool IsPairedDevice(uint64_t address)
{
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPairedKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  char digits[16] = {};
  // The mask keeps 48 bits, so there are exactly 12 digits, padded with zeros: 0xA0B1C2D3E4 gives
  // "00a0b1c2d3e4".
  std::snprintf(digits, sizeof digits, "%012llx", static_cast<unsigned long long>(address & 0xFFFFFFFFFFFFull));
  bool found = false;
  for (const char* prefix : {"key", "pin"}) {
    std::u16string name;
    for (const char* p = prefix; *p; ++p)
      name.push_back(static_cast<char16_t>(*p));
    for (const char* p = digits; *p; ++p)
      name.push_back(static_cast<char16_t>(*p));
    // The query passes no data buffer: only the value's existence counts, and the stored secret is
    // not fetched.
    DWORD type = 0;
    DWORD size = 0;
    // Value names compare without regard to case.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      found = true;
      break;
    }
  }
  RegCloseKey(key);
  return found;
}

}  // namespace bridge

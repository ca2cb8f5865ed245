// An instrument machine with rapiext in the program's bin folder, link_local
// in lib beside it, the registry values and the simulated OTDR on "OTD1:";
// the remote-API host invokes the extension.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RapiExtensionHost.h"
#include "otdr/device/OtdrDriver.h"
#include "standin/clock.h"
#include "win/TempMachine.h"
#include "win/registry.h"

using Bytes = std::vector<uint8_t>;

// The values exceed the positive range of a 32-bit HRESULT, hence the casts. Their top bit is set,
// so they count as failures.
inline constexpr HRESULT kNoLibrary = static_cast<HRESULT>(0xE0000001);
inline constexpr HRESULT kMissingEntry = static_cast<HRESULT>(0xE0000002);
inline constexpr HRESULT kRefused = static_cast<HRESULT>(0xE0000003);
inline constexpr HRESULT kNoPort = static_cast<HRESULT>(0xE0000005);
inline constexpr HRESULT kBadInput = static_cast<HRESULT>(0xE0000006);

// Copies the value in the machine's own byte order; on a little-endian machine Int32(100) is 64 00
// 00 00.
inline Bytes Int32(int32_t v)
{
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

// A short or empty output gives 0. A test that expects 0 has to check the output size as well.
inline int32_t First32(const RapiInvokeResult& r)
{
  int32_t v = 0;
  if (r.output.size() >= 4)
    std::memcpy(&v, r.output.data(), 4);
  return v;
}

// "name\0", 4 unused bytes, the parameter.
inline Bytes ConnectInput(const std::string& name, int32_t param)
{
  Bytes b(name.begin(), name.end());
  b.push_back(0);
  // These bytes are not zero, so a parameter read from the wrong place shows up as a wrong value
  // instead of 0.
  b.insert(b.end(), {0xAA, 0xBB, 0xCC, 0xDD});
  const Bytes p = Int32(param);
  b.insert(b.end(), p.begin(), p.end());
  return b;
}

// The count precedes the data: "P" becomes 01 00 00 00 50. A string literal ends at its first zero
// byte, so data containing zeros needs a string built with an explicit length.
inline Bytes WriteInput(const std::string& bytes)
{
  // Sized once: growing the 4-byte count in place trips gcc's bounds warning.
  const Bytes count = Int32(static_cast<int32_t>(bytes.size()));
  Bytes b(count.size() + bytes.size());
  std::copy(count.begin(), count.end(), b.begin());
  std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(count.size()));
  return b;
}

// Opens the key or creates it if it is missing. The text is widened character by character, which
// suits plain ASCII.
inline void SetZrv(const char16_t* name, const std::string& text)
{
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  const std::u16string w(text.begin(), text.end());
  // The size is in bytes and includes the terminator: "115200" takes (6 + 1) * 2 = 14.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                 static_cast<DWORD>((w.size() + 1) * 2));
  RegCloseKey(key);
}

// A missing key or value is no error, since the caller wants it gone either way.
inline void DeleteZrv(const char16_t* name)
{
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, name);
    RegCloseKey(key);
  }
}

// True when the named event exists and is signalled.
inline bool EventSignalled(const char16_t* name)
{
  HANDLE e = OpenEventW(SYNCHRONIZE, FALSE, name);
  if (!e)
    return false;
  // A zero timeout polls without blocking. On an auto-reset event a successful poll would also
  // consume the signal.
  const bool s = WaitForSingleObject(e, 0) == WAIT_OBJECT_0;
  CloseHandle(e);
  return s;
}

class RapiWorld {
public:
  RapiWorld()
  {
    // Has to match the folder in the path that Load passes.
    const auto program = machine.Root() / "Hard Disk" / "Software" / "reflect";
    std::filesystem::create_directories(program / "bin");
    std::filesystem::create_directories(program / "lib");
    std::filesystem::copy_file(std::filesystem::path(RAPIEXT_DIR) / "rapiext.so", program / "bin" / "rapiext.so");
    std::filesystem::copy_file(std::filesystem::path(LINK_LOCAL_DIR) / "link_local.so",
                               program / "lib" / "link_local.so");
    std::filesystem::copy_file(std::filesystem::path(LINK_SERIAL_DIR) / "link_serial.so",
                               program / "lib" / "link_serial.so");
    // These defaults allow a session and a connect. A test changes a value before the call that
    // depends on it.
    SetZrv(u"ID_DLL", "link_local.dll");
    SetZrv(u"ID_DLL_PARAM", "115200");
    SetZrv(u"ID_DLL_PARAM0", "OTD1:");
    SetZrv(u"AllowRemoteConnect", "1");
    device = std::make_shared<OtdrDevice>(DefaultOtdrPersonality());
    RegisterOtdrDevice(device);
    win::SetClock(clock);
  }
  ~RapiWorld()
  {
    // A session a failed test left open ends before the library goes.
    if (host.Module())
      host.Call("RAPI_UnloadCommDll");
    // The library is unloaded before the clock and the port driver are taken away from under it.
    host.Unload();
    win::SetClock(nullptr);
    win::UnregisterStreamDriver(u"OTD1:");
  }

  bool Load() { return host.Load(u"\\Hard Disk\\Software\\reflect\\bin\\rapiext.dll"); }

  // Declared first, so it exists before the constructor body fills its folders and is destroyed
  // after the other members.
  win::testing::TempMachine machine{win::MachineKind::Instrument, "rapiext"};
  std::shared_ptr<win::ManualClock> clock = std::make_shared<win::ManualClock>();
  std::shared_ptr<OtdrDevice> device;
  RapiExtensionHost host;
};

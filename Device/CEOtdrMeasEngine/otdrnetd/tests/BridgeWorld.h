// An instrument machine for the bridge: its Bluetooth radio (which also
// plays the desktop that connects), link_local in the program's lib folder,
// the registry values, a paired desktop and the simulated OTDR on "OTD1:".
// The bridge serves on a thread of its own until the world ends.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "OtdrBridge.h"
#include "otdr/device/OtdrDriver.h"
#include "win/TempMachine.h"
#include "win/bluetooth.h"
#include "win/registry.h"

// Each byte becomes one UTF-16 unit with no decoding, so the result is right for ASCII text only.
inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// HKEY_LOCAL_MACHINE values of the machine.
inline void SetMachineValue(const std::u16string& keyName, const std::u16string& name, const std::string& text)
{
  HKEY key = nullptr;
  // A failed ASSERT returns from this helper alone; the calling test or constructor runs on.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string w = Wide(text);
  // The size is in bytes and includes the terminator: "1" is stored as 4 bytes, and the empty text
  // of the paired value as 2.
  RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                 static_cast<DWORD>((w.size() + 1) * 2));
  RegCloseKey(key);
}

// A missing key or value is no error, since the value is absent afterwards either way.
inline void DeleteMachineValue(const std::u16string& keyName, const std::u16string& name)
{
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
  }
}

inline std::optional<std::string> MachineValue(const std::u16string& keyName, const std::u16string& name)
{
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::nullopt;
  char16_t buffer[256] = {};
  // Two bytes are held back, so the zero-filled buffer still ends in a NUL when a value comes
  // without one. A value of more than 510 bytes fails the query and reads as nullopt.
  DWORD size = sizeof buffer - 2;
  DWORD type = 0;
  const LSTATUS s = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (s != ERROR_SUCCESS)
    return std::nullopt;
  std::string out;
  // Undoes Wide for ASCII and stops at the first NUL, so the stored terminator does not end up in
  // the result.
  for (const char16_t* p = buffer; *p; ++p)
    out.push_back(static_cast<char>(*p));
  return out;
}

inline const std::u16string kZrvKey = u"SOFTWARE\\ZRV";
inline const std::u16string kPairedKey = u"Comm\\Security\\Bluetooth";

class BridgeWorld {
public:
  static constexpr char kAddress[] = "(00:80:98:00:00:01)";
  // The digits are those of kAddress without brackets and colons; the two must change together, or
  // the peer no longer counts as paired.
  static constexpr char kPairedValue[] = "key008098000001";

  explicit BridgeWorld(const OtdrPersonality& personality = DefaultOtdrPersonality())
  {
    const std::string folder = (machine.Root() / "Windows" / "Bluetooth").string();
    machine.Write("Windows/Bluetooth/devices.txt",
                  "local 00:80:98:00:00:01 \"OTDR 1234\"\n"
                  "device 00:80:98:00:00:01 \"OTDR 1234\" \"" +
                      folder + "\"\n");
    const auto lib = machine.Root() / "Hard Disk" / "Software" / "reflect" / "lib";
    std::filesystem::create_directories(lib);
    std::filesystem::copy_file(std::filesystem::path(LINK_LOCAL_DIR) / "link_local.so", lib / "link_local.so");
    SetMachineValue(kZrvKey, u"ID_DLL", "link_local.dll");
    SetMachineValue(kZrvKey, u"ID_DLL_PARAM", "115200");
    SetMachineValue(kZrvKey, u"ID_DLL_PARAM0", "OTD1:");
    SetMachineValue(kZrvKey, u"AllowRemoteConnect", "1");
    SetMachineValue(kPairedKey, Wide(kPairedValue), "");
    device = std::make_shared<OtdrDevice>(personality);
    RegisterOtdrDevice(device);
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }

  // The bridge ends first, because its thread may be using the driver and the sockets that the
  // next two calls take away.
  ~BridgeWorld()
  {
    StopBridge();
    win::UnregisterStreamDriver(u"OTD1:");
    WSACleanup();
  }

  // If either ASSERT fails, no thread has been started, and StopBridge then returns at once. The
  // thread works on this object, so the world must stay in place until StopBridge has joined it.
  void StartBridge()
  {
    int exitCode = 0;
    ASSERT_TRUE(bridge.ReadSettings(exitCode));
    ASSERT_TRUE(bridge.BindCommLibrary());
    serving = std::thread([this] { bridge.ServeOtdrPort(); });
  }

  void StopBridge()
  {
    // Covers a bridge that was not started as well as the destructor's call after a test has
    // already stopped it.
    if (!serving.joinable())
      return;
    // The loop may be between two sockets: ask until it has ended.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread stopper([this, done] {
      while (!*done) {
        bridge.Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    // The flag is set only after this join, so the stopper keeps asking until ServeOtdrPort has
    // really returned.
    serving.join();
    *done = true;
    stopper.join();
  }

  // Waits until the bridge publishes its service.
  bool WaitForService(int seconds = 20)
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      WSAQUERYSETW query{};
      query.dwSize = sizeof query;
      query.dwNameSpace = NS_BTH;
      GUID serial = SerialPortServiceClass_UUID;
      query.lpServiceClassId = &serial;
      HANDLE lookup = nullptr;
      if (WSALookupServiceBeginW(&query, LUP_RETURN_ALL, &lookup) == 0) {
        alignas(8) unsigned char buffer[4096];
        DWORD length = sizeof buffer;
        // A lookup that merely begins proves nothing; a record has to come back.
        const bool found = WSALookupServiceNextW(lookup, 0, &length, reinterpret_cast<WSAQUERYSETW*>(buffer)) == 0;
        // Ended on both outcomes, or each 20 ms round would leave a lookup open.
        WSALookupServiceEnd(lookup);
        if (found)
          return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Members are destroyed in reverse order, so the machine outlives the device and the bridge. The
  // thread goes first and must be joined by then, since destroying a joinable std::thread
  // terminates the program.
  win::testing::TempMachine machine{win::MachineKind::Instrument, "bridge"};
  std::shared_ptr<OtdrDevice> device;
  OtdrBridge bridge;
  std::thread serving;
};

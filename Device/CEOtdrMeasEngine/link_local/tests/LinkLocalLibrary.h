// link_local loaded by name, as the engine, rapiext and otdrnetd load it,
// on a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "link/DevInfoBlock.h"
#include "link/TPort.h"
#include "standin/clock.h"

using Bytes = std::vector<uint8_t>;

class TLogFile;

// Holds the loaded module and its four exports. A port made by Connect runs code inside the
// module, its destructor included, so every port must be gone before this object frees the
// library.
class LinkLocalLibrary {
public:
  using DllInitFn = void (*)(TLogFile*);
  using ConnectFn = int (*)(TPort**, const char*, int, int);
  using GetDevInfoFn = int (*)(TPort*, uint8_t*);
  using ServiceFunctionFn = int (*)();

  LinkLocalLibrary()
  {
    ::setenv("WIN_DLL_PATH", LINK_LOCAL_DIR, 1);
    module_ = LoadLibraryW(u"link_local.dll");
    if (!module_)
      return;
    // The exports have C linkage, so plain names find them. One that is not found stays null and
    // makes Loaded() false; check that before calling through the pointers.
    dllInit = reinterpret_cast<DllInitFn>(GetProcAddress(module_, "DllInit"));
    connect = reinterpret_cast<ConnectFn>(GetProcAddress(module_, "Connect"));
    getDevInfo = reinterpret_cast<GetDevInfoFn>(GetProcAddress(module_, "GetDevInfo"));
    serviceFunction = reinterpret_cast<ServiceFunctionFn>(GetProcAddress(module_, "ServiceFunction"));
  }
  ~LinkLocalLibrary()
  {
    if (module_)
      FreeLibrary(module_);
  }
  // A copy would free the same module handle twice.
  LinkLocalLibrary(const LinkLocalLibrary&) = delete;
  LinkLocalLibrary& operator=(const LinkLocalLibrary&) = delete;

  bool Loaded() const { return module_ && dllInit && connect && getDevInfo && serviceFunction; }
  HMODULE Module() const { return module_; }

  // Connects as the engine does; the port is owned by the caller.
  std::unique_ptr<TPort> Connect(int& status, const char* name = "OTD1:")
  {
    TPort* port = nullptr;
    // A port comes back even when status reports a failed open, so look at status and not at the
    // pointer. TLocalPort replaces the 115200 with its own 1500000 and keeps 800 as the read
    // time-out in ms.
    status = connect(&port, name, 115200, 800);
    return std::unique_ptr<TPort>(port);
  }

  DllInitFn dllInit = nullptr;
  ConnectFn connect = nullptr;
  GetDevInfoFn getDevInfo = nullptr;
  ServiceFunctionFn serviceFunction = nullptr;

private:
  HMODULE module_ = nullptr;
};

// A device-information block as the engine prepares it.
inline std::vector<uint8_t> FreshDevInfo()
{
  // The 0xEE filler shows which bytes an exchange wrote: a field left alone still reads 0xEEEE.
  std::vector<uint8_t> block(devinfo::kSize, 0xEE);
  block[devinfo::kDspStart] = 0x00;
  block[devinfo::kDspStart + 1] = 0x01;  // 256
  block[devinfo::kResetWord] = 0x00;
  block[devinfo::kResetWord + 1] = 0x04;  // 1024
  return block;
}

inline uint16_t Field16(const std::vector<uint8_t>& block, size_t at)
{
  // Low byte first, as the block stores its words: 00 01 reads as 256.
  return static_cast<uint16_t>(block[at] + 256 * block[at + 1]);
}

inline double FieldDouble(const std::vector<uint8_t>& block, size_t at)
{
  double d;
  // Copied bytewise because a byte block does not promise the alignment of a double.
  std::memcpy(&d, block.data() + at, sizeof d);
  return d;
}

// The manual clock every test runs on.
class ManualTime {
public:
  // The clock member's initializer runs before this body, so the pointer is already set here.
  ManualTime() { win::SetClock(clock); }
  ~ManualTime() { win::SetClock(nullptr); }
  std::shared_ptr<win::ManualClock> clock = std::make_shared<win::ManualClock>();
};

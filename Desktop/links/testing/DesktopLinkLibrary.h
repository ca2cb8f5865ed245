// A desktop link library loaded by file name, as the desktop program loads
// it, with its exports bound.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "link/TPort.h"

// Loads a link library and looks up its exports by name, leaving a null pointer for each one it
// lacks. Tests check Loaded first, then call through the pointers or through Connect, which hands
// over the port. The library is unloaded with this object, so ports obtained from it must be
// destroyed earlier.
class TLogFile;

class DesktopLinkLibrary {
public:
  using DllInitFn = void (*)(TLogFile*);
  using VersionFn = int (*)(char*, int);
  using ConnectFn = int (*)(TPort**, const char*, int, int);
  using GetDevInfoFn = int (*)(TPort*, uint8_t*);
  using ServiceFunctionFn = int (*)();
  using InitDevicesListFn = int (*)();
  using CountFn = int (*)();
  using GetTextFn = void (*)(int, char*);
  using FreeDevicesListFn = int (*)();

  // name "link_bt.dll"; folder the host folder it is staged in.
  DesktopLinkLibrary(const std::u16string& name, const std::string& folder)
  {
    ::setenv("WIN_DLL_PATH", folder.c_str(), 1);
    // The search folder is set just before this, so that the load can find the staged library.
    module_ = LoadLibraryW(name.c_str());
    if (!module_)
      return;
    Bind(dllInit, "_DllInit");
    Bind(getModuleVersion, "_GetModuleVersion");
    Bind(connect, "_Connect");
    Bind(getDevInfo, "_GetDevInfo");
    Bind(serviceFunction, "_ServiceFunction");
    Bind(initDevicesList, "_InitDevicesList");
    Bind(getConnectedDevicesCount, "_GetConnectedDevicesCount");
    Bind(getDeviceUniqueId, "_GetDeviceUniqueId");
    Bind(getDeviceName, "_GetDeviceName");
    Bind(getProductName, "_GetProductName");
    Bind(getSerialNumber, "_GetSerialNumber");
    Bind(freeDevicesList, "_FreeDevicesList");
  }
  ~DesktopLinkLibrary()
  {
    if (module_)
      FreeLibrary(module_);
  }
  DesktopLinkLibrary(const DesktopLinkLibrary&) = delete;
  DesktopLinkLibrary& operator=(const DesktopLinkLibrary&) = delete;

  // The device-list exports are left out of the test because a library may lack them, as
  // link_serial does; check those pointers before calling them.
  bool Loaded() const { return module_ && dllInit && getModuleVersion && connect && getDevInfo && serviceFunction; }
  HMODULE Module() const { return module_; }

  // The caller owns the port, which may be present even when status reports a failure; it is null
  // only if the library set none.
  std::unique_ptr<TPort> Connect(const char* name, int speed, int param, int& status)
  {
    TPort* port = nullptr;
    status = connect(&port, name, speed, param);
    return std::unique_ptr<TPort>(port);
  }

  DllInitFn dllInit = nullptr;
  VersionFn getModuleVersion = nullptr;
  ConnectFn connect = nullptr;
  GetDevInfoFn getDevInfo = nullptr;
  ServiceFunctionFn serviceFunction = nullptr;
  InitDevicesListFn initDevicesList = nullptr;
  CountFn getConnectedDevicesCount = nullptr;
  GetTextFn getDeviceUniqueId = nullptr;
  GetTextFn getDeviceName = nullptr;
  GetTextFn getProductName = nullptr;
  GetTextFn getSerialNumber = nullptr;
  FreeDevicesListFn freeDevicesList = nullptr;

private:
  template <typename Fn>
  void Bind(Fn& fn, const char* name)
  {
    // The cast checks nothing: each function type above must match the library's export exactly.
    fn = reinterpret_cast<Fn>(GetProcAddress(module_, name));
  }

  HMODULE module_ = nullptr;
};

// A machine of its own for a test of the server: a temporary root with its
// own registry hive, the thread in an apartment, the interop traces, and
// the server loaded by its path.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Kivra/IKivraShellExt.h"
#include "common/win/registryutils.h"
#include "standin/path.h"
#include "standin/text.h"
#include "win/SharedFolder.h"
#include "win/TempMachine.h"
#include "win/module.h"
#include "win/objbase.h"
#include "win/registry.h"

// The server's Windows path.
inline std::u16string ServerPath() { return win::ToWindowsPath(KIVRA64_PATH); }

class KivraServerTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::filesystem::create_directories(machine_.Root() / "C" / "traces");
    win::SetRegistryHive(machine_.Root() / "registry.hive");
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  }
  void TearDown() override
  {
    CoUninitialize();
    win::SetRegistryHive({});
  }

  // One of the shared interop traces, copied to C:\traces under its name.
  std::u16string InteropTrace(const std::string& name, const std::string& as = "")
  {
    const std::filesystem::path from = win::testing::SharedFile("interop", name);
    const std::filesystem::path to = machine_.Root() / "C" / "traces" / (as.empty() ? name : as);
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    return win::ToWindowsPath(to);
  }
  std::u16string WriteFile(const std::string& name, const std::string& bytes)
  {
    const std::filesystem::path to = machine_.Root() / "C" / "traces" / name;
    std::ofstream(to, std::ios::binary) << bytes;
    return win::ToWindowsPath(to);
  }

  // Calls an export of the server loaded by its path.
  template <class F>
  static F Export(HMODULE server, const char* name)
  {
    return reinterpret_cast<F>(GetProcAddress(server, name));
  }

  win::testing::TempMachine machine_;
};

// The server library, loaded for the test's scope.
class LoadedServer {
public:
  LoadedServer() : m_Module(LoadLibraryW(ServerPath().c_str())) {}
  ~LoadedServer()
  {
    if (m_Module)
      FreeLibrary(m_Module);
  }
  LoadedServer(const LoadedServer&) = delete;
  LoadedServer& operator=(const LoadedServer&) = delete;

  HMODULE get() const { return m_Module; }
  HRESULT registerServer() const { return call("DllRegisterServer"); }
  HRESULT unregisterServer() const { return call("DllUnregisterServer"); }
  HRESULT canUnloadNow() const { return call("DllCanUnloadNow"); }
  std::string lastError() const
  {
    auto f = reinterpret_cast<const char* (*)()>(GetProcAddress(m_Module, "DllGetLastError"));
    return f ? f() : "(no export)";
  }
  HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** ppv) const
  {
    auto f = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(m_Module, "DllGetClassObject"));
    return f ? f(clsid, iid, ppv) : E_FAIL;
  }
  // A new object of the server's class for the interface.
  template <class I>
  I* create(const IID& iid) const
  {
    IClassFactory* factory = nullptr;
    if (FAILED(getClassObject(CLSID_KivraShellExt, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
      return nullptr;
    I* object = nullptr;
    factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&object));
    factory->Release();
    return object;
  }

private:
  HRESULT call(const char* name) const
  {
    auto f = reinterpret_cast<HRESULT (*)()>(GetProcAddress(m_Module, name));
    return f ? f() : E_FAIL;
  }
  HMODULE m_Module;
};

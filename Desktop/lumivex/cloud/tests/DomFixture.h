// A machine with the XML DOM server registered in its own hive, and the
// calling thread in an apartment.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "standin/path.h"
#include "win/TempMachine.h"
#include "win/module.h"
#include "win/objbase.h"
#include "win/registry.h"

// Registers the XML DOM server in the current hive.
inline void RegisterDomServer()
{
  HMODULE server = LoadLibraryW(win::ToWindowsPath(MSXML_SERVER_PATH).c_str());
  ASSERT_NE(server, nullptr);
  auto reg = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(server, "DllRegisterServer"));
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(reg(), S_OK);
  FreeLibrary(server);
}

class DomTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::filesystem::create_directories(machine_.Root() / "C");
    win::SetRegistryHive(machine_.Root() / "registry.hive");
    RegisterDomServer();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override
  {
    CoUninitialize();
    win::SetRegistryHive({});
  }

  win::testing::TempMachine machine_{win::MachineKind::Desktop, "xmldom"};
};

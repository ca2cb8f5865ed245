// A machine of its own for a COM test: a temporary root with its own
// registry hive, and the calling thread in an apartment.
#pragma once

#include <gtest/gtest.h>

#include "standin/path.h"
#include "win/TempMachine.h"
#include "win/module.h"
#include "win/objbase.h"
#include "win/registry.h"

class ComTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::filesystem::create_directories(machine_.Root() / "C");  // the desktop's drive
    win::SetRegistryHive(machine_.Root() / "registry.hive");
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  }
  void TearDown() override
  {
    CoUninitialize();
    win::SetRegistryHive({});
  }

  // Registers the sample server as its DllRegisterServer does.
  static void RegisterSample()
  {
    HMODULE server = LoadLibraryW(SamplePath().c_str());
    ASSERT_NE(server, nullptr);
    auto reg = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(server, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    FreeLibrary(server);
  }
  static std::u16string SamplePath() { return win::ToWindowsPath(SAMPLE_SERVER_PATH); }

  win::testing::TempMachine machine_;
};

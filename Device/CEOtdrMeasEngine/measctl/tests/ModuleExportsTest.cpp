// measctl.so loaded by name, as the engine loads it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "utility/TString.h"

// Loads the built module by its Windows name and calls it only through exported function pointers,
// so names, signatures and handle rules are tested without linking to it. The fixture loads the
// library for each test and frees it afterwards. Handles come from the add call and are passed to
// every later call, with 0 standing for a default device that needs no add.
class TPort;

namespace {

class MeasctlLibrary : public ::testing::Test {
protected:
  using AddFn = intptr_t (*)();
  using DeleteFn = int32_t (*)(intptr_t);
  using InitFn = int32_t (*)(intptr_t, TPort*, uint8_t*);
  using ServiceFn = int32_t (*)(intptr_t, int32_t, int32_t*, void*);
  using VersionFn = int32_t (*)(char*, int32_t);
  using CoolingFn = int32_t (*)(intptr_t, int32_t);

  MeasctlLibrary()
  {
    ::setenv("WIN_DLL_PATH", MEASCTL_DIR, 1);
    // A failed load leaves null here; each test asserts on it before looking up an export.
    module = LoadLibraryW(u"measctl.dll");
  }
  ~MeasctlLibrary() override
  {
    if (module)
      FreeLibrary(module);
  }
  template <typename F>
  F Get(const char* name)
  {
    // The cast checks nothing, so F must match the export's real signature.
    return reinterpret_cast<F>(GetProcAddress(module, name));
  }
  HMODULE module = nullptr;
};

TEST_F(MeasctlLibrary, ExportsByName)
{
  ASSERT_NE(module, nullptr);
  for (const char* name : {"DllInit", "GetModuleVersion", "InitDevice", "ServiceFunction", "SetCooling", "MD_AddDevice",
                           "MD_DeleteDevice", "MD_InitDevice", "MD_ServiceFunction", "MD_SetCooling"})
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
}

TEST_F(MeasctlLibrary, VersionFromItsOwnResource)
{
  ASSERT_NE(module, nullptr);
  auto version = Get<VersionFn>("GetModuleVersion");
  // With no buffer the call returns the size needed: 7 characters plus the terminator.
  EXPECT_EQ(version(nullptr, 0), 8);  // "1.1.0.0" and its zero
  char buffer[16] = {};
  EXPECT_EQ(version(buffer, 3), 3);
  // A 3-byte buffer is filled without a terminator, hence the explicit length.
  EXPECT_EQ(std::string(buffer, 3), "1.1");
  EXPECT_EQ(version(buffer, sizeof buffer), 8);
  EXPECT_STREQ(buffer, "1.1.0.0");
}

TEST_F(MeasctlLibrary, HandlesSelectDevices)
{
  ASSERT_NE(module, nullptr);
  auto add = Get<AddFn>("MD_AddDevice");
  auto remove = Get<DeleteFn>("MD_DeleteDevice");
  auto init = Get<InitFn>("MD_InitDevice");
  auto service = Get<ServiceFn>("MD_ServiceFunction");
  auto cooling = Get<CoolingFn>("MD_SetCooling");
  const intptr_t first = add();
  const intptr_t second = add();
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  remove(first);
  int32_t in = 0;
  void* out = nullptr;
  // A removed handle gives -1 from every call, while the second device goes on answering.
  EXPECT_EQ(init(first, nullptr, nullptr), -1);
  EXPECT_EQ(service(first, 1, &in, &out), -1);
  EXPECT_EQ(cooling(first, 0), -1);
  EXPECT_EQ(service(second, 1, &in, &out), 1);
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(static_cast<const TString*>(out)->c_str(), "OR-  0 ");
  // Handle 0 is the default device; a null port binds nothing.
  EXPECT_EQ(init(0, nullptr, nullptr), 0);
  EXPECT_EQ(service(0, 2, &in, &out), 1);
  EXPECT_STREQ(static_cast<const TString*>(out)->c_str(), "?");
  remove(second);
}

}  // namespace

// The configurator's contact with the shell extension: registering the real
// server library, creating its object, and failing libraries.
#include <gtest/gtest.h>

#include <filesystem>

#include "KivraConfig/ComWrapper.h"
#include "standin/path.h"
#include "win/TempMachine.h"
#include "win/objbase.h"
#include "win/registry.h"

namespace {

class ComWrapperTest : public ::testing::Test {
protected:
  // Registrations go to a hive file inside the temporary machine, so each test starts without the
  // server registered. The machine is built before SetUp and destroyed after TearDown, so its
  // directory exists as long as the hive is in use.
  void SetUp() override { win::SetRegistryHive(machine.Root() / "registry.hive"); }
  void TearDown() override { win::SetRegistryHive({}); }
  win::testing::TempMachine machine{win::MachineKind::Desktop, "comwrapper"};
};

TEST_F(ComWrapperTest, TheServerRegisteredGivesItsFeaturesAndUnregisteredNone)
{
  const std::u16string server = win::ToWindowsPath(KIVRA64_PATH);
  ComWrapper wrapper;
  EXPECT_FALSE(wrapper.Create()) << "not registered yet is no error";
  EXPECT_EQ(wrapper.Features(), 0u);
  ASSERT_NO_THROW(wrapper.Register(server));
  EXPECT_EQ(wrapper.LastDllError(), "");
  ASSERT_TRUE(wrapper.Create());
  const uint32_t mask = wrapper.Features();
  EXPECT_NE(mask & kFeatureThumbnails, 0u);
  EXPECT_EQ(mask & 32u, 0u) << "bit 5 is not used";
  ASSERT_NO_THROW(wrapper.Unregister(server));
  // A fresh wrapper, so the answer cannot come from the object the first one created.
  ComWrapper again;
  EXPECT_FALSE(again.Create());
}

TEST_F(ComWrapperTest, FailingLibrariesGiveTheirCodeAndText)
{
  ComWrapper wrapper;
  struct Case {
    std::u16string path;
    bool unregister;
    uint32_t code;
    std::string text;
  };
  const std::u16string failing = win::ToWindowsPath(FAILING_SERVER_PATH);
  // 126 and 127 are the Windows codes for a module and a procedure that were not found; 0x80004005
  // is the failure the library's own registration returns.
  const Case cases[] = {
      {u"C:\\nowhere\\Kivra64.dll", false, 126, "Could not load DLL"},
      {failing, false, 0x80004005u, ""},                           // no DllGetLastError
      {failing, true, 127, "Could not call DllUnregisterServer"},  // no such export
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.unregister ? wrapper.UnregisterDll(c.path) : wrapper.RegisterDll(c.path), c.code);
    EXPECT_EQ(wrapper.LastDllError(), c.text);
  }
  try {
    wrapper.Register(failing);
    ADD_FAILURE() << "no exception";
  } catch (const ComWrapperException& e) {
    const std::string text = e.what();
    // The library supplies no error text, so the message ends right after the path and the
    // separator.
    EXPECT_EQ(text.substr(text.size() - 3), "): ") << text;
    EXPECT_EQ(text.rfind("Could not register COM DLL (", 0), 0u) << text;
    EXPECT_EQ(e.Code(), 0x80004005u);
  }
  try {
    wrapper.Unregister(u"C:\\nowhere\\Kivra64.dll");
    ADD_FAILURE() << "no exception";
  } catch (const ComWrapperException& e) {
    EXPECT_EQ(std::string(e.what()), "Could not unregister COM DLL (C:\\nowhere\\Kivra64.dll): Could not load DLL");
    EXPECT_EQ(e.Code(), 126u);
  }
}

// Nothing is registered here, so the results of Create are ignored; only its COM initialisation
// matters.
TEST_F(ComWrapperTest, TheComInitialisationIsCountedOverWrappers)
{
  {
    ComWrapper first;
    first.Create();
    {
      ComWrapper second;
      second.Create();
    }
    // The first still holds its initialisation: this thread is initialised
    // (a second apartment of the same model answers S_FALSE).
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    // S_FALSE also counts as an initialisation and needs its own release, or the S_OK check below
    // would fail.
    CoUninitialize();
  }
  // The last one released it.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  CoUninitialize();
}

}  // namespace

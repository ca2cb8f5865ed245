// The bridge program's start: the registry values it needs and its exit
// codes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "BridgeWorld.h"

namespace {

int RunProgram(const std::filesystem::path& root)
{
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("WIN_ROOT", root.c_str(), 1);
    ::setenv("WIN_MACHINE", "instrument", 1);
    ::execl(OTDRNETD_PROGRAM, "otdrnetd", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OtdrnetdProgram, EndsWhenItCannotServe)
{
  struct Case {
    const char* what;
    const char16_t* value;
    std::optional<std::string> text;
  } cases[] = {
      {"no library value", u"ID_DLL", std::nullopt},
      {"no speed", u"ID_DLL_PARAM", std::nullopt},
      {"no port name", u"ID_DLL_PARAM0", std::nullopt},
      // An invalid speed is a failure too.
      {"speed no number", u"ID_DLL_PARAM", std::string("fast")},
      {"library not loadable", u"ID_DLL", std::string("link_none.dll")},
  };
  for (const Case& c : cases) {
    BridgeWorld world;
    if (c.text)
      SetMachineValue(kZrvKey, c.value, *c.text);
    else
      DeleteMachineValue(kZrvKey, c.value);
    EXPECT_EQ(RunProgram(world.machine.Root()), 1) << c.what;
  }
}

TEST(OtdrnetdProgram, SettingsAsRead)
{
  BridgeWorld world;
  SetMachineValue(kZrvKey, u"ID_DLL_PARAM", "57600");
  OtdrBridge bridge;
  int exitCode = -1;
  ASSERT_TRUE(bridge.ReadSettings(exitCode));
  EXPECT_EQ(bridge.Speed(), 57600);
  EXPECT_EQ(bridge.PortName(), "OTD1:");
  EXPECT_EQ(bridge.LibraryPath(), "\\Hard disk\\Software\\reflect\\lib\\link_local.dll");
  EXPECT_TRUE(bridge.BindCommLibrary());
}

}  // namespace

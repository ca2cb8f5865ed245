// The bridge program's start: the registry values it needs and its exit
// codes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "BridgeWorld.h"

namespace {

// The staged program on the machine, with the hive this process settled on
// at its first registry call.
pid_t StartProgram(const std::filesystem::path& root)
{
  const std::string hive = win::RegistryHive().string();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("WIN_REGISTRY", hive.c_str(), 1);
    ::setenv("WIN_ROOT", root.c_str(), 1);
    ::setenv("WIN_MACHINE", "instrument", 1);
    ::execl(OTDRNETD_PROGRAM, "otdrnetd", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

int RunProgram(const std::filesystem::path& root)
{
  const pid_t child = StartProgram(root);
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

// Started as the instrument starts it, the program finds the OTDR port of
// its own process and publishes its service for peers.
TEST(OtdrnetdProgram, PublishesItsServiceWithTheInstrumentsPort)
{
  BridgeWorld world;
  win::UnregisterStreamDriver(u"OTD1:");  // only the program's own driver counts
  const pid_t child = StartProgram(world.machine.Root());
  const bool published = world.WaitForService(20);
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(published) << "no service record of the bridge";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "the program ended by itself: " << status;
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

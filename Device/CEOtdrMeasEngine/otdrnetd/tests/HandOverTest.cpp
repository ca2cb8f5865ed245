// Who holds the instrument's one OTDR port: the Bluetooth bridge, a
// remote-API session, or nobody; the registry switch and the named events
// between them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "BridgeWorld.h"
#include "DesktopLinkLibrary.h"
#include "RapiExtensionHost.h"
#include "RapiSession.h"

namespace {

using namespace std::chrono_literals;

std::optional<std::string> Allow() { return MachineValue(kZrvKey, u"AllowRemoteConnect"); }

// The value changes within half a second on an idle machine; the bound
// leaves room for a loaded one (20 s were once not enough).
bool WaitForAllow(const std::optional<std::string>& value, int seconds = 60)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Allow() == value)
      return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// A served peer sees the bridge switch remote access off; afterwards the
// value it had comes back, whatever it was.
TEST(OtdrnetdHandOver, AllowRemoteConnectComesBackAsItWas)
{
  const std::optional<std::string> values[] = {std::string("1"), std::string("0"), std::nullopt};
  for (const auto& before : values) {
    BridgeWorld world;
    if (before)
      SetMachineValue(kZrvKey, u"AllowRemoteConnect", *before);
    else
      DeleteMachineValue(kZrvKey, u"AllowRemoteConnect");
    world.StartBridge();
    ASSERT_TRUE(world.WaitForService());
    DesktopLinkLibrary lib(u"link_bt.dll", LINK_BT_DIR);
    int status = -1;
    auto port = lib.Connect(BridgeWorld::kAddress, 0, 800, status);
    ASSERT_EQ(status, 0) << port->ErrorText;
    EXPECT_EQ(Allow(), std::optional<std::string>("0"));
    port.reset();
    // The bridge offers its service again once the session has ended.
    ASSERT_TRUE(world.WaitForService());
    EXPECT_EQ(Allow(), before) << before.value_or("(absent)");
  }
}

// A peer is dropped without service while a remote-API session wants the
// port, or when it is not paired with the instrument; the switch stays.
TEST(OtdrnetdHandOver, PeersThatAreNotServed)
{
  for (int which = 0; which < 2; ++which) {
    BridgeWorld world;
    HANDLE wait = nullptr;
    if (which == 0)
      wait = CreateEventW(nullptr, TRUE, TRUE, u"WaitToQLTConnectEvent");
    else
      DeleteMachineValue(kPairedKey, Wide(BridgeWorld::kPairedValue));
    world.StartBridge();
    ASSERT_TRUE(world.WaitForService());
    DesktopLinkLibrary lib(u"link_bt.dll", LINK_BT_DIR);
    int status = -1;
    auto port = lib.Connect(BridgeWorld::kAddress, 0, 800, status);
    EXPECT_EQ(status, 4) << which;
    EXPECT_EQ(port->ErrorText.rfind("Failed to receive handshake packet", 0), 0u) << port->ErrorText;
    EXPECT_EQ(Allow(), std::optional<std::string>("1"));
    port.reset();
    world.StopBridge();
    EXPECT_EQ(Allow(), std::optional<std::string>("1"));
    if (wait)
      CloseHandle(wait);
  }
}

// The bridge in a process of its own, a remote-API session and a Bluetooth
// peer in this one, taking turns at "OTD1:".
TEST(OtdrnetdHandOver, StateTableAcrossProcesses)
{
  BridgeWorld world;
  const auto bin = world.machine.Root() / "Hard Disk" / "Software" / "reflect" / "bin";
  std::filesystem::create_directories(bin);
  std::filesystem::copy_file(std::filesystem::path(RAPIEXT_DIR) / "rapiext.so", bin / "rapiext.so");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The bridge process: serves until it is killed.
    int exitCode = 0;
    if (world.bridge.ReadSettings(exitCode) && world.bridge.BindCommLibrary())
      world.bridge.ServeOtdrPort();
    ::_exit(3);
  }
  struct Reaper {
    pid_t pid;
    ~Reaper()
    {
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  } reaper{child};

  ASSERT_TRUE(world.WaitForService());
  DesktopLinkLibrary bt(u"link_bt.dll", LINK_BT_DIR);
  RapiExtensionHost rapi;
  ASSERT_TRUE(rapi.Load(u"\\Hard Disk\\Software\\reflect\\bin\\rapiext.dll"));
  std::vector<uint8_t> connectInput = {'x', 0, 0, 0, 0, 0, 0, 0, 0, 0};

  // Remote control on, idle: the bridge keeps the port closed.
  EXPECT_EQ(Allow(), std::optional<std::string>("1"));

  // Bluetooth session: the bridge holds the port, remote-API connections
  // are refused.
  {
    int status = -1;
    auto port = bt.Connect(BridgeWorld::kAddress, 0, 800, status);
    ASSERT_EQ(status, 0) << port->ErrorText;
    std::vector<uint8_t> record(552, 0);
    EXPECT_EQ(bt.getDevInfo(port.get(), record.data()), 0);
    EXPECT_EQ(Allow(), std::optional<std::string>("0"));
    // Refused by the switch: the session has its library loaded.
    RapiSession session(rapi);
    ASSERT_TRUE(session.Started());
    RapiInvokeResult refused = rapi.Call("RAPI_Connect", connectInput);
    EXPECT_EQ(refused.code, static_cast<HRESULT>(0xE0000003));
    EXPECT_EQ(session.End().code, 0);
  }
  // The peer has gone: remote control is on again.
  ASSERT_TRUE(WaitForAllow(std::string("1"))) << Allow().value_or("(absent)");
  ASSERT_TRUE(world.WaitForService());

  // Remote-API session: rapiext holds the port; a Bluetooth peer is not
  // served.
  {
    RapiSession session(rapi);
    ASSERT_TRUE(session.Started());
    RapiInvokeResult connected = rapi.Call("RAPI_Connect", connectInput);
    ASSERT_EQ(connected.code, 0);
    ASSERT_EQ(connected.output.size(), 4u);
    EXPECT_EQ(connected.output[0], 0);  // the port opened
    HANDLE wait = OpenEventW(SYNCHRONIZE, FALSE, u"WaitToQLTConnectEvent");
    ASSERT_TRUE(wait);
    EXPECT_EQ(WaitForSingleObject(wait, 0), WAIT_OBJECT_0);

    int status = -1;
    auto port = bt.Connect(BridgeWorld::kAddress, 0, 800, status);
    EXPECT_EQ(status, 4);
    port.reset();
    EXPECT_EQ(Allow(), std::optional<std::string>("1"));

    EXPECT_EQ(session.End().code, 0);
    EXPECT_EQ(WaitForSingleObject(wait, 0), WAIT_TIMEOUT);
    CloseHandle(wait);
  }

  // The port is free again: the bridge serves the next peer.
  ASSERT_TRUE(world.WaitForService());
  int status = -1;
  auto port = bt.Connect(BridgeWorld::kAddress, 0, 800, status);
  ASSERT_EQ(status, 0) << port->ErrorText;
  std::vector<uint8_t> record(552, 0);
  EXPECT_EQ(bt.getDevInfo(port.get(), record.data()), 0);
}

}  // namespace

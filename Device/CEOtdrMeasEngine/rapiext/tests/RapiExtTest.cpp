// rapiext invoked as the remote-API layer invokes it: each call on a thread
// of its own, the session call blocking while the port calls drive the
// simulated OTDR.
#include <chrono>
#include <future>
#include <thread>

#include "RapiSession.h"
#include "RapiWorld.h"

namespace {

using namespace std::chrono_literals;

// Follows one complete remote conversation in the order the extension needs it: load, connect,
// port calls, identification, unload. The return values are compared with the state of the
// simulated device and of the port.
TEST(RapiExt, SessionDrivesTheSimulatedOtdrFromSeveralThreads)
{
  // The session is declared after the world, so it is destroyed first. Its destructor ends the
  // blocked load call while the library is still loaded.
  RapiWorld world;
  ASSERT_TRUE(world.Load());
  RapiSession session(world.host);
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.Running());

  // The input is 16 bytes: "ignored" with its terminator takes 8, the unused bytes 4 and the
  // parameter 4.
  RapiInvokeResult connect = world.host.Call("RAPI_Connect", ConnectInput("ignored", 800));
  ASSERT_EQ(connect.code, 0);
  // The size is asserted first because First32 gives 0 for a short output, which would pass for
  // the 0 expected next.
  ASSERT_EQ(connect.output.size(), 4u);
  EXPECT_EQ(First32(connect), 0);  // the port opened
  EXPECT_TRUE(EventSignalled(u"WaitToQLTConnectEvent"));
  // The port is held: nobody else opens "OTD1:".
  HANDLE other = CreateFileW(u"OTD1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);

  EXPECT_EQ(First32(world.host.Call("RAPI_Reset")), 1);
  EXPECT_EQ(First32(world.host.Call("RAPI_GetSpeed")), 1500000);
  EXPECT_EQ(First32(world.host.Call("RAPI_Block")), 4096);
  EXPECT_EQ(First32(world.host.Call("RAPI_LEDManage", Int32(1))), 1);
  // The LED is read from the device object, so the command must have reached the simulated
  // hardware and not merely been answered with 1.
  EXPECT_TRUE(world.device->Led());
  EXPECT_EQ(First32(world.host.Call("RAPI_LEDManage", Int32(0))), 1);
  EXPECT_FALSE(world.device->Led());

  // The identification exchange over the remote calls.
  const OtdrPersonality p = DefaultOtdrPersonality();
  // WriteInput puts a 32-bit count before the data, so this call sends 01 00 00 00 80.
  EXPECT_EQ(First32(world.host.Call("RAPI_OutArray", WriteInput("\x80"))), 1);
  RapiInvokeResult type = world.host.Call("RAPI_InArray", Int32(1));
  // A read returns its 32-bit result followed by the data: 4 + 1 = 5 bytes. The data therefore
  // starts at index 4.
  ASSERT_EQ(type.output.size(), 5u);
  EXPECT_EQ(First32(type), 1);
  EXPECT_EQ(type.output[4], p.typeByte);
  EXPECT_EQ(First32(world.host.Call("RAPI_OutArrayByBlocks", WriteInput("\x08"))), 1);
  RapiInvokeResult code = world.host.Call("RAPI_InArray", Int32(1));
  EXPECT_EQ(code.output[4], p.codeByte);
  EXPECT_EQ(First32(world.host.Call("RAPI_OutArray", WriteInput("P"))), 1);
  // An up-to read of 100: the whole block, the count of what came first.
  RapiInvokeResult record = world.host.Call("RAPI_InArray", Int32(-100));
  // 104 is the 4-byte result plus the full block of 100, although the result says that just 11
  // bytes arrived.
  ASSERT_EQ(record.output.size(), 104u);
  EXPECT_EQ(First32(record), 11);
  // The model is stored low byte first in the first two data bytes.
  EXPECT_EQ(record.output[4] + 256 * record.output[5], p.model);

  // Untouched output.
  RapiInvokeResult check = world.host.Call("RAPI_CheckDeviceConnection");
  EXPECT_EQ(check.code, 0);
  EXPECT_EQ(check.outputSize, RapiExtensionHost::kUntouchedSize);

  // End repeats the unload signal until the blocked call returns, so the 0 checked here is the
  // result of RAPI_LoadCommDll.
  EXPECT_EQ(session.End().code, 0);
  EXPECT_FALSE(EventSignalled(u"WaitToQLTConnectEvent"));
  // The session's end freed the port.
  other = CreateFileW(u"OTD1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(other, INVALID_HANDLE_VALUE);
  CloseHandle(other);
}

// A session runs in each case because a connect without a loaded library gives the same kRefused,
// which would hide the reason under test.
TEST(RapiExt, ConnectIsRefusedUnlessRemoteAccessIsAllowed)
{
  // The two long values mark the length limit: 63 characters are accepted, 64 are refused. 63 ones
  // are far beyond a 32-bit number and still count as permission.
  struct Case {
    const char* what;
    std::optional<std::string> value;  // nothing: the value is absent
    HRESULT code;
  } cases[] = {
      {"0", std::string("0"), kRefused},          {"no number", std::string("yes"), kRefused},
      {"absent", std::nullopt, kRefused},         {"64 characters", std::string(64, '1'), kRefused},
      {"63 characters", std::string(63, '1'), 0}, {"1", std::string("1"), 0},
  };
  for (const Case& c : cases) {
    RapiWorld world;
    ASSERT_TRUE(world.Load());
    // The world has already written "1", so the absent case has to delete the value.
    if (c.value)
      SetZrv(u"AllowRemoteConnect", *c.value);
    else
      DeleteZrv(u"AllowRemoteConnect");
    RapiSession session(world.host);
    ASSERT_TRUE(session.Started());
    RapiInvokeResult r = world.host.Call("RAPI_Connect", ConnectInput("x", 0));
    EXPECT_EQ(r.code, c.code) << c.what;
    if (c.code == kRefused) {
      EXPECT_EQ(r.outputSize, RapiExtensionHost::kUntouchedSize) << c.what;
      EXPECT_FALSE(EventSignalled(u"WaitToQLTConnectEvent")) << c.what;
    }
  }
}

TEST(RapiExt, TheKeyMissingRefusesToo)
{
  RapiWorld world;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // Deletes the whole key, so ID_DLL goes together with AllowRemoteConnect.
  RegDeleteTreeW(key, u"ZRV");
  RegCloseKey(key);
  ASSERT_TRUE(world.Load());
  EXPECT_EQ(world.host.Call("RAPI_Connect", ConnectInput("x", 0)).code, kRefused);
}

TEST(RapiExt, InputChecks)
{
  RapiWorld world;
  ASSERT_TRUE(world.Load());
  // Before RAPI_Connect there is no port.
  EXPECT_EQ(world.host.Call("RAPI_Reset").code, kNoPort);
  EXPECT_EQ(world.host.Call("RAPI_InArray", Int32(4)).code, kNoPort);
  // Before RAPI_LoadCommDll there is no library.
  EXPECT_EQ(world.host.Call("RAPI_Connect", ConnectInput("x", 0)).code, kRefused);

  RapiSession session(world.host);
  ASSERT_TRUE(session.Started());
  // "name" with its terminator, 4 unused bytes and the parameter make 13 bytes. Dropping one
  // leaves 12, with 3 for the parameter.
  Bytes shortConnect = ConnectInput("name", 0);
  shortConnect.pop_back();
  EXPECT_EQ(world.host.Call("RAPI_Connect", shortConnect).code, kBadInput);
  // Three bytes without a terminator: the name has no end.
  EXPECT_EQ(world.host.Call("RAPI_Connect", Bytes{'a', 'b', 'c'}).code, kBadInput);
  // A port must be open from here on, or the calls below would fail with kNoPort before their
  // input mattered.
  ASSERT_EQ(world.host.Call("RAPI_Connect", ConnectInput("name", 0)).code, 0);

  // INT32_MIN has no positive counterpart in 32 bits, and -(1 << 20) - 1 = -1048577 asks for one
  // byte more than 1048576.
  struct Case {
    const char* function;
    Bytes input;
  } cases[] = {
      {"RAPI_OutArray", Bytes{1, 0, 0}},
      {"RAPI_OutArray", Bytes{4, 0, 0, 0, 'a', 'b', 'c'}},  // 4 announced, 3 given
      {"RAPI_OutArrayByBlocks", Bytes{}},
      {"RAPI_LEDManage", Bytes{1}},
      {"RAPI_InArray", Bytes{}},
      // The read block is allocated before the read: a remote count must not
      // size it freely.
      {"RAPI_InArray", Int32(0x7FFFFFFF)},
      {"RAPI_InArray", Int32(INT32_MIN)},
      {"RAPI_InArray", Int32(-(1 << 20) - 1)},
  };
  for (const Case& c : cases) {
    RapiInvokeResult r = world.host.Call(c.function, c.input);
    EXPECT_EQ(r.code, kBadInput) << c.function << " " << c.input.size();
    EXPECT_FALSE(r.hasOutput);
  }
}

TEST(RapiExt, LibraryFailures)
{
  // The world copies link_serial but no link_none. The first is found and fails for its entry
  // points, the second fails as a file.
  struct Case {
    const char* what;
    std::optional<std::string> library;
    HRESULT code;
  } cases[] = {
      {"absent: the reader's \"1\"", std::nullopt, kNoLibrary},
      {"missing file", std::string("link_none.dll"), kNoLibrary},
      {"desktop exports only", std::string("link_serial.dll"), kMissingEntry},
  };
  for (const Case& c : cases) {
    RapiWorld world;
    ASSERT_TRUE(world.Load());
    if (c.library)
      SetZrv(u"ID_DLL", *c.library);
    else
      DeleteZrv(u"ID_DLL");
    // No RapiSession is needed: a load that fails returns instead of waiting for the unload
    // signal.
    EXPECT_EQ(world.host.Call("RAPI_LoadCommDll").code, c.code) << c.what;
  }
}

TEST(RapiExt, AnUnloadSignalBeforeTheSessionDoesNotEndIt)
{
  RapiWorld world;
  ASSERT_TRUE(world.Load());
  // Manual-reset and signalled from the start, so it stays signalled until the session thread
  // resets it. The open handle keeps the event alive until then.
  HANDLE unload = CreateEventW(nullptr, TRUE, TRUE, u"rapiextUnloadEvent");
  ASSERT_TRUE(unload);
  RapiSession session(world.host);
  ASSERT_TRUE(session.Started());
  // Leaves a session that took the old signal for its own time to end, which Running would then
  // notice.
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(session.Running());
  EXPECT_EQ(session.End().code, 0);
  CloseHandle(unload);
}

TEST(RapiExt, ConnectReplacesTheEarlierPort)
{
  RapiWorld world;
  ASSERT_TRUE(world.Load());
  RapiSession session(world.host);
  ASSERT_TRUE(session.Started());
  // Three connects follow each other in one session, with no unload between them.
  for (int i = 0; i < 3; ++i) {
    RapiInvokeResult r = world.host.Call("RAPI_Connect", ConnectInput("p", i));
    ASSERT_EQ(r.code, 0);
    // Each new port opens "OTD1:" again: the earlier one was deleted.
    EXPECT_EQ(First32(r), 0) << i;
  }
}

}  // namespace

// Extension calls through the connection host reach the remote-API
// extension of the instrument and, through it, the simulated OTDR port.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "RapiWorld.h"
#include "RapidExtensions.h"
#include "rapi/RapiServer.h"
#include "win/heap.h"
#include "win/rapi.h"

namespace {

// Runs a connection server inside the test process and connects the desktop side of the remote API
// to it. The destructor undoes this in reverse: the client leaves, then the server goes, and the
// socket path is cleared last.
class RapidInvoke {
public:
  explicit RapidInvoke(RapiWorld& world)
  {
    rapi::RapiServer::Options options;
    options.root = world.machine.Root();
    options.socketPath = world.machine.Root() / "sock" / "rapi.sock";
    options.invoke = [this](const std::u16string& library, const std::string& function, std::vector<uint8_t> input) {
      return extensions.Invoke(library, function, std::move(input));
    };
    server = std::make_unique<rapi::RapiServer>(options);
    EXPECT_TRUE(server->Start());
    rapi::SetDesktopSocketPath(server->SocketPath());
    RAPIINIT init{sizeof(RAPIINIT), nullptr, S_OK};
    CeRapiInitEx(&init);
    // CeRapiInitEx does not wait for the connection; the event signals that the result in
    // hrRapiInit is ready.
    WaitForSingleObject(init.heRapiInit, 5000);
    EXPECT_EQ(init.hrRapiInit, S_OK);
  }
  ~RapidInvoke()
  {
    CeRapiUninit();
    server.reset();
    rapi::SetDesktopSocketPath({});
  }

  // The call's result and the first 32 bits of its output (-1 without).
  std::pair<HRESULT, int32_t> Call(const char16_t* library, const char16_t* function, const Bytes& input = {})
  {
    BYTE* block = nullptr;
    if (!input.empty()) {
      // The input goes over in a LocalAlloc block that is not freed here; only the output block
      // is. An empty input is sent as null with size 0.
      block = static_cast<BYTE*>(LocalAlloc(0, input.size()));
      std::memcpy(block, input.data(), input.size());
    }
    DWORD size = 0;
    BYTE* output = nullptr;
    const HRESULT result =
        CeRapiInvoke(library, function, static_cast<DWORD>(input.size()), block, &size, &output, nullptr, 0);
    int32_t first = -1;
    if (output && size >= 4)
      std::memcpy(&first, output, 4);
    if (output)
      LocalFree(output);
    return {result, first};
  }

  // Declared before the server so that it is destroyed after it, because the server's invoke
  // callback uses it.
  RapidExtensions extensions;
  std::unique_ptr<rapi::RapiServer> server;
};

// OpenEventW only opens an existing event, so asking does not create the one being waited for.
bool EventExists(const char16_t* name)
{
  HANDLE e = OpenEventW(SYNCHRONIZE, FALSE, name);
  if (e)
    CloseHandle(e);
  return e != nullptr;
}

const char16_t kRapiExt[] = u"\\Hard Disk\\Software\\reflect\\bin\\rapiext.dll";

TEST(RapidExtensions, InvokesDriveThePortThroughTheExtension)
{
  RapiWorld world;
  RapidInvoke rapid(world);
  // The session call blocks until the unload, on a thread of the desktop.
  auto session = std::async(std::launch::async, [&rapid] { return rapid.Call(kRapiExt, u"RAPI_LoadCommDll"); });
  // Waits up to 500 times 10 ms, about 5 seconds, for the session's event before the port is used.
  for (int i = 0; i < 500 && !EventExists(u"rapiextUnloadEvent"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto connect = rapid.Call(kRapiExt, u"RAPI_Connect", ConnectInput("ignored", 800));
  EXPECT_EQ(connect, std::make_pair(HRESULT{0}, int32_t{0})) << "the port opened";
  EXPECT_EQ(rapid.Call(kRapiExt, u"RAPI_GetSpeed").second, 1500000);
  EXPECT_EQ(rapid.Call(kRapiExt, u"RAPI_LEDManage", Int32(1)).second, 1);
  // Read from the simulated device itself, so the call is checked at its far end and not just by
  // its answer.
  EXPECT_TRUE(world.device->Led());
  // The unload is repeated until the session call has returned; otherwise the get below could
  // block for good.
  do
    EXPECT_EQ(rapid.Call(kRapiExt, u"RAPI_UnloadCommDll").first, S_OK);
  while (session.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
  EXPECT_EQ(session.get().first, S_OK);
}

TEST(RapidExtensions, MissingLibrariesAndExports)
{
  RapiWorld world;
  RapidInvoke rapid(world);
  // These are Win32 errors as HRESULTs: 0x7E is 126, module not found, and 0x7F is 127, procedure
  // not found. The second case needs a library that loads, or it would give the first code.
  EXPECT_EQ(rapid.Call(u"\\Windows\\none.dll", u"X").first, static_cast<HRESULT>(0x8007007E));
  EXPECT_EQ(rapid.Call(kRapiExt, u"RAPI_NoSuchCall").first, static_cast<HRESULT>(0x8007007F));
}

}  // namespace

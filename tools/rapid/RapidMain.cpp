// The instrument's connection host: serves an instrument root and its hive
// to the desktop side of the remote API over a private UNIX-domain socket,
// with extension calls run in the remote-API extension host and the
// simulated OTDR on "OTD1:", until it is told to stop (SIGINT or SIGTERM).
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "RapidExtensions.h"
#include "otdr/device/OtdrDevice.h"
#include "otdr/device/OtdrDriver.h"
#include "otdr/device/OtdrPersonality.h"
#include "rapi/RapiServer.h"
#include "standin/path.h"
#include "toolcli/ToolCommandLine.h"
#include "win/registry.h"

namespace {

const toolcli::ToolInfo kTool{
    "rapid",
    "[--root DIR] [--socket PATH] [--registry FILE]",
    "Serves an instrument root and its hive to the desktop side of the remote API over a\n"
    "private UNIX-domain socket, until SIGINT or SIGTERM.",
    {{"--root", "DIR", "the instrument root (default: the staged instrument beside this program)"},
     {"--socket", "PATH",
      "the socket (default: $RAPI_SOCKET, else the user's private rapid folder); its folder is made private, "
      "or must be this user's and closed to others"},
     {"--registry", "FILE", "the instrument's hive file (default: the one below its root)"}},
    "rapid --root build/stage/instrument --socket /tmp/rapid-work/rapi.sock",
    0,
    0,
    "no operand"};

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  const std::filesystem::path root =
      args.Has("--root") ? std::filesystem::path(args.Value("--root"))
                         : std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "instrument";
  std::filesystem::path socket = args.Value("--socket");
  const std::filesystem::path registry = args.Value("--registry");
  if (socket.empty())
    if (const char* env = std::getenv("RAPI_SOCKET"); env && *env)
      socket = env;
  // The extensions run on the instrument's system, below its root.
  win::SetMachineRoot(root);
  win::SetMachineKind(win::MachineKind::Instrument);
  if (!registry.empty())
    win::SetRegistryHive(registry);

  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  // The instrument's OTDR port, for the extensions that drive it.
  RegisterOtdrDevice(std::make_shared<OtdrDevice>(DefaultOtdrPersonality()));
  RapidExtensions extensions;
  rapi::RapiServer::Options options;
  options.root = root;
  options.socketPath = socket;
  options.invoke = [&extensions](const std::u16string& library, const std::string& function,
                                 std::vector<uint8_t> input) {
    return extensions.Invoke(library, function, std::move(input));
  };
  rapi::RapiServer server(options);
  std::string why;
  if (!server.Start(&why)) {
    std::fprintf(stderr, "rapid: %s\n", why.c_str());
    return 1;
  }
  std::printf("rapid: serving %s on %s\n", root.c_str(), server.SocketPath().c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  server.Stop();
  std::printf("rapid: stopped\n");
  return 0;
}

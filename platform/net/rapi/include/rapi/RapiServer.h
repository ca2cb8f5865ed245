// The instrument's connection host: serves the device's files below an
// instrument root and its extension calls to the desktop side of the remote
// API over a UNIX-domain socket in a private folder (mode 0700, no network
// port; only the same user's processes are served).
//
// Device paths use '/' or '\', are looked up without regard to case below
// the root, and never leave it: ".." above the root, a component that is a
// symbolic link, or one with a character no device name holds is refused.
// Folder searches list no "." and "..", and end an empty search with
// ERROR_NO_MORE_FILES, as the instrument's system does.
//
// Faults can be injected for tests: a late handshake, a link that breaks
// after a number of file bytes, device error codes per call, names that fill
// their record without a terminating zero.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win/types.h"

namespace rapi {

// The socket the desktop side looks for when RAPI_SOCKET is not set:
// $XDG_RUNTIME_DIR/rapid/rapi.sock, else /tmp/rapid-<uid>/rapi.sock.
std::filesystem::path DefaultSocketPath();

// The desktop side's socket for this process, over RAPI_SOCKET (empty: back
// to the environment and the default). For a host served in-process.
void SetDesktopSocketPath(const std::filesystem::path& path);

struct InvokeReply {
  HRESULT result = 0;
  bool hasOutput = false;
  std::vector<uint8_t> output;
};
// An extension call: the library's device path, the export, the input block.
using InvokeHandler =
    std::function<InvokeReply(const std::u16string& library, const std::string& function, std::vector<uint8_t> input)>;

// Starts a device program (its Windows path and command line); 0 or the
// system's error.
using ProcessHandler = std::function<DWORD(const std::u16string& program, const std::u16string& commandLine)>;

// The instrument restarts: afterMs from now every connection host of this
// process ends its connections and refuses new ones for offlineMs, and the
// device folder clearedFolder (its RAM folder, e.g. u"\\Temp"; empty: none)
// loses its contents, as a restarting device's does. Called by device code
// running in the host (a simulated agent powering the device off).
void RestartDevice(int afterMs, int offlineMs, std::u16string clearedFolder = {});

// The calls a fault can be injected into.
enum class DeviceCall { FindFirst, FindNext, Open, Read, Write, Seek, Close, MakeFolder, Remove, Rename };

class RapiServer {
public:
  struct Options {
    std::filesystem::path root;
    std::filesystem::path socketPath;  // empty: DefaultSocketPath()
    InvokeHandler invoke;              // none: every invoke fails
    ProcessHandler createProcess;      // none: CreateProcessW on this machine
  };

  explicit RapiServer(Options options);
  ~RapiServer();
  RapiServer(const RapiServer&) = delete;
  RapiServer& operator=(const RapiServer&) = delete;

  // Makes the private folder and listens; false (with a reason) when that fails.
  bool Start(std::string* error = nullptr);
  // Ends every connection and stops listening.
  void Stop();
  const std::filesystem::path& SocketPath() const { return socketPath_; }

  // Faults for tests, in force until cleared.
  void SetHandshakeDelay(int milliseconds);
  // The link breaks when file bytes read or written since now pass the
  // count (negative: never).
  void FailLinkAfterBytes(int64_t bytes);
  // The call fails with the device error when its path (for handle calls,
  // the path the handle was opened with) contains the text.
  void InjectError(DeviceCall call, DWORD error, std::u16string pathContains = {});
  // A write stores at most this many bytes of a call and reports that count.
  void LimitWrites(int64_t bytesPerCall);
  void SetUnterminatedNames(bool on);
  // Every file read waits this long first (a slow device).
  void SetReadDelay(int milliseconds);
  void ClearFaults();

  // Ends every connection and refuses new ones for this long (a device that
  // is switched off and on again).
  void GoOffline(int milliseconds, std::u16string clearedFolder = {});
  bool Offline() const;
  // The device is back now, however long it was to stay off: a test that
  // looks at the device while it is off keeps it off until it has looked.
  void EndOffline();

  // Connections served so far (tests wait for the desktop side).
  int Connections() const { return connections_.load(); }

  // The host's inner state (its sessions see it).
  struct State;

private:
  friend void RestartDevice(int afterMs, int offlineMs, std::u16string clearedFolder);
  std::filesystem::path socketPath_;
  std::atomic<int> connections_{0};
  std::unique_ptr<State> state_;
};

}  // namespace rapi

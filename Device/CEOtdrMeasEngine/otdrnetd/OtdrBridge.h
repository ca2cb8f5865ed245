// The Bluetooth bridge: publishes a serial-port service, accepts one paired
// peer at a time and copies bytes both ways between the peer and the port of
// the link library the registry names, with a few escape-frame commands.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "link/TPort.h"
#include "win/bluetooth.h"
#include "win/module.h"

class OtdrBridge {
public:
  static constexpr char kProgramName[] = "otdrnetd.exe";
  static constexpr char kVersion[] = "0.0.1";
  static constexpr char kLibraryFolder[] = "\\Hard disk\\Software\\reflect\\lib\\";
  static constexpr int kDefaultSpeed = 115200;
  static constexpr int kConnectParam = 100;
  static constexpr int kChunkSize = 2048;
  static constexpr int kReadSize = 4096;
  static constexpr int kFrameSize = 7;
  static constexpr int kBaseInfoSize = 255;
  static constexpr uint8_t kReply = 0x10;
  static constexpr DWORD kWaitEventMs = 100;
  // A pass that could not open the port or the service waits this long
  // before the next one, so a port another party holds is not polled
  // without pause.
  static constexpr DWORD kRetryPauseMs = 500;

  OtdrBridge() = default;
  ~OtdrBridge();
  OtdrBridge(const OtdrBridge&) = delete;
  OtdrBridge& operator=(const OtdrBridge&) = delete;

  // The program: settings, library, then serving until Stop. The exit code.
  int Run();

  // The registry values; false (with the exit code) when one is missing or
  // the speed is no number.
  bool ReadSettings(int& exitCode);
  bool BindCommLibrary();
  // Deletes the current port and connects again; true when a port remains.
  bool OpenPort();
  void DeletePort();
  // The accepted peer, or INVALID_SOCKET for a pass without one.
  SOCKET OpenPortAndAcceptPeer();
  SOCKET OpenBtServiceSocket();
  // One pass of the serving loop; false when it found no peer to serve.
  bool ServePass();
  void ServeOtdrPort();
  void RunBridgeSession(SOCKET peer);
  // One chunk from the peer: the bytes for the port and, when it ends in a
  // command frame, the command.
  void HandleChunk(SOCKET peer, const char* data, int length);

  // Ends the serving loop from another thread: wakes the accept and the
  // session by closing their sockets.
  void Stop();
  bool Stopping() const { return stop_; }

  const std::string& LibraryPath() const { return libraryPath_; }
  const std::string& PortName() const { return portName_; }
  int32_t Speed() const { return speed_; }
  TPort* Port() const { return port_; }

private:
  static DWORD WINAPI PortReaderThread(LPVOID self);
  void ReadPortToPeer();
  void CloseListener();

  std::string libraryPath_;
  std::string portName_;
  int32_t speed_ = kDefaultSpeed;
  HMODULE library_ = nullptr;
  int (*connect_)(TPort**, const char*, int, int) = nullptr;
  TPort* port_ = nullptr;

  std::atomic<bool> stop_{false};
  std::atomic<SOCKET> listener_{INVALID_SOCKET};
  std::atomic<SOCKET> peer_{INVALID_SOCKET};
  ULONG recordHandle_ = 0;
  bool winsockStarted_ = false;
};

// The bridge's log: the levels and texts are defined, and this build writes
// nothing.
void LogLine(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

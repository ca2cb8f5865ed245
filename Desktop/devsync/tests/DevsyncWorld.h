// A desktop machine with a host program folder, and an instrument whose
// root is served by a connection host in this process: what the plug-in's
// parts are tested against.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "rapi/RapiServer.h"
#include "standin/path.h"
#include "win/TempMachine.h"
#include "win/rapi.h"
#include "win/sync.h"

// The desktop side lives in a temporary machine folder, the instrument side in a folder of its own
// that the server offers through a local socket. Tests write device files straight to disk and
// read copied files back the same way.
class DevsyncWorld {
public:
  DevsyncWorld()
  {
    // A random folder name keeps test processes that run at the same time out of each other's
    // files and socket.
    std::random_device seed;
    base_ = std::filesystem::temp_directory_path() / ("devsync-" + std::to_string(seed()));
    instrument_ = base_ / "instrument";
    std::filesystem::create_directories(instrument_ / "Hard Disk" / "Data");
    program_ = machine_.Root() / "C" / "Host";
    for (const char* sub : {"etc_gui", "share", "plugins"})
      std::filesystem::create_directories(program_ / sub);
    // The program folder is a setting outside this object, so the old value is kept for the
    // destructor to put back.
    previousProgram_ = win::ProgramFolder();
    win::SetProgramFolder(program_);
    rapi::RapiServer::Options options;
    options.root = instrument_;
    options.socketPath = base_ / "sock" / "rapi.sock";
    server_ = std::make_unique<rapi::RapiServer>(options);
    std::string why;
    // A fatal assertion cannot be used in a constructor, so a failed start is recorded as a plain
    // failure.
    if (!server_->Start(&why))
      ADD_FAILURE() << why;
    rapi::SetDesktopSocketPath(server_->SocketPath());
  }
  ~DevsyncWorld()
  {
    // The client side closes before its server goes, and the files are removed last, when the
    // server no longer serves them.
    CeRapiUninit();
    server_.reset();
    rapi::SetDesktopSocketPath({});
    win::SetProgramFolder(previousProgram_);
    // With an error code remove_all reports a failure without throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }

  // Opens the remote-API connection as the window does.
  bool Connect()
  {
    // The call only begins the connection: the event tells when it is settled, waited for up to
    // five seconds, and hrRapiInit then holds the outcome.
    RAPIINIT init{sizeof(RAPIINIT), nullptr, S_OK};
    return CeRapiInitEx(&init) == S_OK && WaitForSingleObject(init.heRapiInit, 5000) == WAIT_OBJECT_0 &&
           init.hrRapiInit == S_OK;
  }

  rapi::RapiServer& Server() { return *server_; }
  // A device file below the instrument root (host path relative to it).
  void Device(const std::string& relative, const std::string& bytes) const
  {
    std::filesystem::create_directories((instrument_ / relative).parent_path());
    std::ofstream(instrument_ / relative, std::ios::binary) << bytes;
  }
  void DeviceFolder(const std::string& relative) const { std::filesystem::create_directories(instrument_ / relative); }
  std::filesystem::path Desktop(const std::string& relative) const { return machine_.Root() / "C" / relative; }
  std::filesystem::path Program(const std::string& relative) const { return program_ / relative; }
  static std::string Read(const std::filesystem::path& path)
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static std::string Pattern(size_t size)
  {
    // The second term shifts the run every 251 bytes, so that blocks do not simply repeat: byte 1
    // is 131, byte 2 is 262 cut to 6, byte 251 is 114 instead of 113.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
      bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
  }

private:
  win::testing::TempMachine machine_{win::MachineKind::Desktop, "devsync"};
  std::filesystem::path base_;
  std::filesystem::path instrument_;
  std::filesystem::path program_;
  std::filesystem::path previousProgram_;
  std::unique_ptr<rapi::RapiServer> server_;
};

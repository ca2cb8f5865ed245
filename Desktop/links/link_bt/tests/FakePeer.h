// A Bluetooth peer of link_bt on the machine's own radio: a serial-port
// service that answers the handshake with a chosen code and then plays a
// script, keeping every byte it received.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ServiceRecord.h"
#include "win/TempMachine.h"
#include "win/bluetooth.h"

inline constexpr char kLocalAddress[] = "(00:80:98:00:00:01)";

// A desktop machine whose radio is in its own range, with a far device that
// cannot be reached and a device with a long name.
class RadioMachine {
public:
  explicit RadioMachine(bool withTable = true)
  {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    if (!withTable)
      return;
    const std::string folder = (machine.Root() / "C" / "Windows" / "Bluetooth").string();
    machine.Write("C/Windows/Bluetooth/devices.txt",
                  "local 00:80:98:00:00:01 \"OTDR 1234\"\n"
                  "device 00:80:98:00:00:01 \"OTDR 1234\" \"" +
                      folder +
                      "\"\n"
                      "device 0a:0b:0c:0d:0e:0f \"" +
                      std::string(120, 'N') + "\"\n");
  }
  ~RadioMachine() { WSACleanup(); }

  win::testing::TempMachine machine{win::MachineKind::Desktop, "linkbt"};
};

class FakePeer {
public:
  // script: runs on the connected socket after the handshake.
  FakePeer(int code, std::function<void(FakePeer&, SOCKET)> script = {}) : code_(code), script_(std::move(script))
  {
    server_ = socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM);
    SOCKADDR_BTH local{};
    local.addressFamily = AF_BTH;
    int length = sizeof local;
    EXPECT_EQ(bind(server_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    EXPECT_EQ(getsockname(server_, reinterpret_cast<sockaddr*>(&local), &length), 0);
    EXPECT_EQ(listen(server_, 1), 0);
    Register(local);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakePeer() { Finish(); }

  // Waits until the peer has served its connection (the port has closed).
  void Finish()
  {
    if (!thread_.joinable())
      return;
    thread_.join();
    closesocket(server_);
  }

  // Receives exactly n bytes (false when the connection ended first).
  bool Receive(SOCKET s, size_t n, std::string* out = nullptr)
  {
    std::string got;
    while (got.size() < n) {
      char buffer[256];
      const int r = recv(s, buffer, static_cast<int>(std::min(n - got.size(), sizeof buffer)), 0);
      if (r <= 0)
        return false;
      got.append(buffer, static_cast<size_t>(r));
    }
    std::lock_guard<std::mutex> hold(lock_);
    received_ += got;
    if (out)
      *out = got;
    return true;
  }
  void Send(SOCKET s, const std::string& bytes) { send(s, bytes.data(), static_cast<int>(bytes.size()), 0); }

  std::string Received()
  {
    std::lock_guard<std::mutex> hold(lock_);
    return received_;
  }

private:
  void Register(const SOCKADDR_BTH& local)
  {
    static SOCKADDR_BTH address;
    address = local;
    CSADDR_INFO info{};
    info.LocalAddr.lpSockaddr = reinterpret_cast<LPSOCKADDR>(&address);
    info.LocalAddr.iSockaddrLength = sizeof address;
    info.RemoteAddr = info.LocalAddr;
    info.iSocketType = SOCK_STREAM;
    info.iProtocol = BTHPROTO_RFCOMM;
    const auto record = BuildServiceRecord(static_cast<uint8_t>(local.port));
    std::vector<uint8_t> blobBytes(offsetof(BTHNS_SETBLOB, pRecord) + record.size(), 0);
    auto* setBlob = reinterpret_cast<BTHNS_SETBLOB*>(blobBytes.data());
    ULONG version = BTH_SDP_VERSION;
    setBlob->pSdpVersion = &version;
    setBlob->pRecordHandle = &handle_;
    setBlob->ulRecordLength = static_cast<ULONG>(record.size());
    std::memcpy(setBlob->pRecord, record.data(), record.size());
    BLOB blob{static_cast<ULONG>(blobBytes.size()), blobBytes.data()};
    GUID serviceClass = SerialPortServiceClass_UUID;
    WSAQUERYSETW set{};
    set.dwSize = sizeof set;
    set.lpszServiceInstanceName = const_cast<LPWSTR>(u"peer");
    set.lpServiceClassId = &serviceClass;
    set.dwNameSpace = NS_BTH;
    set.dwNumberOfCsAddrs = 1;
    set.lpcsaBuffer = &info;
    set.lpBlob = &blob;
    EXPECT_EQ(WSASetServiceW(&set, RNRSERVICE_REGISTER, 0), 0);
  }

  void Serve()
  {
    const SOCKET s = accept(server_, nullptr, nullptr);
    if (s == INVALID_SOCKET)
      return;
    std::string hello;
    if (Receive(s, 6, &hello) && code_ >= 0) {
      Send(s, std::string(1, static_cast<char>(code_)));
      if (code_ == 10 && Receive(s, 7))
        Send(s, "\x10");
      if (script_)
        script_(*this, s);
    }
    shutdown(s, SD_SEND);
    // Until the port closes its side.
    char sink[64];
    while (recv(s, sink, sizeof sink, 0) > 0) {}
    closesocket(s);
  }

  int code_;
  std::function<void(FakePeer&, SOCKET)> script_;
  SOCKET server_ = INVALID_SOCKET;
  ULONG handle_ = 0;
  std::thread thread_;
  std::mutex lock_;
  std::string received_;
};

/*
 * Carries bytes between one paired Bluetooth peer and the OTDR port, which a link library loaded
 * at run time provides. Run reads the settings, binds the library and then repeats passes until
 * Stop. A pass tries the port, releases it, publishes the service, waits for a peer, opens the
 * port again and runs the session. In a session the serving thread moves peer data to the port and
 * carries out command frames, while a second thread moves port data to the peer. Both use port_,
 * so it may be deleted only when the reader thread has ended; the sockets are atomics because Stop
 * reaches them from another thread.
 */
#include "OtdrBridge.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "BridgeRegistry.h"
#include "ServiceRecord.h"
#include "win/sync.h"
#include "win/thread.h"

class TLogFile;

void LogLine(int, const char*, ...) {}

namespace {

constexpr char16_t kWaitEventName[] = u"WaitToQLTConnectEvent";
constexpr char16_t kAllowRemoteConnect[] = u"AllowRemoteConnect";

// The command codes of the escape frame.
struct BridgeCommand {
  uint8_t code;
  const char* logText;
  enum Action { None, Reset, LedOn, LedOff } action;
  enum Reply { NoReply, Ack, SpeedBytes, BaseInfo } reply;
};

constexpr BridgeCommand kCommands[] = {
    {0x13, "", BridgeCommand::None, BridgeCommand::NoReply},
    {0x14, "RTS-Enable ", BridgeCommand::None, BridgeCommand::Ack},
    {0x15, "RTS-Disable ", BridgeCommand::Reset, BridgeCommand::Ack},
    {0x16, "LED-On ", BridgeCommand::LedOn, BridgeCommand::Ack},
    {0x17, "LED-Off ", BridgeCommand::LedOff, BridgeCommand::Ack},
    {0x18, "Version ", BridgeCommand::None, BridgeCommand::Ack},
    {0x19, "Int-Speed ", BridgeCommand::None, BridgeCommand::SpeedBytes},
    {0x20, "Nop ", BridgeCommand::None, BridgeCommand::NoReply},
    {0x21, "Base-Info ", BridgeCommand::None, BridgeCommand::BaseInfo},
    {0x22, "DTR-Enable ", BridgeCommand::None, BridgeCommand::Ack},
    {0x23, "DTR-Disable ", BridgeCommand::None, BridgeCommand::Ack},
};
// A code outside the table is still acknowledged but does nothing: 0x24 gets the reply 0x10.
constexpr BridgeCommand kUnknownCommand = {0, "Unknown ", BridgeCommand::None, BridgeCommand::Ack};

const BridgeCommand& FindCommand(uint8_t code)
{
  for (const auto& c : kCommands)
    if (c.code == code)
      return c;
  return kUnknownCommand;
}

void SendAll(SOCKET s, const char* data, int length)
{
  // Failed sends to the peer are not reported: the receive loop sees the
  // broken connection.
  send(s, data, length, 0);
}

// True when a remote-API session has asked for the port (the event exists
// and is signalled within the wait).
bool RemoteSessionWaiting()
{
  // This opens the event without creating it, so a null handle means that no such event exists and
  // the answer comes without a wait.
  HANDLE wait = OpenEventW(SYNCHRONIZE, FALSE, kWaitEventName);
  if (!wait)
    return false;
  const bool signalled = WaitForSingleObject(wait, OtdrBridge::kWaitEventMs) == WAIT_OBJECT_0;
  CloseHandle(wait);
  return signalled;
}

}  // namespace

// The port came from the library's Connect, so it is deleted while the library is still loaded.
OtdrBridge::~OtdrBridge()
{
  DeletePort();
  CloseListener();
  if (library_)
    FreeLibrary(library_);
}

// The exit code stays 1 until all three values have been read. Members are filled on the way, so
// after a failure some may already hold new values.
bool OtdrBridge::ReadSettings(int& exitCode)
{
  exitCode = 1;
  std::optional<std::string> library = bridge::ReadValue(u"ID_DLL");
  if (!library)
    return false;
  libraryPath_ = std::string(kLibraryFolder) + *library;
  std::optional<std::string> speed = bridge::ReadValue(u"ID_DLL_PARAM");
  if (!speed)
    return false;
  char* end = nullptr;
  const long parsed = std::strtol(speed->c_str(), &end, 10);
  // With no digits, as in "fast", strtol leaves end at the start of the text. The upper bound
  // keeps the later cast to int32_t exact where long is wider than 32 bits.
  if (end == speed->c_str() || parsed <= 0 || parsed > 0x7FFFFFFF) {
    LogLine(1, "Invalid speed!\n");
    // A bridge that cannot run reports a failure.
    return false;
  }
  speed_ = static_cast<int32_t>(parsed);
  std::optional<std::string> port = bridge::ReadValue(u"ID_DLL_PARAM0");
  if (!port)
    return false;
  portName_ = *port;
  exitCode = 0;
  return true;
}

// Both exports are needed; if one is missing, the library is unloaded and the members are cleared,
// so the destructor does not free it a second time and OpenPort refuses to connect.
bool OtdrBridge::BindCommLibrary()
{
  library_ = LoadLibraryA(libraryPath_.c_str());
  if (!library_)
    return false;
  auto dllInit = reinterpret_cast<void (*)(TLogFile*)>(GetProcAddress(library_, "DllInit"));
  connect_ = reinterpret_cast<int (*)(TPort**, const char*, int, int)>(GetProcAddress(library_, "Connect"));
  if (!dllInit || !connect_) {
    FreeLibrary(library_);
    library_ = nullptr;
    connect_ = nullptr;
    return false;
  }
  // DllInit runs once here, before the first Connect, and gets no log file.
  dllInit(nullptr);
  return true;
}

void OtdrBridge::DeletePort()
{
  delete port_;
  port_ = nullptr;
}

bool OtdrBridge::OpenPort()
{
  // The old port goes first, because the new connection is made to the same port name.
  DeletePort();
  if (!connect_)
    return false;
  TPort* port = nullptr;
  const int status = connect_(&port, portName_.c_str(), speed_, kConnectParam);
  // Status 0 means success. After another status, whatever Connect left in the pointer is deleted,
  // so port_ holds either a connected port or null.
  if (status != 0) {
    delete port;
    port = nullptr;
  }
  port_ = port;
  return port_ != nullptr;
}

void OtdrBridge::CloseListener()
{
  // The exchange takes the socket out of the member, so a repeated call finds INVALID_SOCKET and
  // does not close it twice.
  const SOCKET s = listener_.exchange(INVALID_SOCKET);
  if (s != INVALID_SOCKET)
    closesocket(s);
  // A record for a channel nobody listens on would lead peers astray.
  if (recordHandle_ != 0) {
    // The record to delete is named by its handle alone, so the blob has room for the fixed part
    // and one byte, and its record length stays 0.
    std::vector<uint8_t> blobBytes(offsetof(BTHNS_SETBLOB, pRecord) + 1, 0);
    auto* setBlob = reinterpret_cast<BTHNS_SETBLOB*>(blobBytes.data());
    ULONG version = BTH_SDP_VERSION;
    setBlob->pSdpVersion = &version;
    setBlob->pRecordHandle = &recordHandle_;
    BLOB blob{static_cast<ULONG>(blobBytes.size()), blobBytes.data()};
    WSAQUERYSETW set{};
    set.dwSize = WSAQUERYSET_MIN_SIZE;
    set.dwNameSpace = NS_BTH;
    set.lpBlob = &blob;
    WSASetServiceW(&set, RNRSERVICE_DELETE, 0);
    recordHandle_ = 0;
  }
}

// The order matters: bind picks the channel, the record is built with that channel, and the
// service is registered before listen. Each way out goes through CloseListener once the socket
// exists, so the socket and the record go together.
SOCKET OtdrBridge::OpenBtServiceSocket()
{
  // Winsock is started once for the object, not on each pass.
  if (!winsockStarted_) {
    WSACleanup();
    WSADATA data{};
    if (WSAStartup(MAKEWORD(1, 0), &data) != 0)
      return INVALID_SOCKET;
    winsockStarted_ = true;
  }
  const SOCKET server = socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM);
  if (server == INVALID_SOCKET)
    return INVALID_SOCKET;
  // Stored at once, so that CloseListener can close it on the failures below and Stop can find it.
  listener_ = server;
  SOCKADDR_BTH local{};
  local.addressFamily = AF_BTH;
  // The system chooses a free channel; getsockname then writes it back into local, from where the
  // record and the address below take it.
  local.port = BT_PORT_ANY;
  int length = sizeof local;
  if (bind(server, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      getsockname(server, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    CloseListener();
    return INVALID_SOCKET;
  }

  const auto record = BuildServiceRecord(static_cast<uint8_t>(local.port));
  // The record follows the fixed part directly, in place of the one-element pRecord array, so the
  // size is that array's offset plus the record's length.
  std::vector<uint8_t> blobBytes(offsetof(BTHNS_SETBLOB, pRecord) + record.size(), 0);
  auto* setBlob = reinterpret_cast<BTHNS_SETBLOB*>(blobBytes.data());
  ULONG version = BTH_SDP_VERSION;
  setBlob->pSdpVersion = &version;
  // Registration stores the new record's handle here, and CloseListener later uses it to withdraw
  // the record.
  setBlob->pRecordHandle = &recordHandle_;
  setBlob->fSecurity = 0;
  setBlob->fOptions = 0;
  setBlob->ulRecordLength = static_cast<ULONG>(record.size());
  std::memcpy(setBlob->pRecord, record.data(), record.size());
  BLOB blob{static_cast<ULONG>(blobBytes.size()), blobBytes.data()};

  CSADDR_INFO address{};
  address.LocalAddr.lpSockaddr = reinterpret_cast<LPSOCKADDR>(&local);
  address.LocalAddr.iSockaddrLength = sizeof local;
  address.RemoteAddr = address.LocalAddr;
  address.iSocketType = SOCK_STREAM;
  address.iProtocol = BTHPROTO_RFCOMM;

  GUID serviceClass = SerialPortServiceClass_UUID;
  WSAQUERYSETW set{};
  set.dwSize = WSAQUERYSET_MIN_SIZE;
  set.lpszServiceInstanceName = const_cast<LPWSTR>(u"OTDR");
  set.lpServiceClassId = &serviceClass;
  set.lpszComment = const_cast<LPWSTR>(u"OTDR Service");
  set.dwNameSpace = NS_BTH;
  set.dwNumberOfCsAddrs = 1;
  set.lpcsaBuffer = &address;
  set.lpBlob = &blob;
  if (WSASetServiceW(&set, RNRSERVICE_REGISTER, 0) != 0) {
    // Nothing was registered, so a handle of 0 keeps CloseListener from asking for a deletion.
    recordHandle_ = 0;
    CloseListener();
    return INVALID_SOCKET;
  }
  if (listen(server, 5) != 0) {
    CloseListener();
    return INVALID_SOCKET;
  }
  // An unpaired peer is closed and the wait goes on with the same socket and record. A paired peer
  // ends the listening, so the service is not offered while that peer is served.
  for (;;) {
    SOCKADDR_BTH peerAddress{};
    int peerLength = sizeof peerAddress;
    const SOCKET peer = accept(server, reinterpret_cast<sockaddr*>(&peerAddress), &peerLength);
    // The flag is checked after a successful accept too, since a peer may arrive just as Stop is
    // called.
    if (peer == INVALID_SOCKET || stop_) {
      if (peer != INVALID_SOCKET)
        closesocket(peer);
      CloseListener();
      return INVALID_SOCKET;
    }
    // Only a device paired with the instrument reaches its port.
    if (bridge::IsPairedDevice(peerAddress.btAddr)) {
      CloseListener();
      return peer;
    }
    closesocket(peer);
  }
}

// The port is opened twice: first to find out that it works before the service is offered, then
// again for the session once a peer is there.
SOCKET OtdrBridge::OpenPortAndAcceptPeer()
{
  if (!OpenPort()) {
    LogLine(1, "Could not open OTDR port %s at %ld!\n", portName_.c_str(), static_cast<long>(speed_));
    return INVALID_SOCKET;
  }
  // The OTDR answers 0x80 with its type byte; the value is read here but decides nothing.
  port_->SendByte(0x80);
  uint8_t answer = 0;
  port_->ReadByte(answer);
  LogLine(1, "OTDR Server Waiting For Connection, device %s connected.\n", portName_.c_str());
  // The port is free for the instrument's other parties while no peer is here.
  DeletePort();
  const SOCKET peer = OpenBtServiceSocket();
  if (peer == INVALID_SOCKET)
    return INVALID_SOCKET;
  LogLine(1, "Connection established.\n");
  if (!OpenPort()) {
    LogLine(1, "Could not open OTDR port %s at %ld!\n", portName_.c_str(), static_cast<long>(speed_));
    // The caller gets only INVALID_SOCKET and could not close the peer itself.
    closesocket(peer);
    return INVALID_SOCKET;
  }
  return peer;
}

bool OtdrBridge::ServePass()
{
  const SOCKET peer = OpenPortAndAcceptPeer();
  if (peer == INVALID_SOCKET) {
    DeletePort();
    return false;
  }
  // The socket is stored before stop_ is checked, while Stop sets the flag before it loads the
  // socket. So either Stop sees this peer or the check below sees the flag.
  peer_ = peer;
  // If a remote-API session is waiting, the peer is closed without being served. The pass still
  // counts as successful, so the next one starts without the retry pause.
  if (!stop_ && !RemoteSessionWaiting()) {
    // Remote-API connections are refused while the peer is served; the
    // value it had comes back afterwards.
    const std::optional<std::string> before = bridge::ReadValue(kAllowRemoteConnect);
    bridge::WriteValue(kAllowRemoteConnect, "0");
    RunBridgeSession(peer);
    if (before)
      bridge::WriteValue(kAllowRemoteConnect, *before);
    else
      bridge::DeleteValue(kAllowRemoteConnect);
  }
  // The member is cleared before the socket is closed, so a later Stop does not pick up a closed
  // handle.
  const SOCKET s = peer_.exchange(INVALID_SOCKET);
  if (s != INVALID_SOCKET)
    closesocket(s);
  LogLine(1, "\nConnection Closed.\n\n");
  DeletePort();
  return true;
}

void OtdrBridge::ServeOtdrPort()
{
  while (!stop_) {
    if (ServePass())
      continue;
    // The 500 ms pause is cut into 25 sleeps of 20 ms, so that Stop is noticed between them.
    for (DWORD waited = 0; waited < kRetryPauseMs && !stop_; waited += 20)
      ::Sleep(20);
  }
}

void OtdrBridge::Stop()
{
  // The flag comes first, so that a loop woken by the shutdown finds it set. The sockets are only
  // shut down here; closing them is left to the serving thread.
  stop_ = true;
  const SOCKET listener = listener_.load();
  if (listener != INVALID_SOCKET)
    shutdown(listener, SD_BOTH);
  const SOCKET peer = peer_.load();
  if (peer != INVALID_SOCKET)
    shutdown(peer, SD_BOTH);
}

// CreateThread takes a plain function, so the object travels as the thread's parameter.
DWORD WINAPI OtdrBridge::PortReaderThread(LPVOID self)
{
  static_cast<OtdrBridge*>(self)->ReadPortToPeer();
  return 0;
}

void OtdrBridge::ReadPortToPeer()
{
  std::vector<char> buffer(kReadSize);
  // Loaded once: ServePass stores the peer before the session starts this thread, and clears it
  // only after the session has ended.
  const SOCKET peer = peer_.load();
  while (!win::ThreadStopRequested()) {
    if (!port_) {
      LogLine(4, "wait ");
      ::Sleep(10);
      continue;
    }
    const int n = port_->Read(buffer.data(), -kReadSize);
    // Only a count that fits the buffer is sent on; zero, a negative result or a larger one just
    // leads to the next read.
    if (n > 0 && n <= kReadSize) {
      LogLine(2, "i-%d ", n);
      SendAll(peer, buffer.data(), n);
    }
  }
}

void OtdrBridge::HandleChunk(SOCKET peer, const char* data, int length)
{
  const auto* b = reinterpret_cast<const uint8_t*>(data);
  // A frame is the last seven bytes of a chunk: FF FA, the code, three bytes that are not
  // examined, and F0. The length test comes first, so no index falls before the chunk. For 80 08
  // FF FA 16 00 00 00 F0 the length is 9, the payload is 2 and the code, at index 4, is 0x16.
  const bool framed = length >= kFrameSize && b[length - 7] == 0xFF && b[length - 6] == 0xFA && b[length - 1] == 0xF0;
  const int payload = framed ? length - kFrameSize : length;
  // The payload is written before the command is carried out, so bytes sent ahead of a reset or
  // LED command reach the port first.
  if (payload > 0 && port_) {
    LogLine(2, "o-%d ", payload);
    port_->Write(data, payload);
  }
  if (!framed)
    return;
  const BridgeCommand& command = FindCommand(b[length - 5]);
  LogLine(3, "%s", command.logText);
  // Without a port the action is skipped, but the peer still gets its reply.
  if (port_) {
    switch (command.action) {
    case BridgeCommand::Reset:
      port_->Reset();
      break;
    case BridgeCommand::LedOn:
      port_->SetLed(1);
      break;
    case BridgeCommand::LedOff:
      port_->SetLed(0);
      break;
    case BridgeCommand::None:
      break;
    }
  }
  switch (command.reply) {
  case BridgeCommand::NoReply:
    break;
  case BridgeCommand::Ack: {
    const char ack = static_cast<char>(kReply);
    SendAll(peer, &ack, 1);
    break;
  }
  case BridgeCommand::SpeedBytes: {
    const uint32_t s = static_cast<uint32_t>(speed_);
    // Most significant byte first: 115200 is 0x0001C200 and goes out as 00 01 C2 00.
    const char bytes[4] = {static_cast<char>(s >> 24), static_cast<char>(s >> 16), static_cast<char>(s >> 8),
                           static_cast<char>(s)};
    SendAll(peer, bytes, 4);
    break;
  }
  case BridgeCommand::BaseInfo: {
    const std::vector<char> info(kBaseInfoSize, 0);
    SendAll(peer, info.data(), kBaseInfoSize);
    break;
  }
  }
}

void OtdrBridge::RunBridgeSession(SOCKET peer)
{
  HANDLE reader = CreateThread(nullptr, 0, PortReaderThread, this, 0, nullptr);
  std::vector<char> chunk(kChunkSize);
  while (!stop_) {
    const int n = recv(peer, chunk.data(), kChunkSize, 0);
    // Zero means that the peer has closed the connection, a negative value that the receive
    // failed; both end the session.
    if (n <= 0)
      break;
    LogLine(3, "recv-%d ", n);
    HandleChunk(peer, chunk.data(), n);
  }
  // The reader stops at its next wait; the port is deleted only after it
  // has ended.
  if (reader) {
    TerminateThread(reader, 0);
    WaitForSingleObject(reader, INFINITE);
    CloseHandle(reader);
  }
}

// Returns 1 when the settings or the library fail, and 0 only after Stop has ended the serving
// loop. Failures of the port or the service do not end the program; they lead to another pass.
int OtdrBridge::Run()
{
  LogLine(1, "%s, version %s\n", kProgramName, kVersion);
  int exitCode = 1;
  if (!ReadSettings(exitCode))
    return exitCode;
  if (!BindCommLibrary()) {
    LogLine(1, "Could not load communication library(%s)!\n", libraryPath_.c_str());
    return 1;
  }
  LogLine(1, "Communication library (%s) is loaded.\n", libraryPath_.c_str());
  LogLine(2, "o - sent to OTDR \n");
  LogLine(2, "i - received from OTDR \n");
  LogLine(3, "recv - received from TCP/IP \n");
  ServeOtdrPort();
  return 0;
}

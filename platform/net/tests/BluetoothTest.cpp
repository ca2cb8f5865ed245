// The Bluetooth address family over loopback: a machine's device table,
// RFCOMM server and client meeting through it, service records, inquiry
// and the address texts.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "net/bluetooth_world.h"
#include "win/TempMachine.h"
#include "win/bluetooth.h"
#include "win/error.h"
#include "win/winsock.h"

namespace {

// The first pair of the text form is the highest byte: this is 00:80:98:00:00:01 in the device
// table.
constexpr BTH_ADDR InstrumentRadio = 0x008098000001ull;
// Not in the device table, so nothing there says how to reach it.
constexpr BTH_ADDR DesktopPc = 0x001122334455ull;
// Listed in the device table, but without a folder.
constexpr BTH_ADDR FarAway = 0x0A0B0C0D0E0Full;

// A desktop machine whose radio is the instrument's too (one process plays
// both ends), with two devices in range: itself and one out of reach.
class BluetoothMachine {
public:
  BluetoothMachine()
  {
    WSADATA data;
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    const std::string folder = (machine_.Root() / "C" / "Windows" / "Bluetooth").string();
    // The "local" line gives the machine its radio, the "device" lines what is in range. The
    // instrument's entry points to the folder this table lies in, so the machine finds its own
    // services there; the far device has no folder to look in.
    machine_.Write("C/Windows/Bluetooth/devices.txt",
                   "# radio and devices in range\n"
                   "local 00:80:98:00:00:01 \"OTDR 1234\"\n"
                   "device 00:80:98:00:00:01 \"OTDR 1234\" \"" +
                       folder +
                       "\"\n"
                       "device 0a:0b:0c:0d:0e:0f \"Far away\"\n");
  }
  // Runs before machine_ is destroyed, so Winsock is shut down while the machine still exists.
  ~BluetoothMachine() { WSACleanup(); }

private:
  win::testing::TempMachine machine_{win::MachineKind::Desktop, "bt"};
};

// An RFCOMM listener on a channel of the machine's choice.
SOCKET ListenRfcomm(ULONG& channel)
{
  SOCKET server = socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM);
  EXPECT_NE(server, INVALID_SOCKET) << WSAGetLastError();
  // The device address stays zero, meaning the local radio; getsockname below shows that it was
  // filled in.
  SOCKADDR_BTH address{};
  address.addressFamily = AF_BTH;
  address.port = BT_PORT_ANY;
  EXPECT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << WSAGetLastError();
  int length = sizeof address;
  EXPECT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
  // The braces copy the field into a temporary, so the macro's reference binds to that and not to
  // the field.
  EXPECT_EQ(BTH_ADDR{address.btAddr}, InstrumentRadio);
  // The channel is known only after bind, since BT_PORT_ANY left the choice to the machine. The
  // caller needs it for the service record and has to close the socket.
  channel = address.port;
  EXPECT_EQ(listen(server, 5), 0);
  return server;
}

// Registers a serial-port service on the channel, as the bridge does; the
// record handle.
ULONG RegisterSerialService(ULONG channel, const std::vector<uint8_t>& record)
{
  SOCKADDR_BTH local{};
  local.addressFamily = AF_BTH;
  local.btAddr = InstrumentRadio;
  local.port = channel;
  CSADDR_INFO address{};
  address.LocalAddr.lpSockaddr = reinterpret_cast<LPSOCKADDR>(&local);
  address.LocalAddr.iSockaddrLength = sizeof local;
  address.RemoteAddr = address.LocalAddr;
  address.iSocketType = SOCK_STREAM;
  address.iProtocol = BTHPROTO_RFCOMM;

  // The structure ends in a record of variable length, so its size is the offset of that record
  // plus the record's bytes: offset + 10 for SampleRecord. sizeof would count the placeholder
  // element and padding as well.
  std::vector<uint8_t> blobBytes(offsetof(BTHNS_SETBLOB, pRecord) + record.size());
  auto* setBlob = reinterpret_cast<BTHNS_SETBLOB*>(blobBytes.data());
  ULONG version = BTH_SDP_VERSION;
  // Zero stands for a record not registered yet. The call writes the new handle through
  // pRecordHandle, which must therefore point to a live variable.
  ULONG handle = 0;
  setBlob->pSdpVersion = &version;
  setBlob->pRecordHandle = &handle;
  setBlob->ulRecordLength = static_cast<ULONG>(record.size());
  std::memcpy(setBlob->pRecord, record.data(), record.size());
  BLOB blob{static_cast<ULONG>(blobBytes.size()), blobBytes.data()};

  GUID serviceClass = SerialPortServiceClass_UUID;
  // The set points at local variables throughout, so it is good for this one call and must not be
  // kept.
  WSAQUERYSETW set{};
  set.dwSize = sizeof set;
  set.lpszServiceInstanceName = const_cast<LPWSTR>(u"OTDR");
  set.lpServiceClassId = &serviceClass;
  set.lpszComment = const_cast<LPWSTR>(u"OTDR Service");
  set.dwNameSpace = NS_BTH;
  set.dwNumberOfCsAddrs = 1;
  set.lpcsaBuffer = &address;
  set.lpBlob = &blob;
  EXPECT_EQ(WSASetServiceW(&set, RNRSERVICE_REGISTER, 0), 0) << WSAGetLastError();
  EXPECT_NE(handle, 0u);
  return handle;
}

SOCKET ConnectBySerialClass(BTH_ADDR device, int& error)
{
  SOCKET client = socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM);
  SOCKADDR_BTH address{};
  address.addressFamily = AF_BTH;
  address.btAddr = device;
  // The class together with port 0 leaves the channel to be looked up in the device's service
  // records. A caller needs to know the device but not the channel.
  address.serviceClassId = SerialPortServiceClass_UUID;
  address.port = 0;
  error = 0;
  if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // Read before closesocket, which could replace the last error with its own.
    error = WSAGetLastError();
    closesocket(client);
    return INVALID_SOCKET;
  }
  return client;
}

// The tests do not look into these ten bytes; they compare them as a whole to see that a record
// comes back as it was registered.
const std::vector<uint8_t> SampleRecord = {0x35, 0x05, 0x09, 0x01, 0x00, 0x25, 0x03, 0x53, 0x53, 0x41};

TEST(PlatformNetBluetooth, NoRadioWithoutDeviceTable)
{
  // The plain machine is used because BluetoothMachine would write the device table whose absence
  // is tested. Winsock therefore has to be started and ended here.
  win::testing::TempMachine machine(win::MachineKind::Desktop, "bt");
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  EXPECT_EQ(socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
  WSAQUERYSETA query{};
  query.dwSize = sizeof query;
  query.dwNameSpace = NS_BTH;
  HANDLE lookup = nullptr;
  // The inquiry already fails when it begins, not with an empty list; a caller can tell a machine
  // without a radio from one with nothing in range.
  EXPECT_EQ(WSALookupServiceBeginA(&query, LUP_CONTAINERS | LUP_FLUSHCACHE, &lookup), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSASERVICE_NOT_FOUND);
  WSACleanup();
}

TEST(PlatformNetBluetooth, ServerAndClientMeetThroughTheServiceRecord)
{
  BluetoothMachine machine;
  ULONG channel = 0;
  SOCKET server = ListenRfcomm(channel);
  // RFCOMM has the channels 1 to 30.
  EXPECT_GE(channel, 1u);
  EXPECT_LE(channel, 30u);

  // Before the record exists the service class leads nowhere.
  int error = 0;
  EXPECT_EQ(ConnectBySerialClass(InstrumentRadio, error), INVALID_SOCKET);
  EXPECT_EQ(error, WSASERVICE_NOT_FOUND);

  RegisterSerialService(channel, SampleRecord);
  SOCKET accepted = INVALID_SOCKET;
  SOCKADDR_BTH peer{};
  // accept blocks and both ends live in one process, so it needs a thread of its own. The thread
  // writes accepted and peer, which must not be read before the join.
  std::thread acceptor([&] {
    int length = sizeof peer;
    accepted = accept(server, reinterpret_cast<sockaddr*>(&peer), &length);
  });
  SOCKET client = ConnectBySerialClass(InstrumentRadio, error);
  acceptor.join();
  ASSERT_NE(client, INVALID_SOCKET) << error;
  ASSERT_NE(accepted, INVALID_SOCKET);
  EXPECT_EQ(USHORT{peer.addressFamily}, AF_BTH);
  EXPECT_EQ(BTH_ADDR{peer.btAddr}, InstrumentRadio);  // the caller's radio

  SOCKADDR_BTH remote{};
  int length = sizeof remote;
  ASSERT_EQ(getpeername(client, reinterpret_cast<sockaddr*>(&remote), &length), 0);
  EXPECT_EQ(BTH_ADDR{remote.btAddr}, InstrumentRadio);
  // The client asked for port 0; the peer address shows the channel that the service record led
  // to.
  EXPECT_EQ(ULONG{remote.port}, channel);

  // The bytes are the application's only: the handshake of the link library
  // goes through as it is.
  const char hello[] = {0x11, 0x12, 0x13, 0x14, 0x15, 0x11};
  EXPECT_EQ(send(client, hello, sizeof hello, 0), 6);
  char buffer[16] = {};
  int got = 0;
  // A stream may hand over the six bytes in several pieces, so they are collected until complete.
  while (got < 6) {
    const int n = recv(accepted, buffer + got, sizeof buffer - got, 0);
    ASSERT_GT(n, 0);
    got += n;
  }
  EXPECT_EQ(std::memcmp(buffer, hello, 6), 0);
  EXPECT_EQ(send(accepted, "\x08", 1, 0), 1);
  EXPECT_EQ(recv(client, buffer, 1, 0), 1);
  EXPECT_EQ(buffer[0], 8);

  // A second listener takes another channel; a fixed channel in use is refused.
  ULONG second = 0;
  // The first listener is still open, so its channel cannot be chosen again.
  SOCKET other = ListenRfcomm(second);
  EXPECT_NE(second, channel);
  SOCKET clash = socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM);
  SOCKADDR_BTH fixed{};
  fixed.addressFamily = AF_BTH;
  fixed.port = channel;
  // The clash shows at bind already, not at listen.
  EXPECT_EQ(bind(clash, reinterpret_cast<sockaddr*>(&fixed), sizeof fixed), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
  closesocket(clash);
  closesocket(other);

  closesocket(client);
  closesocket(accepted);
  closesocket(server);
  // The channel is free again once its listener is closed.
  ULONG again = 0;
  // No listener is left at this point, so the machine's choice should fall on the same channel as
  // at the start.
  SOCKET reopened = ListenRfcomm(again);
  EXPECT_EQ(again, channel);
  closesocket(reopened);
}

// The bridge's side in a process of its own: the client finds the service
// through the files of the machine's Bluetooth folder.
TEST(PlatformNetBluetooth, ServerInAnotherProcess)
{
  BluetoothMachine machine;
  // Forked after the device table is written, so that both processes use the same machine folder.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    WSADATA data;
    WSAStartup(MAKEWORD(1, 0), &data);
    ULONG channel = 0;
    SOCKET server = ListenRfcomm(channel);
    RegisterSerialService(channel, SampleRecord);
    // The caller's address is not wanted here, and accept takes null for it.
    SOCKET peer = accept(server, nullptr, nullptr);
    char buffer[64];
    const int n = recv(peer, buffer, sizeof buffer, 0);
    if (n > 0)
      send(peer, buffer, n, 0);
    char end;
    // Waits until the client closes. Ending earlier would take the service record away while the
    // connection is still in use.
    recv(peer, &end, 1, 0);
    ::_exit(n > 0 ? 0 : 3);
  }
  SOCKET client = INVALID_SOCKET;
  int error = 0;
  // The child may not have registered its service yet, so the connection is tried about every 20
  // ms, for ten seconds at most.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (client == INVALID_SOCKET && std::chrono::steady_clock::now() < deadline) {
    client = ConnectBySerialClass(InstrumentRadio, error);
    if (client == INVALID_SOCKET)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(client, INVALID_SOCKET) << error;
  EXPECT_EQ(send(client, "ping", 4, 0), 4);
  char buffer[8] = {};
  int got = 0;
  while (got < 4) {
    // Asks for the missing bytes only. The buffer was zeroed and is larger than four bytes, so the
    // text ends properly for the comparison below.
    const int n = recv(client, buffer + got, 4 - got, 0);
    ASSERT_GT(n, 0);
    got += n;
  }
  EXPECT_STREQ(buffer, "ping");
  // Must come before waitpid: the child's last recv returns when this socket closes, and otherwise
  // both processes would wait for each other.
  closesocket(client);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  // The child ends with 3 if it received nothing.
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // What the ended process registered is gone with it.
  EXPECT_EQ(ConnectBySerialClass(InstrumentRadio, error), INVALID_SOCKET);
  EXPECT_EQ(error, WSASERVICE_NOT_FOUND);
}

TEST(PlatformNetBluetooth, UnreachableDevicesFail)
{
  BluetoothMachine machine;
  int error = 0;
  // A device listed without a folder and one not listed at all fail alike, with the timeout a
  // radio out of reach gives.
  EXPECT_EQ(ConnectBySerialClass(FarAway, error), INVALID_SOCKET);
  EXPECT_EQ(error, WSAETIMEDOUT);
  EXPECT_EQ(ConnectBySerialClass(DesktopPc, error), INVALID_SOCKET);
  EXPECT_EQ(error, WSAETIMEDOUT);
  // A channel nobody listens on.
  SOCKET client = socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM);
  SOCKADDR_BTH address{};
  address.addressFamily = AF_BTH;
  address.btAddr = InstrumentRadio;
  // This test opens no listener, so any channel would do. The device itself is reachable, which is
  // why the error is a refusal and not a timeout.
  address.port = 17;
  EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  // Ten bytes are too few for a Bluetooth address, and the length is refused as a bad argument
  // before any connection is tried.
  EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), 10), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  closesocket(client);
}

TEST(PlatformNetBluetooth, ServiceRecordsAreFoundAndDeleted)
{
  BluetoothMachine machine;
  ULONG channel = 0;
  SOCKET server = ListenRfcomm(channel);
  const ULONG handle = RegisterSerialService(channel, SampleRecord);

  WSAQUERYSETW query{};
  query.dwSize = sizeof query;
  query.dwNameSpace = NS_BTH;
  GUID serviceClass = SerialPortServiceClass_UUID;
  query.lpServiceClassId = &serviceClass;
  // The context names the device whose records are wanted, in the text form that the address
  // functions use.
  query.lpszContext = const_cast<LPWSTR>(u"(00:80:98:00:00:01)");
  HANDLE lookup = nullptr;
  ASSERT_EQ(WSALookupServiceBeginW(&query, LUP_RETURN_ALL, &lookup), 0) << WSAGetLastError();

  // Too small a buffer: the length needed, and the result stays.
  DWORD length = 8;
  std::vector<uint8_t> buffer(8);
  EXPECT_EQ(WSALookupServiceNextW(lookup, 0, &length, reinterpret_cast<WSAQUERYSETW*>(buffer.data())), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  // The strings, the addresses and the record lie behind the structure in the same buffer, so the
  // length needed exceeds the structure's own size.
  ASSERT_GT(length, sizeof(WSAQUERYSETW));
  buffer.assign(length, 0);
  // Taken after assign, which may move the buffer. The pointers inside the result lead into this
  // buffer as well, so it has to outlive their use.
  auto* result = reinterpret_cast<WSAQUERYSETW*>(buffer.data());
  ASSERT_EQ(WSALookupServiceNextW(lookup, 0, &length, result), 0);
  EXPECT_EQ(std::u16string(result->lpszServiceInstanceName), u"OTDR");
  EXPECT_EQ(std::u16string(result->lpszComment), u"OTDR Service");
  ASSERT_NE(result->lpServiceClassId, nullptr);
  EXPECT_EQ(std::memcmp(result->lpServiceClassId, &SerialPortServiceClass_UUID, sizeof(GUID)), 0);
  ASSERT_EQ(result->dwNumberOfCsAddrs, 1u);
  SOCKADDR_BTH remote;
  // Copied out of the byte buffer into an object of its own before the fields are read.
  std::memcpy(&remote, result->lpcsaBuffer[0].RemoteAddr.lpSockaddr, sizeof remote);
  EXPECT_EQ(BTH_ADDR{remote.btAddr}, InstrumentRadio);
  EXPECT_EQ(ULONG{remote.port}, channel);
  ASSERT_NE(result->lpBlob, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(result->lpBlob->pBlobData, result->lpBlob->pBlobData + result->lpBlob->cbSize),
            SampleRecord);
  // One service is registered, so the second step reaches the end.
  EXPECT_EQ(WSALookupServiceNextW(lookup, 0, &length, result), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSA_E_NO_MORE);
  EXPECT_EQ(WSALookupServiceEnd(lookup), 0);
  // The handle is used up by the first call; ending the lookup again is an error.
  EXPECT_EQ(WSALookupServiceEnd(lookup), SOCKET_ERROR);

  // Deleted by its handle, the record is no longer found.
  ULONG slot = handle;
  // Deleting goes by the handle; the record part is one zero byte and its length stays 0.
  std::vector<uint8_t> blobBytes(offsetof(BTHNS_SETBLOB, pRecord) + 1);
  auto* setBlob = reinterpret_cast<BTHNS_SETBLOB*>(blobBytes.data());
  setBlob->pRecordHandle = &slot;
  BLOB blob{static_cast<ULONG>(blobBytes.size()), blobBytes.data()};
  WSAQUERYSETW remove{};
  remove.dwSize = sizeof remove;
  remove.dwNameSpace = NS_BTH;
  remove.lpBlob = &blob;
  EXPECT_EQ(WSASetServiceW(&remove, RNRSERVICE_DELETE, 0), 0);
  EXPECT_EQ(WSASetServiceW(&remove, RNRSERVICE_DELETE, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSASERVICE_NOT_FOUND);
  // With the radio present a search begins normally even if nothing matches; the end is reported
  // by the first step.
  ASSERT_EQ(WSALookupServiceBeginW(&query, LUP_RETURN_ALL, &lookup), 0);
  // The length goes in and out, so it is set to the buffer's size again before the next call.
  length = static_cast<DWORD>(buffer.size());
  EXPECT_EQ(WSALookupServiceNextW(lookup, 0, &length, result), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSA_E_NO_MORE);
  WSALookupServiceEnd(lookup);

  // A record whose blob claims more than it holds is refused.
  std::vector<uint8_t> shortBlob(offsetof(BTHNS_SETBLOB, pRecord) + 2);
  auto* claim = reinterpret_cast<BTHNS_SETBLOB*>(shortBlob.data());
  claim->ulRecordLength = 500;
  BLOB bad{static_cast<ULONG>(shortBlob.size()), shortBlob.data()};
  WSAQUERYSETW lying{};
  lying.dwSize = sizeof lying;
  lying.dwNameSpace = NS_BTH;
  lying.lpServiceClassId = &serviceClass;
  lying.lpBlob = &bad;
  EXPECT_EQ(WSASetServiceW(&lying, RNRSERVICE_REGISTER, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  closesocket(server);
}

// A plain loopback connection to a channel's port, as any local process can
// make one, without the radio address a Bluetooth client sends.
SOCKET ConnectToPort(uint16_t port)
{
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  // The port comes in host order and is swapped here. On success the caller has to close the
  // socket.
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

// Clients that connect to a channel and never name their radio wait beside
// each other: the peer that names its radio behind them is accepted while
// they are all still waiting, not after each has used up its time.
TEST(PlatformNetBluetooth, SilentClientsDoNotHoldUpANamedPeer)
{
  BluetoothMachine machine;
  ULONG channel = 0;
  SOCKET server = ListenRfcomm(channel);
  RegisterSerialService(channel, SampleRecord);
  // A channel is served on a loopback TCP port, which is looked up in the machine's folder; 0
  // means that none was found.
  const uint16_t port = net::bt::PortOfChannel(net::bt::LocalFolder(), channel);
  ASSERT_NE(port, 0);
  std::vector<SOCKET> silent;
  // These connect before accept is called, so they are ahead of the client that names its radio.
  for (int i = 0; i < 6; ++i) {
    SOCKET s = ConnectToPort(port);
    ASSERT_NE(s, INVALID_SOCKET) << WSAGetLastError();
    silent.push_back(s);
  }
  SOCKET accepted = INVALID_SOCKET;
  SOCKADDR_BTH peer{};
  std::thread acceptor([&] {
    int length = sizeof peer;
    accepted = accept(server, reinterpret_cast<sockaddr*>(&peer), &length);
  });
  int error = 0;
  SOCKET client = ConnectBySerialClass(InstrumentRadio, error);
  acceptor.join();
  ASSERT_NE(client, INVALID_SOCKET) << error;
  ASSERT_NE(accepted, INVALID_SOCKET);
  EXPECT_EQ(BTH_ADDR{peer.btAddr}, InstrumentRadio);
  // None of the silent ones has been dropped yet: each still waits.
  for (SOCKET s : silent) {
    // Without blocking, an open connection with nothing to read gives WSAEWOULDBLOCK, while a
    // dropped one would return 0 at once.
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
    char byte = 0;
    EXPECT_EQ(recv(s, &byte, 1, 0), SOCKET_ERROR) << "a silent client was dropped before the peer was taken";
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    closesocket(s);
  }
  closesocket(client);
  closesocket(accepted);
  closesocket(server);
}

// Another user of the host who names the radio of a device in the table
// (one whose folder is this user's) is not taken for it; the device itself
// is.
TEST(PlatformNetBluetooth, AnotherUserNamingADeviceIsRefused)
{
  // Only root can switch the child to another user id below.
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to play another user";
  BluetoothMachine machine;
  ULONG channel = 0;
  SOCKET server = ListenRfcomm(channel);
  RegisterSerialService(channel, SampleRecord);
  const uint16_t port = net::bt::PortOfChannel(net::bt::LocalFolder(), channel);
  ASSERT_NE(port, 0);
  // The other user (forked before any thread starts): connects to the
  // channel's port and names the radio (the address, little-endian), then
  // sees whether it is dropped.
  const pid_t other = fork();
  if (other == 0) {
    // The groups go first: once the user id is given up, the process may no longer change them.
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
      _exit(120);
    SOCKET s = ConnectToPort(port);
    if (s == INVALID_SOCKET)
      _exit(121);
    uint8_t preamble[8];
    // The lowest byte goes first, so InstrumentRadio is sent as 01 00 00 98 80 00 00 00.
    for (int i = 0; i < 8; ++i)
      preamble[i] = static_cast<uint8_t>(InstrumentRadio >> (8 * i));
    if (send(s, reinterpret_cast<const char*>(preamble), 8, 0) != 8)
      _exit(122);
    // In milliseconds. If the connection were accepted and stayed silent, recv would fail after
    // eight seconds and the child would end with 1 instead of hanging.
    DWORD wait = 8000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
    char byte = 0;
    // recv returns 0 when the other end has closed the connection. The codes 120 to 122 above tell
    // which step failed before this point.
    _exit(recv(s, &byte, 1, 0) == 0 ? 0 : 1);  // 0: dropped
  }
  SOCKET accepted = INVALID_SOCKET;
  SOCKADDR_BTH peer{};
  // accept has to be running while the other user connects, and should stay blocked past that
  // connection until the device itself comes.
  std::thread acceptor([&] {
    int length = sizeof peer;
    accepted = accept(server, reinterpret_cast<sockaddr*>(&peer), &length);
  });
  int status = -1;
  // The child is waited for before the real client connects, so its refusal cannot be owed to
  // another peer having been taken first.
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user was accepted: " << status;
  int error = 0;
  SOCKET client = ConnectBySerialClass(InstrumentRadio, error);
  acceptor.join();
  ASSERT_NE(client, INVALID_SOCKET) << error;
  ASSERT_NE(accepted, INVALID_SOCKET);
  // The socket accepted is the device's own.
  EXPECT_EQ(send(client, "d", 1, 0), 1);
  char byte = 0;
  EXPECT_EQ(recv(accepted, &byte, 1, 0), 1);
  EXPECT_EQ(byte, 'd');
  closesocket(client);
  closesocket(accepted);
  closesocket(server);
}

// The record files are anyone's to write: one that cannot be read is no
// service, and every reader still gets the good ones.
TEST(PlatformNetBluetooth, BrokenServiceRecordsAreSkipped)
{
  BluetoothMachine machine;
  ULONG channel = 0;
  SOCKET server = ListenRfcomm(channel);
  const ULONG handle = RegisterSerialService(channel, SampleRecord);
  const std::filesystem::path services = net::bt::LocalFolder() / "services";
  // Records of an ended process are not served. With this process's own id, the cases that use it
  // can fail only by the field they break.
  const std::string pid = std::to_string(::getpid());
  const struct {
    const char* what;
    std::string text;
  } broken[] = {
      {"empty handle", "handle=\npid=1\nrecord=00\n"},
      {"handle no number", "handle=x1\npid=" + pid + "\nrecord=00\n"},
      {"handle too large", "handle=99999999999\npid=" + pid + "\nrecord=00\n"},
      {"empty pid", "handle=7\npid=\nrecord=00\n"},
      {"negative channel", "handle=8\npid=" + pid + "\nchannel=-1\nrecord=00\n"},
      {"record no hex", "handle=9\npid=" + pid + "\nrecord=zz\n"},
      {"record odd length", "handle=10\npid=" + pid + "\nrecord=0\n"},
  };
  int n = 0;
  for (const auto& b : broken)
    std::ofstream(services / ("broken" + std::to_string(n++) + ".svc")) << b.text;
  std::vector<net::bt::ServiceRecord> records;
  ASSERT_NO_THROW(records = net::bt::ReadServices(net::bt::LocalFolder()));
  // The seven broken files are left out and the good record still comes back with its handle,
  // bytes and channel.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].handle, handle);
  EXPECT_EQ(records[0].record, SampleRecord);
  EXPECT_EQ(records[0].channel, channel);
  closesocket(server);
}

// The inquiry the desktop's device list runs: every device of the table with
// its name and the address text that a connection takes back.
TEST(PlatformNetBluetooth, DeviceInquiry)
{
  BluetoothMachine machine;
  WSAQUERYSETA query{};
  query.dwSize = sizeof query;
  query.dwNameSpace = NS_BTH;
  HANDLE lookup = nullptr;
  // LUP_CONTAINERS asks for devices; without it the lookup is for services.
  ASSERT_EQ(WSALookupServiceBeginA(&query, LUP_CONTAINERS | LUP_FLUSHCACHE, &lookup), 0);
  std::vector<std::string> names, addresses;
  for (;;) {
    // Aligned because a structure with pointers is laid over it.
    alignas(8) char buffer[4096];
    DWORD length = sizeof buffer;
    auto* result = reinterpret_cast<WSAQUERYSETA*>(buffer);
    if (WSALookupServiceNextA(lookup, 0x8330, &length, result) != 0) {
      EXPECT_EQ(WSAGetLastError(), WSA_E_NO_MORE);
      break;
    }
    // Copied as a string, since the buffer is gone when this pass of the loop ends.
    names.push_back(result->lpszServiceInstanceName);
    char text[1000] = {};
    DWORD textLength = sizeof text;
    ASSERT_EQ(WSAAddressToStringA(result->lpcsaBuffer->RemoteAddr.lpSockaddr,
                                  static_cast<DWORD>(result->lpcsaBuffer->RemoteAddr.iSockaddrLength), nullptr, text,
                                  &textLength),
              0);
    addresses.push_back(text);
  }
  WSALookupServiceEnd(lookup);
  // The order is that of the device table, and the machine's own radio is listed because the table
  // has a device line for it. The texts come out in capitals although the table wrote 0a:0b in
  // small letters.
  EXPECT_EQ(names, (std::vector<std::string>{"OTDR 1234", "Far away"}));
  EXPECT_EQ(addresses, (std::vector<std::string>{"(00:80:98:00:00:01)", "(0A:0B:0C:0D:0E:0F)"}));

  // The text reads back as the address.
  SOCKADDR_BTH address{};
  int length = sizeof address;
  // The function takes text it could change, which is why data() of a non-const string is passed.
  ASSERT_EQ(WSAStringToAddressA(addresses[0].data(), AF_BTH, nullptr, reinterpret_cast<sockaddr*>(&address), &length),
            0);
  EXPECT_EQ(BTH_ADDR{address.btAddr}, InstrumentRadio);
  EXPECT_EQ(USHORT{address.addressFamily}, AF_BTH);
  EXPECT_EQ(length, static_cast<int>(sizeof(SOCKADDR_BTH)));
}

TEST(PlatformNetBluetooth, AddressTexts)
{
  BluetoothMachine machine;
  struct Case {
    const char* text;
    bool valid;
    BTH_ADDR address;
    ULONG port;
  };
  // The brackets are optional and so is a channel after a colon; without one the port is 0. Five
  // pairs, a character that is no hex digit, dashes, an empty text and a channel above 30 are
  // refused.
  const Case cases[] = {
      {"(00:11:22:33:44:55)", true, DesktopPc, 0},
      {"00:11:22:33:44:55", true, DesktopPc, 0},
      {"(aa:bb:cc:dd:ee:ff):5", true, 0xAABBCCDDEEFFull, 5},
      {"(00:11:22:33:44)", false, 0, 0},
      {"(00:11:22:33:44:5G)", false, 0, 0},
      {"00-11-22-33-44-55", false, 0, 0},
      {"", false, 0, 0},
      {"(00:11:22:33:44:55):31", false, 0, 0},
  };
  for (const Case& c : cases) {
    SOCKADDR_BTH address{};
    int length = sizeof address;
    const int result =
        WSAStringToAddressA(const_cast<char*>(c.text), AF_BTH, nullptr, reinterpret_cast<sockaddr*>(&address), &length);
    if (!c.valid) {
      EXPECT_EQ(result, SOCKET_ERROR) << c.text;
      EXPECT_EQ(WSAGetLastError(), WSAEINVAL) << c.text;
      continue;
    }
    ASSERT_EQ(result, 0) << c.text;
    EXPECT_EQ(BTH_ADDR{address.btAddr}, c.address) << c.text;
    EXPECT_EQ(ULONG{address.port}, c.port) << c.text;
  }
  // A short output: the sizes needed.
  SOCKADDR_BTH address{};
  // Filled in for the conversions to text further down; the failing call that comes first is there
  // for its length.
  address.addressFamily = AF_BTH;
  address.btAddr = DesktopPc;
  int small = 10;
  EXPECT_EQ(WSAStringToAddressA(const_cast<char*>("(00:11:22:33:44:55)"), AF_BTH, nullptr,
                                reinterpret_cast<sockaddr*>(&address), &small),
            SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  EXPECT_EQ(small, static_cast<int>(sizeof(SOCKADDR_BTH)));
  char text[8];
  DWORD textLength = sizeof text;
  EXPECT_EQ(WSAAddressToStringA(reinterpret_cast<sockaddr*>(&address), sizeof address, nullptr, text, &textLength),
            SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  // Nineteen characters, as in "(00:11:22:33:44:55)", and the terminating zero.
  EXPECT_EQ(textLength, 20u);
  char16_t wide[32];
  // For the wide function the length counts characters and not bytes, so it is the 32 elements of
  // the array.
  DWORD wideLength = 32;
  ASSERT_EQ(WSAAddressToStringW(reinterpret_cast<sockaddr*>(&address), sizeof address, nullptr, wide, &wideLength), 0);
  // A port of 0 adds nothing behind the closing bracket.
  EXPECT_EQ(std::u16string(wide), u"(00:11:22:33:44:55)");
}

}  // namespace

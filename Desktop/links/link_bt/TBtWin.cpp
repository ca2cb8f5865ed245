/*
 * Turns the address text in Name into an RFCOMM connection to that device's serial port service.
 * Each step that fails records its own error and gives INVALID_SOCKET, which TSocketPort::Open
 * turns into its failed status.
 */
#include "TBtWin.h"

#include <cstring>
#include <string>

#include "win/bluetooth.h"

SOCKET TBtWin::Connect(int)
{
  unsigned char address[100] = {};
  INT length = sizeof address;
  // The call below takes a writable text, so it gets a copy; a null Name becomes an empty text.
  std::string text = Name ? Name.get() : "";
  if (WSAStringToAddressA(text.data(), AF_BTH, nullptr, reinterpret_cast<LPSOCKADDR>(address), &length) != 0) {
    SetSocketError("Failed to get address", WSAGetLastError(), "WSAStringToAddress", __FILE__, __LINE__);
    return INVALID_SOCKET;
  }
  SOCKADDR_BTH parsed{};
  std::memcpy(&parsed, address, sizeof parsed);

  const SOCKET s = socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM);
  if (s == INVALID_SOCKET) {
    SetSocketError("Failed to create socket", WSAGetLastError(), "socket", __FILE__, __LINE__);
    return INVALID_SOCKET;
  }
  SOCKADDR_BTH peer{};
  peer.addressFamily = AF_BTH;
  peer.btAddr = parsed.btAddr;
  peer.serviceClassId = SerialPortServiceClass_UUID;
  peer.port = 0;  // found through the service class
  if (connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    // The error is read before closesocket, which may replace it.
    const int error = WSAGetLastError();
    closesocket(s);
    SetSocketError("Failed to connect socket", error, "connect", __FILE__, __LINE__);
    return INVALID_SOCKET;
  }
  return s;
}

SOCKET TBtWin::AcceptConnection()
{
  SetError("TBtWin::AcceptConnection not implemented", __FILE__, __LINE__);
  return INVALID_SOCKET;
}

/*
 * Runs a Bluetooth inquiry through the Winsock name-space lookup and keeps one entry for each
 * result in a list shared by the whole library. Discover empties the list, opens the lookup and
 * takes results until the next-call fails. Errors on the way to the loop are thrown and caught
 * within Discover, so callers only see a count. Pointers from At last until the next Discover or
 * Clear.
 */
#include "TBtDeviceList.h"

#include <cstring>

#include "EBluetooth.h"
#include "win/bluetooth.h"

namespace {

constexpr DWORD kBeginFlags = LUP_CONTAINERS | LUP_FLUSHCACHE;  // 0x1002
constexpr DWORD kNextFlags =
    LUP_RES_SERVICE | LUP_RETURN_BLOB | LUP_RETURN_ADDR | LUP_RETURN_TYPE | LUP_RETURN_NAME;  // 0x8330

// Ends the lookup however the run ends.
class Lookup {
public:
  ~Lookup()
  {
    if (handle)
      WSALookupServiceEnd(handle);
  }
  HANDLE handle = nullptr;
};

}  // namespace

int TBtDeviceList::Discover()
{
  Clear();
  try {
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
      throw EBluetooth("Error initialising winsock", WSAGetLastError());
    WSAQUERYSETA query{};
    query.dwSize = WSAQUERYSET_MIN_SIZE;
    query.dwNameSpace = NS_BTH;
    Lookup lookup;
    if (WSALookupServiceBeginA(&query, kBeginFlags, &lookup.handle) != 0) {
      // The destructor of Lookup ends whatever handle is set, so a lookup that never began must
      // leave it null.
      lookup.handle = nullptr;
      throw EBluetooth("Error initialising devices lookup service", WSAGetLastError());
    }
    // The buffer is read as a structure with pointers, hence the alignment. Its texts are copied
    // into the device before the next round clears it.
    alignas(8) unsigned char buffer[4096];
    for (;;) {
      std::memset(buffer, 0, sizeof buffer);
      DWORD length = sizeof buffer;
      auto* result = reinterpret_cast<WSAQUERYSETA*>(buffer);
      // The ordinary end of the results also arrives as a failure, so it is not reported.
      if (WSALookupServiceNextA(lookup.handle, kNextFlags, &length, result) != 0)
        break;
      auto device = std::make_unique<TBtDevice>();
      if (result->lpszServiceInstanceName)
        device->Name = result->lpszServiceInstanceName;
      if (result->dwNumberOfCsAddrs > 0 && result->lpcsaBuffer) {
        const SOCKET_ADDRESS& remote = result->lpcsaBuffer[0].RemoteAddr;
        char text[1000] = {};
        DWORD textLength = sizeof text;
        // When the address cannot be turned into text, the device stays in the list with an empty
        // UniqueId.
        if (WSAAddressToStringA(remote.lpSockaddr, static_cast<DWORD>(remote.iSockaddrLength), nullptr, text,
                                &textLength) == 0)
          device->UniqueId = text;
      }
      devices_.push_back(std::move(device));
    }
  } catch (const EBluetooth&) {
    // No radio, or no lookup: the devices found so far stay.
  }
  return Count();
}

const TBtDevice* TBtDeviceList::At(int index) const
{
  if (index < 0 || index >= Count())
    return nullptr;
  return devices_[static_cast<size_t>(index)].get();
}

TBtDeviceList& DeviceList()
{
  static TBtDeviceList list;
  return list;
}

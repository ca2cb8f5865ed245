// The operations of btpairing on the Bluetooth stack driver "BTD0:". Each
// passes one zero-filled 32-byte block; 1062 (service not active) when the
// driver cannot be opened.
#pragma once

#include <cstdint>

#include "win/bluetooth.h"
#include "win/types.h"

using BtAddress = uint64_t;

DWORD BtSetPin(BtAddress address, const uint8_t* pin, DWORD length);
DWORD BtRevokePin(BtAddress address);
DWORD BtRevokeLinkKey(BtAddress address);
DWORD BtAuthenticate(BtAddress address);
// 0 and the connection handle, or the failure; a failure that leaves no
// system error is still a failure.
DWORD BtCreateConnection(BtAddress address, uint16_t& connection);
DWORD BtCloseConnection(uint16_t connection);
// 0 or -1.
int BtLookupBegin(WSAQUERYSETW* querySet, DWORD flags, uint64_t& lookup);
// 0 or -1; the buffer length is copied back in both cases.
int BtLookupNext(uint64_t lookup, DWORD flags, DWORD& length, WSAQUERYSETW* buffer);
int BtLookupEnd(uint64_t lookup);

// The inquiry flags of the look-ups.
inline constexpr DWORD kLookupContainers = 0x2;
inline constexpr DWORD kLookupReturnName = 0x10;
inline constexpr DWORD kLookupReturnAddress = 0x100;
inline constexpr DWORD kLookupResetIterator = 0x10000;

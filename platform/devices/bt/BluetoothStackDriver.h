// The instrument's Bluetooth stack driver "BTD0:": PINs and link keys of
// paired devices, connections, authentication and device inquiry, over the
// Bluetooth world of the machine (net/bluetooth_world.h).
//
// Every control call takes one 32-byte block as input buffer and answers in
// it. Pointers and handles take 8 bytes here, so the look-up blocks keep the
// order of their fields but move the later ones along:
//
//   code  block (offset: field)                              answer
//   16    0: address (8), 8: PIN length (4), 12: PIN (<=16)  ERROR_INVALID_PARAMETER for a length not 1..16
//   17    0: address                                         ERROR_NOT_FOUND when no PIN is held
//   20    0: address                                         ERROR_NOT_FOUND when no link key is held
//   21    0: address                                         pairs with the PIN held for the device
//   44    -                                                  0: radio mode (1: no radio, 3: on,
//                                                            or the number in the folder's "mode.txt")
//   49    0: address; 8: connection handle (2) back
//   51    0: connection handle (2)
//   81    0: query set (8), 8: flags; 16: look-up handle (8) back
//   82    0: look-up handle (8), 8: flags, 12: buffer length (in and out), 16: buffer (8)
//   83    0: look-up handle (8)
//
// PINs and link keys are the stack's own: binary values "pin%04x%08x" and
// "key%04x%08x" (high 16 and low 32 bits of the address) under
// HKEY_LOCAL_MACHINE "comm\security\bluetooth". A device of the table is
// reachable when it has a Bluetooth folder; its PIN is the first line of
// "pin.txt" there (none: it takes no PIN). Authentication succeeds when the
// PIN held for the device equals the peer's; the link key is then stored.
// Look-ups are the Winsock look-ups of the Bluetooth name space; flag
// 0x10000 with no buffer starts the results of a look-up again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "win/device.h"

class BluetoothStackDriver : public win::StreamDriver, public std::enable_shared_from_this<BluetoothStackDriver> {
public:
  static constexpr DWORD kSetPin = 16;
  static constexpr DWORD kRevokePin = 17;
  static constexpr DWORD kRevokeLinkKey = 20;
  static constexpr DWORD kAuthenticate = 21;
  static constexpr DWORD kGetMode = 44;
  static constexpr DWORD kCreateConnection = 49;
  static constexpr DWORD kCloseConnection = 51;
  static constexpr DWORD kLookupBegin = 81;
  static constexpr DWORD kLookupNext = 82;
  static constexpr DWORD kLookupEnd = 83;
  static constexpr DWORD kBlockSize = 32;
  static constexpr DWORD kResetIterator = 0x10000;

  BluetoothStackDriver();
  ~BluetoothStackDriver() override;

  std::unique_ptr<win::DeviceOpen> Open(DWORD desiredAccess, DWORD shareMode, DWORD& error) override;

  // One control call; `block` holds kBlockSize bytes.
  BOOL Control(DWORD code, uint8_t* block, DWORD& error);

private:
  struct Lookup;

  BOOL SetPin(uint8_t* block, DWORD& error);
  BOOL RevokeValue(const char* prefix, uint8_t* block, DWORD& error);
  BOOL Authenticate(uint8_t* block, DWORD& error);
  BOOL GetMode(uint8_t* block, DWORD& error);
  BOOL CreateConnection(uint8_t* block, DWORD& error);
  BOOL CloseConnection(uint8_t* block, DWORD& error);
  BOOL LookupBegin(uint8_t* block, DWORD& error);
  BOOL LookupNext(uint8_t* block, DWORD& error);
  BOOL LookupEnd(uint8_t* block, DWORD& error);

  std::mutex lock_;
  std::map<uint16_t, uint64_t> connections_;  // handle -> address
  uint16_t nextConnection_ = 1;
  std::map<uint64_t, std::unique_ptr<Lookup>> lookups_;
  uint64_t nextLookup_ = 1;
};

// Registers the stack under "BTD0:" (or another name); null when the name is
// taken.
std::shared_ptr<BluetoothStackDriver> RegisterBluetoothStack(std::u16string_view name = u"BTD0:");

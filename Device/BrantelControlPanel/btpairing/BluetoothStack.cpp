/*
 * Turns each Bluetooth operation into one control call to the stack driver. The functions pack
 * their arguments at fixed offsets of a block, Call sends it with the operation's code, and
 * results are read back from the same block. The look-up functions reduce the error to 0 or -1.
 */
#include "BluetoothStack.h"

#include <array>
#include <cstring>

#include "devui/BluetoothDriver.h"
#include "win/device.h"
#include "win/error.h"

namespace {

constexpr DWORD kSetPin = 16;
constexpr DWORD kRevokePin = 17;
constexpr DWORD kRevokeLinkKey = 20;
constexpr DWORD kAuthenticate = 21;
constexpr DWORD kCreateConnection = 49;
constexpr DWORD kCloseConnection = 51;
constexpr DWORD kLookupBegin = 81;
constexpr DWORD kLookupNext = 82;
constexpr DWORD kLookupEnd = 83;
constexpr DWORD kMaxPinLength = 16;
// What every operation answers while the driver cannot be opened.
constexpr DWORD kServiceNotActive = 1062;

using Block = std::array<uint8_t, 32>;

// The size of T decides how many bytes are written, so argument types are part of the block's
// layout. Offset plus size must stay within 32, which is not checked here.
template <class T>
void Put(Block& block, size_t offset, T value)
{
  std::memcpy(block.data() + offset, &value, sizeof value);
}

template <class T>
T Get(const Block& block, size_t offset)
{
  T value{};
  std::memcpy(&value, block.data() + offset, sizeof value);
  return value;
}

// The driver call: 0, or the failure's system error.
DWORD Call(DWORD code, Block& block)
{
  if (!OpenBluetoothDriver())
    return kServiceNotActive;
  // Cleared first, so an error read after a failure belongs to this call and not to an earlier
  // one.
  SetLastError(ERROR_SUCCESS);
  if (DeviceIoControl(BluetoothDriverHandle(), code, block.data(), static_cast<DWORD>(block.size()), nullptr, 0,
                      nullptr, nullptr))
    return ERROR_SUCCESS;
  // A call that failed without a system error has failed all the same.
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? error : static_cast<DWORD>(ERROR_GEN_FAILURE);
}

DWORD AddressCall(DWORD code, BtAddress address)
{
  Block block{};
  Put(block, 0, address);
  return Call(code, block);
}

}  // namespace

DWORD BtSetPin(BtAddress address, const uint8_t* pin, DWORD length)
{
  // The PIN starts at byte 12, so the longest one, 16 bytes, ends at byte 28 of the 32.
  if (length < 1 || length > kMaxPinLength || pin == nullptr)
    return ERROR_INVALID_PARAMETER;
  Block block{};
  Put(block, 0, address);
  Put(block, 8, static_cast<uint32_t>(length));
  std::memcpy(block.data() + 12, pin, length);
  return Call(kSetPin, block);
}

DWORD BtRevokePin(BtAddress address) { return AddressCall(kRevokePin, address); }

DWORD BtRevokeLinkKey(BtAddress address) { return AddressCall(kRevokeLinkKey, address); }

DWORD BtAuthenticate(BtAddress address) { return AddressCall(kAuthenticate, address); }

DWORD BtCreateConnection(BtAddress address, uint16_t& connection)
{
  Block block{};
  Put(block, 0, address);
  const DWORD result = Call(kCreateConnection, block);
  // The caller's connection is left untouched on failure.
  if (result != ERROR_SUCCESS)
    return result;
  connection = Get<uint16_t>(block, 8);
  return ERROR_SUCCESS;
}

DWORD BtCloseConnection(uint16_t connection)
{
  Block block{};
  Put(block, 0, connection);
  return Call(kCloseConnection, block);
}

int BtLookupBegin(WSAQUERYSETW* querySet, DWORD flags, uint64_t& lookup)
{
  Block block{};
  // The block carries the pointer, not the structure, so the query set has to stay alive during
  // the call.
  Put(block, 0, querySet);
  Put(block, 8, flags);
  if (Call(kLookupBegin, block) != ERROR_SUCCESS)
    return -1;
  lookup = Get<uint64_t>(block, 16);
  return 0;
}

int BtLookupNext(uint64_t lookup, DWORD flags, DWORD& length, WSAQUERYSETW* buffer)
{
  Block block{};
  Put(block, 0, lookup);
  Put(block, 8, flags);
  Put(block, 12, length);
  Put(block, 16, buffer);
  const DWORD result = Call(kLookupNext, block);
  // Read before the result is judged. If the driver could not be opened, the block still holds the
  // caller's own length, which therefore comes back unchanged.
  length = Get<DWORD>(block, 12);
  return result == ERROR_SUCCESS ? 0 : -1;
}

int BtLookupEnd(uint64_t lookup)
{
  Block block{};
  Put(block, 0, lookup);
  return Call(kLookupEnd, block) == ERROR_SUCCESS ? 0 : -1;
}

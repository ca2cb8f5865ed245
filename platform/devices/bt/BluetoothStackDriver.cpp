/*
 * Stands in for a Bluetooth stack behind a stream device, answering control codes from the
 * registry, a table of devices and Winsock lookups. Every open forwards its calls to one shared
 * driver, so connection handles and lookup ids are valid across opens. Arguments and results
 * travel in a single fixed-size block, at offsets that each handler picks out itself. PINs and
 * link keys are registry values named by peer address: a PIN must be set before Authenticate can
 * store a key. Connections and lookups live in maps guarded by the driver's mutex.
 */
#include "bt/BluetoothStackDriver.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "net/bluetooth_world.h"
#include "standin/text.h"
#include "win/bluetooth.h"
#include "win/error.h"
#include "win/registry.h"

namespace {

// Relative to HKEY_LOCAL_MACHINE; PINs and link keys lie here side by side, told apart by the
// prefix of their names.
constexpr const char16_t* kSecurityKey = u"comm\\security\\bluetooth";
// The system error of an authentication the peer refused.
constexpr DWORD kNotAuthenticated = 1244;
constexpr DWORD kModeNoRadio = 1;
constexpr DWORD kModeOn = 3;

// Copies instead of casting, since a block of bytes need not be aligned for T. The offset plus the
// size of T has to stay within kBlockSize, the length checked before a handler runs.
template <class T>
T Field(const uint8_t* block, size_t offset)
{
  T value{};
  std::memcpy(&value, block + offset, sizeof value);
  return value;
}

template <class T>
void PutField(uint8_t* block, size_t offset, T value)
{
  std::memcpy(block + offset, &value, sizeof value);
}

// Twelve hex digits from the low 48 bits follow the prefix, so 0x001122334455 with "pin" becomes
// "pin001122334455". Higher bits are ignored. A three-letter prefix needs 16 bytes with the
// terminator, and 24 are there.
std::u16string ValueName(const char* prefix, uint64_t address)
{
  char name[24];
  std::snprintf(name, sizeof name, "%s%04x%08x", prefix, static_cast<unsigned>((address >> 32) & 0xffff),
                static_cast<unsigned>(address & 0xffffffffu));
  return win::Utf8ToUtf16(name);
}

bool ReadBinary(const std::u16string& name, std::vector<uint8_t>& data)
{
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSecurityKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, size = 0;
  // The first query asks for type and size without a buffer, so the vector can be sized for the
  // second. A value of another type counts as not found.
  bool found =
      RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY;
  if (found) {
    data.resize(size);
    found = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
    // The second query reports how much it really wrote, and the vector is cut to that.
    data.resize(size);
  }
  RegCloseKey(key);
  return found;
}

DWORD WriteBinary(const std::u16string& name, const uint8_t* data, DWORD size)
{
  HKEY key = nullptr;
  LSTATUS status =
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSecurityKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS)
    return static_cast<DWORD>(status);
  status = RegSetValueExW(key, name.c_str(), 0, REG_BINARY, data, size);
  // Flushed at once so that the value is on disk before success is reported.
  if (status == ERROR_SUCCESS)
    status = RegFlushKey(key);
  RegCloseKey(key);
  return static_cast<DWORD>(status);
}

// The peer as the device table shows it: whether it is in range, and its
// folder (empty when it cannot be reached).
bool FindPeer(uint64_t address, std::filesystem::path& folder)
{
  const net::bt::DeviceTable table = net::bt::ReadDeviceTable();
  if (!table.local)
    return false;
  for (const net::bt::Device& device : table.devices) {
    if (device.address == address) {
      folder = device.folder;
      return true;
    }
  }
  return false;
}

// A peer may be listed in the table and still have no folder; both that and a folder missing on
// disk mean out of reach.
bool PeerReachable(uint64_t address, std::filesystem::path& folder)
{
  std::error_code error;
  return FindPeer(address, folder) && !folder.empty() && std::filesystem::is_directory(folder, error);
}

std::string PeerPin(const std::filesystem::path& folder)
{
  std::ifstream in(folder / "pin.txt");
  std::string pin;
  std::getline(in, pin);
  // getline leaves the carriage return of a file with Windows line ends, which would spoil the
  // comparison with the stored PIN. A missing file gives an empty PIN.
  if (!pin.empty() && pin.back() == '\r')
    pin.pop_back();
  return pin;
}

// A key that only this pairing gives.
std::vector<uint8_t> LinkKey(uint64_t address, const std::vector<uint8_t>& pin)
{
  // Nothing random goes in: the same address and PIN give the same 16 bytes each time. The address
  // enters through the starting value of a.
  uint64_t a = 1469598103934665603ull ^ address, b = 1099511628211ull;
  std::vector<uint8_t> key(16);
  for (size_t round = 0; round < 16; ++round) {
    for (uint8_t byte : pin)
      a = (a ^ byte) * 1099511628211ull;
    // Both a and b carry over from round to round, and mixing in the round number sets the rounds
    // apart even for the same PIN bytes.
    a = (a ^ round) * 1099511628211ull;
    b = b * 6364136223846793005ull + a;
    // The top byte is taken because the high bits of a product depend on all the bits below them.
    key[round] = static_cast<uint8_t>(b >> 56);
  }
  return key;
}

class BluetoothStackOpen : public win::DeviceOpen {
public:
  explicit BluetoothStackOpen(std::shared_ptr<BluetoothStackDriver> driver) : driver_(std::move(driver)) {}

  // The output buffer is ignored. Results are written back into the input block, which is why the
  // returned count stays 0 even on success.
  BOOL IoControl(DWORD code, void* in, DWORD inSize, void*, DWORD, DWORD* returned, DWORD& error) override
  {
    if (returned)
      *returned = 0;
    if (in == nullptr || inSize < BluetoothStackDriver::kBlockSize) {
      error = ERROR_INVALID_PARAMETER;
      return FALSE;
    }
    return driver_->Control(code, static_cast<uint8_t*>(in), error);
  }

private:
  std::shared_ptr<BluetoothStackDriver> driver_;
};

}  // namespace

// One running lookup. The query and its flags are kept beside the handle because a reset ends the
// lookup and begins it again from them.
struct BluetoothStackDriver::Lookup {
  HANDLE handle = nullptr;
  WSAQUERYSETW restrictions{};
  DWORD flags = 0;
};

BluetoothStackDriver::BluetoothStackDriver()
{
  // 0x0202 asks for Winsock 2.2. The destructor holds the matching WSACleanup.
  WSADATA data{};
  WSAStartup(0x0202, &data);
}

BluetoothStackDriver::~BluetoothStackDriver()
{
  // Lookups still open are ended first, as Winsock must still be started for that.
  for (auto& [id, lookup] : lookups_)
    WSALookupServiceEnd(lookup->handle);
  WSACleanup();
}

std::unique_ptr<win::DeviceOpen> BluetoothStackDriver::Open(DWORD, DWORD, DWORD&)
{
  return std::make_unique<BluetoothStackOpen>(shared_from_this());
}

BOOL BluetoothStackDriver::Control(DWORD code, uint8_t* block, DWORD& error)
{
  switch (code) {
  case kSetPin:
    return SetPin(block, error);
  case kRevokePin:
    return RevokeValue("pin", block, error);
  case kRevokeLinkKey:
    return RevokeValue("key", block, error);
  case kAuthenticate:
    return Authenticate(block, error);
  case kGetMode:
    return GetMode(block, error);
  case kCreateConnection:
    return CreateConnection(block, error);
  case kCloseConnection:
    return CloseConnection(block, error);
  case kLookupBegin:
    return LookupBegin(block, error);
  case kLookupNext:
    return LookupNext(block, error);
  case kLookupEnd:
    return LookupEnd(block, error);
  default:
    error = ERROR_NOT_SUPPORTED;
    return FALSE;
  }
}

BOOL BluetoothStackDriver::SetPin(uint8_t* block, DWORD& error)
{
  const uint64_t address = Field<uint64_t>(block, 0);
  const uint32_t length = Field<uint32_t>(block, 8);
  // The PIN bytes begin at offset 12, so "1234" has its length 4 at offset 8 and its digits in
  // bytes 12 to 15. The limit of 16 also bounds how far the write below reads.
  if (length < 1 || length > 16) {
    error = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  error = WriteBinary(ValueName("pin", address), block + 12, length);
  return error == ERROR_SUCCESS;
}

// The prefix decides which value goes, so revoking a PIN leaves the link key in place and the
// other way round.
BOOL BluetoothStackDriver::RevokeValue(const char* prefix, uint8_t* block, DWORD& error)
{
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSecurityKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    error = ERROR_NOT_FOUND;
    return FALSE;
  }
  const LSTATUS status = RegDeleteValueW(key, ValueName(prefix, Field<uint64_t>(block, 0)).c_str());
  RegFlushKey(key);
  RegCloseKey(key);
  // A missing value is reported with the same code as a missing registry key, so callers have one
  // error to test for.
  error = status == ERROR_FILE_NOT_FOUND ? ERROR_NOT_FOUND : static_cast<DWORD>(status);
  return status == ERROR_SUCCESS;
}

BOOL BluetoothStackDriver::Authenticate(uint8_t* block, DWORD& error)
{
  const uint64_t address = Field<uint64_t>(block, 0);
  std::filesystem::path folder;
  // Reachability comes first, so a peer out of range is reported as such even when no PIN is
  // stored.
  if (!PeerReachable(address, folder)) {
    error = ERROR_DEVICE_NOT_CONNECTED;
    return FALSE;
  }
  std::vector<uint8_t> pin;
  const std::string peerPin = PeerPin(folder);
  // Refused alike when no PIN is stored, when the peer states none, and when the two differ in any
  // byte. The stored PIN stays as it was.
  if (!ReadBinary(ValueName("pin", address), pin) || peerPin.empty() ||
      std::string(pin.begin(), pin.end()) != peerPin) {
    error = kNotAuthenticated;
    return FALSE;
  }
  const std::vector<uint8_t> key = LinkKey(address, pin);
  // Replaces an earlier key for this address, since the name holds nothing but prefix and address.
  error = WriteBinary(ValueName("key", address), key.data(), static_cast<DWORD>(key.size()));
  return error == ERROR_SUCCESS;
}

BOOL BluetoothStackDriver::GetMode(uint8_t* block, DWORD&)
{
  uint32_t mode = kModeNoRadio;
  if (net::bt::ReadDeviceTable().local) {
    // A radio is on unless its folder's "mode.txt" says otherwise.
    mode = kModeOn;
    std::ifstream in(net::bt::LocalFolder() / "mode.txt");
    uint32_t stated = 0;
    // A missing file, or one that does not begin with a number, leaves the mode on. A number that
    // is read is passed on unchanged.
    if (in >> stated)
      mode = stated;
  }
  PutField<uint32_t>(block, 0, mode);
  return TRUE;
}

BOOL BluetoothStackDriver::CreateConnection(uint8_t* block, DWORD& error)
{
  const uint64_t address = Field<uint64_t>(block, 0);
  std::filesystem::path folder;
  if (!PeerReachable(address, folder)) {
    error = ERROR_DEVICE_NOT_CONNECTED;
    return FALSE;
  }
  // Locked after the reachability check, so the file access there does not hold up other calls.
  std::lock_guard<std::mutex> hold(lock_);
  uint16_t handle = nextConnection_++;
  // When the 16-bit number wraps round to 0 the next one is taken, so 0 is not handed out as a
  // handle.
  if (handle == 0)
    handle = nextConnection_++;
  connections_[handle] = address;
  // Returned at offset 8, behind the address; CloseConnection expects the handle at offset 0.
  PutField<uint16_t>(block, 8, handle);
  return TRUE;
}

BOOL BluetoothStackDriver::CloseConnection(uint8_t* block, DWORD& error)
{
  std::lock_guard<std::mutex> hold(lock_);
  // erase returns how many entries went, so closing a handle twice fails the second time.
  if (connections_.erase(Field<uint16_t>(block, 0)) == 0) {
    error = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  return TRUE;
}

BOOL BluetoothStackDriver::LookupBegin(uint8_t* block, DWORD& error)
{
  auto* restrictions = Field<WSAQUERYSETW*>(block, 0);
  const DWORD flags = Field<DWORD>(block, 8);
  if (restrictions == nullptr) {
    error = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  auto lookup = std::make_unique<Lookup>();
  // Copies no more than the caller's dwSize claims and no more than the structure holds. Fields
  // that a shorter structure lacks stay zero from the initialiser, and dwSize is then set to the
  // full size.
  std::memcpy(&lookup->restrictions, restrictions, std::min<size_t>(restrictions->dwSize, sizeof(WSAQUERYSETW)));
  lookup->restrictions.dwSize = sizeof(WSAQUERYSETW);
  lookup->flags = flags;
  if (WSALookupServiceBeginW(&lookup->restrictions, flags, &lookup->handle) != 0) {
    error = static_cast<DWORD>(WSAGetLastError());
    return FALSE;
  }
  // The lookup was begun outside the lock and is entered only once it has succeeded; on failure
  // the unique_ptr frees the record. The id handed back at offset 16 hides the Winsock handle.
  std::lock_guard<std::mutex> hold(lock_);
  const uint64_t id = nextLookup_++;
  lookups_[id] = std::move(lookup);
  PutField<uint64_t>(block, 16, id);
  return TRUE;
}

BOOL BluetoothStackDriver::LookupNext(uint8_t* block, DWORD& error)
{
  const uint64_t id = Field<uint64_t>(block, 0);
  const DWORD flags = Field<DWORD>(block, 8);
  DWORD length = Field<DWORD>(block, 12);
  auto* buffer = Field<WSAQUERYSETW*>(block, 16);
  // Held through the Winsock call as well, so LookupEnd on another thread cannot remove the record
  // while it is in use.
  std::lock_guard<std::mutex> hold(lock_);
  auto it = lookups_.find(id);
  if (it == lookups_.end()) {
    error = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  Lookup& lookup = *it->second;
  // A reset without a buffer starts over from the saved query and returns no result. The caller's
  // id stays the same although the handle beneath it changes.
  if ((flags & kResetIterator) && buffer == nullptr) {
    WSALookupServiceEnd(lookup.handle);
    lookup.handle = nullptr;
    if (WSALookupServiceBeginW(&lookup.restrictions, lookup.flags, &lookup.handle) != 0) {
      error = static_cast<DWORD>(WSAGetLastError());
      return FALSE;
    }
    return TRUE;
  }
  // The reset flag belongs to this driver's handling and is masked out before the flags reach
  // Winsock.
  const INT result = WSALookupServiceNextW(lookup.handle, flags & ~kResetIterator, &length, buffer);
  // Written back before the result is checked, because for a buffer that is too small Winsock puts
  // the size it needs here.
  PutField<DWORD>(block, 12, length);
  if (result != 0) {
    error = static_cast<DWORD>(WSAGetLastError());
    return FALSE;
  }
  return TRUE;
}

BOOL BluetoothStackDriver::LookupEnd(uint8_t* block, DWORD& error)
{
  std::lock_guard<std::mutex> hold(lock_);
  auto it = lookups_.find(Field<uint64_t>(block, 0));
  if (it == lookups_.end()) {
    error = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  // Ended before erase, which destroys the record holding the handle. The id is unknown
  // afterwards, and using it again gives ERROR_INVALID_HANDLE.
  WSALookupServiceEnd(it->second->handle);
  lookups_.erase(it);
  return TRUE;
}

std::shared_ptr<BluetoothStackDriver> RegisterBluetoothStack(std::u16string_view name)
{
  // Must be made as a shared_ptr, since Open calls shared_from_this. If the name cannot be
  // registered, the caller gets null.
  auto driver = std::make_shared<BluetoothStackDriver>();
  if (!win::RegisterStreamDriver(name, driver))
    return nullptr;
  return driver;
}

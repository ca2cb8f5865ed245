/*
 * Gives a test its own instrument machine with an attached hive, and free functions that seed and
 * read the registry. The constructor attaches the hive of the temporary machine and the destructor
 * detaches it, so the registry functions belong inside the lifetime of a PanelTestMachine.
 * SetPeers writes the table of Bluetooth devices together with the folders and PIN files it refers
 * to. The readers report a missing key or value through their result, while the writers create the
 * key if needed.
 */
#include "PanelTestMachine.h"

#include <fstream>

#include "net/bluetooth_world.h"
#include "win/registry.h"

PanelTestMachine::PanelTestMachine(const char* tag) : machine_(win::MachineKind::Instrument, tag)
{
  win::SetRegistryHive(Hive());
}

// This body runs before machine_ is destroyed, so the hive is detached while the temporary root
// still exists.
PanelTestMachine::~PanelTestMachine() { win::SetRegistryHive({}); }

std::filesystem::path PanelTestMachine::Hive() const { return Root() / "Windows" / "Registry" / "instrument.hive"; }

// Writes the table for the complete list of peers, one line each. A reachable peer's line ends
// with its quoted folder; for any other peer the line stops after the name and no folder is made.
void PanelTestMachine::SetPeers(const std::vector<TestPeer>& peers)
{
  std::string table = "local 00:80:98:00:00:01 \"OTDR\"\n";
  for (const TestPeer& peer : peers) {
    const std::filesystem::path folder = Root() / "peers" / net::bt::FormatAddress(peer.address);
    table += "device " + net::bt::FormatAddress(peer.address) + " \"" + peer.name + "\"";
    if (peer.reachable) {
      std::filesystem::create_directories(folder);
      // Without a PIN the folder stays empty, so "no PIN file" can be told from a wrong PIN.
      if (!peer.pin.empty())
        std::ofstream(folder / "pin.txt") << peer.pin << "\n";
      table += " \"" + folder.string() + "\"";
    }
    table += "\n";
  }
  machine_.Write("Windows/Bluetooth/devices.txt", table);
}

namespace {

HKEY Root(bool currentUser) { return currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

}  // namespace

// Works under HKEY_LOCAL_MACHINE only. The type is stored as given, so a test can also plant a
// value of an unexpected type.
void SetBinaryValue(const char16_t* key, const char16_t* name, const std::vector<uint8_t>& bytes, uint32_t type)
{
  HKEY handle = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
  RegSetValueExW(handle, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
  RegCloseKey(handle);
}

bool HasValue(const char16_t* key, const char16_t* name)
{
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
    return false;
  const bool found = RegQueryValueExW(handle, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(handle);
  return found;
}

// Queries the size, then the bytes. A missing value gives an empty result and type 0; with a
// missing key type is not written at all.
std::vector<uint8_t> ReadValue(const char16_t* key, const char16_t* name, uint32_t* type)
{
  HKEY handle = nullptr;
  std::vector<uint8_t> bytes;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
    return bytes;
  DWORD size = 0, kind = 0;
  if (RegQueryValueExW(handle, name, nullptr, &kind, nullptr, &size) == ERROR_SUCCESS) {
    bytes.resize(size);
    RegQueryValueExW(handle, name, nullptr, &kind, bytes.data(), &size);
  }
  if (type)
    *type = kind;
  RegCloseKey(handle);
  return bytes;
}

// Gives 0 for a missing value, so pass found where 0 is also a possible stored value.
uint32_t ReadDwordValue(const char16_t* key, const char16_t* name, bool* found, bool currentUser)
{
  HKEY handle = nullptr;
  DWORD value = 0, size = sizeof value;
  bool read = RegOpenKeyExW(Root(currentUser), key, 0, KEY_READ, &handle) == ERROR_SUCCESS;
  if (read) {
    read = RegQueryValueExW(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
    RegCloseKey(handle);
  }
  if (found)
    *found = read;
  return value;
}

void SetDwordValue(const char16_t* key, const char16_t* name, uint32_t value, bool currentUser)
{
  HKEY handle = nullptr;
  RegCreateKeyExW(Root(currentUser), key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
  RegSetValueExW(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(handle);
}

void SetStringValue(const char16_t* key, const char16_t* name, const std::u16string& text, bool currentUser)
{
  HKEY handle = nullptr;
  RegCreateKeyExW(Root(currentUser), key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
  // The size is in bytes and includes the terminating zero: "AB" is stored as (2 + 1) * 2 = 6
  // bytes.
  RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * 2));
  RegCloseKey(handle);
}

/*
 * Keeps a list of Bluetooth devices and marks those for which the stack's registry key holds a
 * link key or a PIN. MarkPaired walks the values, ParseStackValueName takes the kind and address
 * from each name, and Find matches the address to a device. The marks show the registry as of the
 * last MarkPaired call; Rows turns them into display text.
 */
#include "PairedDeviceList.h"

#include "win/registry.h"

namespace {

constexpr LPCTSTR kStackKey = u"comm\\security\\bluetooth";
constexpr DWORD kNameCharacters = 16;
constexpr size_t kMinNameLength = 4;

int HexDigit(TCHAR c)
{
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'a' && c <= u'f')
    return c - u'a' + 10;
  if (c >= u'A' && c <= u'F')
    return c - u'A' + 10;
  return -1;
}

// The text must hold at least `digits` characters or end in a NUL, which stops the loop as a
// non-digit. On failure the value is left partly built.
bool ReadHex(LPCTSTR text, int digits, uint32_t& value)
{
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0)
      return false;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return true;
}

}  // namespace

std::optional<StackValueName> ParseStackValueName(LPCTSTR name)
{
  if (name == nullptr)
    return std::nullopt;
  const CString text(name);
  // Three letters of prefix, four high digits and eight low ones: "pin000100000002" gives high 1
  // and low 2, so the address is 0x100000002.
  if (text.GetLength() != 3 + 4 + 8)
    return std::nullopt;
  const CString prefix = text.Left(3);
  StackValueName parsed;
  if (prefix.CompareNoCase(u"key") == 0)
    parsed.isKey = true;
  else if (prefix.CompareNoCase(u"pin") != 0)
    return std::nullopt;
  uint32_t high = 0, low = 0;
  if (!ReadHex(name + 3, 4, high) || !ReadHex(name + 7, 8, low))
    return std::nullopt;
  parsed.address = static_cast<BtAddress>(high) << 32 | low;
  return parsed;
}

CString FormatDeviceRow(const PairedDevice& device)
{
  CString row = device.Paired() ? u"(paired)" : u"(      )";
  // The mask keeps the high part to four digits, so the address prints as twelve: high 1 and low 2
  // give 000100000002.
  CString address;
  if (!device.name.IsEmpty())
    address.Format(u"%s (%04x%08x)", device.name.GetString(), device.addressHigh & 0xffff, device.addressLow);
  else
    address.Format(u"%04x%08x", device.addressHigh & 0xffff, device.addressLow);
  return row + address;
}

void CPairedDeviceList::MarkPaired(bool addUnknown)
{
  // Cleared before the key is opened, so devices count as unpaired when it cannot be read.
  for (PairedDevice& device : devices_)
    device.hasKey = device.hasPin = false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kStackKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return;
  for (DWORD index = 0;; ++index) {
    // Sixteen characters hold the 15 of a valid name and its NUL; a longer name makes the call
    // fail and is skipped.
    TCHAR name[kNameCharacters] = {};
    // Set anew on each pass, because the call overwrites it with the length of the name found.
    DWORD length = kNameCharacters;
    DWORD type = 0;
    const LSTATUS status = RegEnumValueW(key, index, name, &length, nullptr, &type, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS)
      break;
    if (status != ERROR_SUCCESS || type != REG_BINARY || length < kMinNameLength)
      continue;
    const std::optional<StackValueName> parsed = ParseStackValueName(name);
    if (!parsed)
      continue;
    PairedDevice* device = Find(parsed->address);
    if (device == nullptr && addUnknown) {
      Add(parsed->address);
      // Taken after Add, since growing the vector may move its elements and invalidate earlier
      // pointers.
      device = &devices_.back();
    }
    if (device != nullptr)
      (parsed->isKey ? device->hasKey : device->hasPin) = true;
  }
  RegCloseKey(key);
}

// Does not look for an existing entry, so callers that want no duplicates use Find first, as
// MarkPaired does. Address bits above the 48th are dropped.
void CPairedDeviceList::Add(BtAddress address, const CString& name)
{
  PairedDevice device;
  device.name = name;
  device.addressLow = static_cast<uint32_t>(address & 0xffffffffu);
  device.addressHigh = static_cast<uint32_t>((address >> 32) & 0xffff);
  devices_.push_back(device);
}

bool CPairedDeviceList::SetName(BtAddress address, const CString& name)
{
  PairedDevice* device = Find(address);
  if (device == nullptr)
    return false;
  device->name = name;
  return true;
}

std::vector<CString> CPairedDeviceList::Rows() const
{
  std::vector<CString> rows;
  for (const PairedDevice& device : devices_)
    rows.push_back(FormatDeviceRow(device));
  return rows;
}

// The pointer is valid until the list next changes; with duplicates the first entry wins.
PairedDevice* CPairedDeviceList::Find(BtAddress address)
{
  for (PairedDevice& device : devices_)
    if (device.Address() == address)
      return &device;
  return nullptr;
}

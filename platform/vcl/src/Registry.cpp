/*
 * Wraps the registry functions of Windows around one current key. OpenKey and OpenKeyReadOnly make
 * a key current, and the typed reads and writes go through Query and Put, which use the root key
 * when none is open. Key paths pass through ParentFor, so a leading backslash starts from the root
 * and other paths from the current key. OpenKey reports failure by its result, while a failed Put
 * raises ERegistryException.
 */
#include "vcl/Registry.h"

#include <cstring>

#include "vcl/Format.h"

namespace vcl {

namespace {

[[noreturn]] void InvalidType(const UnicodeString& name)
{
  throw ERegistryException(Format(u"Invalid data type for '%s'", name));
}

// Strips backslashes at both ends, since the registry functions take paths relative to a handle:
// "\Software\App\" becomes "Software\App".
UnicodeString StripLeading(const UnicodeString& key)
{
  UnicodeString k = key;
  while (!k.IsEmpty() && k[1] == u'\\')
    k.Delete(1, 1);
  while (!k.IsEmpty() && k[k.Length()] == u'\\')
    k.SetLength(k.Length() - 1);
  return k;
}

}  // namespace

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY root)
{
  // The current key was opened under the old root, so it is closed before the root changes.
  CloseKey();
  rootKey_ = root;
}

HKEY TRegistry::ParentFor(const UnicodeString& key, UnicodeString& relative) const
{
  bool absolute = !key.IsEmpty() && key[1] == u'\\';
  relative = StripLeading(key);
  return absolute || !currentKey_ ? rootKey_ : currentKey_;
}

bool TRegistry::OpenKey(const UnicodeString& key, bool canCreate)
{
  UnicodeString relative;
  HKEY parent = ParentFor(key, relative);
  bool absolute = parent == rootKey_;
  HKEY opened = nullptr;
  LSTATUS r;
  if (canCreate)
    r = RegCreateKeyExW(parent, relative.c_str(), 0, nullptr, 0, Access, nullptr, &opened, nullptr);
  else
    r = RegOpenKeyExW(parent, relative.c_str(), 0, Access, &opened);
  // The key open until now stays current when the new one cannot be opened.
  if (r != ERROR_SUCCESS)
    return false;
  // Built before CloseKey, which clears currentPath_. With "Software" open, OpenKey of "App" gives
  // "Software\App", and OpenKey of "\App" gives "App".
  UnicodeString path = absolute || currentPath_.IsEmpty() ? relative : currentPath_ + u"\\" + relative;
  CloseKey();
  currentKey_ = opened;
  currentPath_ = path;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const UnicodeString& key)
{
  REGSAM saved = Access;
  // OpenKey reads the member Access, so it is swapped for this one call and then put back.
  Access = KEY_READ;
  bool ok = OpenKey(key, false);
  Access = saved;
  return ok;
}

void TRegistry::CloseKey()
{
  if (currentKey_) {
    // RegFlushKey waits until the changes are on the disk; with LazyWrite the system writes them
    // in its own time.
    if (!LazyWrite)
      RegFlushKey(currentKey_);
    RegCloseKey(currentKey_);
    currentKey_ = nullptr;
  }
  currentPath_ = UnicodeString();
}

bool TRegistry::CreateKey(const UnicodeString& key)
{
  UnicodeString relative;
  HKEY parent = ParentFor(key, relative);
  HKEY k = nullptr;
  if (RegCreateKeyExW(parent, relative.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
    throw ERegistryException(Format(u"Failed to create key %s", key));
  // The handle is closed at once, so the current key stays as it was. A key that already exists
  // also counts as success.
  RegCloseKey(k);
  return true;
}

bool TRegistry::DeleteKey(const UnicodeString& key)
{
  UnicodeString relative;
  HKEY parent = ParentFor(key, relative);
  // SHDeleteKeyW removes the key with all its subkeys, where RegDeleteKeyW refuses a key that has
  // any.
  return SHDeleteKeyW(parent, relative.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::KeyExists(const UnicodeString& key)
{
  UnicodeString relative;
  HKEY parent = ParentFor(key, relative);
  HKEY k = nullptr;
  if (RegOpenKeyExW(parent, relative.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
    return false;
  RegCloseKey(k);
  return true;
}

bool TRegistry::HasSubKeys()
{
  DWORD subKeys = 0;
  if (!currentKey_ || RegQueryInfoKeyW(currentKey_, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  return subKeys > 0;
}

void TRegistry::GetKeyNames(TStrings* strings)
{
  strings->Clear();
  if (!currentKey_)
    return;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // RegEnumKeyExW overwrites len with the length of the name, so it is set anew in each round.
    // Key names have at most 255 characters, plus the null.
    DWORD len = 256;
    if (RegEnumKeyExW(currentKey_, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    strings->Add(UnicodeString(name, static_cast<int>(len)));
  }
}

void TRegistry::GetValueNames(TStrings* strings)
{
  strings->Clear();
  if (!currentKey_)
    return;
  for (DWORD i = 0;; ++i) {
    WCHAR name[16384];
    DWORD len = 16384;
    if (RegEnumValueW(currentKey_, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    strings->Add(UnicodeString(name, static_cast<int>(len)));
  }
}

bool TRegistry::Query(const UnicodeString& name, DWORD& type, std::vector<uint8_t>& data)
{
  HKEY k = currentKey_ ? currentKey_ : rootKey_;
  DWORD size = 0;
  // The first call asks for the size only, the second fetches the data. If the value grew in
  // between, the second call fails and so does Query; if it shrank, the last resize cuts the
  // buffer to what was read.
  if (RegQueryValueExW(k, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return false;
  data.resize(size);
  if (RegQueryValueExW(k, name.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
    return false;
  data.resize(size);
  return true;
}

void TRegistry::Put(const UnicodeString& name, DWORD type, const void* data, DWORD size)
{
  HKEY k = currentKey_ ? currentKey_ : rootKey_;
  if (RegSetValueExW(k, name.c_str(), 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS)
    throw ERegistryException(Format(u"Failed to set data for '%s'", name));
}

bool TRegistry::ValueExists(const UnicodeString& name)
{
  DWORD type;
  std::vector<uint8_t> data;
  return Query(name, type, data);
}

bool TRegistry::DeleteValue(const UnicodeString& name)
{
  return RegDeleteValueW(currentKey_ ? currentKey_ : rootKey_, name.c_str()) == ERROR_SUCCESS;
}

TRegDataType TRegistry::GetDataType(const UnicodeString& name)
{
  DWORD type;
  std::vector<uint8_t> data;
  if (!Query(name, type, data))
    return rdUnknown;
  switch (type) {
  case REG_SZ:
    return rdString;
  case REG_EXPAND_SZ:
    return rdExpandString;
  case REG_DWORD:
    return rdInteger;
  case REG_BINARY:
    return rdBinary;
  // Other types, such as REG_MULTI_SZ, look the same as a missing value.
  default:
    return rdUnknown;
  }
}

int TRegistry::GetDataSize(const UnicodeString& name)
{
  DWORD type;
  std::vector<uint8_t> data;
  // An empty value gives 0, so -1 is kept for a value that cannot be read.
  return Query(name, type, data) ? static_cast<int>(data.size()) : -1;
}

UnicodeString TRegistry::ReadString(const UnicodeString& name)
{
  DWORD type;
  std::vector<uint8_t> data;
  if (!Query(name, type, data))
    return UnicodeString();
  if (type != REG_SZ && type != REG_EXPAND_SZ)
    InvalidType(name);
  // Stored text may or may not end in a null, so trailing ones are cut: the six bytes of "AB" and
  // its null make three units, then two.
  std::u16string s(data.size() / 2, u'\0');
  std::memcpy(s.data(), data.data(), s.size() * 2);
  while (!s.empty() && s.back() == u'\0')
    s.pop_back();
  return UnicodeString(s);
}

void TRegistry::WriteString(const UnicodeString& name, const UnicodeString& value)
{
  // The size is in bytes and counts the null: "AB" gives (2 + 1) * 2 = 6.
  Put(name, REG_SZ, value.c_str(), static_cast<DWORD>((value.Length() + 1) * 2));
}

void TRegistry::WriteExpandString(const UnicodeString& name, const UnicodeString& value)
{
  Put(name, REG_EXPAND_SZ, value.c_str(), static_cast<DWORD>((value.Length() + 1) * 2));
}

int TRegistry::ReadInteger(const UnicodeString& name)
{
  DWORD type;
  std::vector<uint8_t> data;
  if (!Query(name, type, data) || type != REG_DWORD || data.size() != 4)
    InvalidType(name);
  // The lowest byte comes first, so FE FF FF FF gives 0xFFFFFFFE, which is -2. The top byte is
  // cast before its shift to keep it out of the sign bit of an int.
  uint32_t v = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
  return static_cast<int32_t>(v);
}

void TRegistry::WriteInteger(const UnicodeString& name, int value)
{
  uint32_t v = static_cast<uint32_t>(value);
  uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 24)};
  Put(name, REG_DWORD, b, 4);
}

bool TRegistry::ReadBool(const UnicodeString& name) { return ReadInteger(name) != 0; }
void TRegistry::WriteBool(const UnicodeString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

double TRegistry::ReadFloat(const UnicodeString& name)
{
  DWORD type;
  std::vector<uint8_t> data;
  // A float is stored as the raw bytes of a double, as WriteFloat puts them, so any other size is
  // refused.
  if (!Query(name, type, data) || type != REG_BINARY || data.size() != sizeof(double))
    InvalidType(name);
  double v;
  std::memcpy(&v, data.data(), sizeof v);
  return v;
}

void TRegistry::WriteFloat(const UnicodeString& name, double value) { Put(name, REG_BINARY, &value, sizeof value); }

int TRegistry::ReadBinaryData(const UnicodeString& name, void* buffer, int bufSize)
{
  DWORD type;
  std::vector<uint8_t> data;
  if (!Query(name, type, data))
    InvalidType(name);
  // Tested before copying, so a buffer that is too small stays untouched. The type is not looked
  // at: the bytes of any value are given.
  if (static_cast<int>(data.size()) > bufSize)
    throw ERegistryException(Format(u"Invalid data type for '%s'", name));
  if (!data.empty())
    std::memcpy(buffer, data.data(), data.size());
  return static_cast<int>(data.size());
}

void TRegistry::WriteBinaryData(const UnicodeString& name, const void* buffer, int bufSize)
{
  Put(name, REG_BINARY, buffer, static_cast<DWORD>(bufSize));
}

}  // namespace vcl

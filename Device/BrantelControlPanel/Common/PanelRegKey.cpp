/*
 * Wraps one registry key together with its enumeration position and the buffer behind ReadString.
 * Create and Open both go through Close first, so no handle, position or text survives from the
 * previous key. The other operations test the handle before they touch the registry.
 */
#include "panelframe/PanelRegKey.h"

bool CPanelRegKey::Create(HKEY root, LPCTSTR subKey)
{
  Close();
  return RegCreateKeyExW(root, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) == ERROR_SUCCESS;
}

void CPanelRegKey::Open(HKEY root, LPCTSTR subKey)
{
  Close();
  if (RegOpenKeyExW(root, subKey, 0, KEY_READ, &key_) != ERROR_SUCCESS)
    key_ = nullptr;
}

void CPanelRegKey::Close()
{
  if (key_ != nullptr)
    RegCloseKey(key_);
  key_ = nullptr;
  // The next key's enumeration starts again at its first sub-key.
  nextSubkey_ = 0;
  value_.clear();
  value_.shrink_to_fit();
}

DWORD CPanelRegKey::ReadDword(LPCTSTR name, DWORD defaultValue)
{
  if (key_ == nullptr)
    return 0;
  DWORD value = defaultValue;
  DWORD size = sizeof value;
  DWORD read = 0;
  // A value longer than four bytes fails the query and a shorter one fails the size test; the
  // default stands in both cases.
  if (RegQueryValueExW(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size) == ERROR_SUCCESS &&
      size == sizeof read)
    value = read;
  return value;
}

LPCTSTR CPanelRegKey::ReadString(LPCTSTR name)
{
  value_.clear();
  if (key_ == nullptr)
    return nullptr;
  // The first query gets the size in bytes: 10 bytes, four characters and a NUL, make a buffer of
  // 10 / 2 + 1 = 6 characters.
  DWORD size = 0;
  if (RegQueryValueExW(key_, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0)
    return nullptr;
  // One character more than the value holds, so a value stored without its
  // NUL still ends.
  value_.assign(size / sizeof(TCHAR) + 1, u'\0');
  if (RegQueryValueExW(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value_.data()), &size) != ERROR_SUCCESS) {
    value_.clear();
    return nullptr;
  }
  return value_.data();
}

bool CPanelRegKey::ReadStringInto(LPCTSTR name, LPTSTR buffer, DWORD characters)
{
  if (key_ == nullptr || buffer == nullptr || characters == 0)
    return false;
  DWORD size = characters * sizeof(TCHAR);
  const bool read =
      RegQueryValueExW(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS;
  // The last character is always the end, whatever the value held.
  const DWORD end = read ? std::min<DWORD>(size / sizeof(TCHAR), characters - 1) : 0;
  // With room for 8 characters, a 16-byte value gives min(8, 7) = 7, so its eighth character is
  // cut. A failed read leaves an empty string.
  buffer[end] = u'\0';
  return read;
}

bool CPanelRegKey::WriteDword(LPCTSTR name, DWORD value)
{
  if (key_ == nullptr)
    return false;
  return RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
}

bool CPanelRegKey::DeleteValue(LPCTSTR name) { return key_ != nullptr && RegDeleteValueW(key_, name) == ERROR_SUCCESS; }

bool CPanelRegKey::NextSubkey(LPTSTR buffer, DWORD characters)
{
  if (key_ == nullptr)
    return false;
  DWORD length = characters;
  if (RegEnumKeyExW(key_, nextSubkey_, buffer, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  // The position moves on success only, so after a failure the next call asks for the same
  // sub-key.
  ++nextSubkey_;
  return true;
}

/*
 * Loads the executable's version resource once and keeps the lookup prefix of its first
 * translation, to which stringValue appends a name. The valid flag is set last, so an early return
 * leaves an object that answers with empty text.
 */
#include "FileVersionInfo.h"

#include <cstdio>

#include "win/module.h"
#include "win/verapi.h"

FileVersionInfo::FileVersionInfo()
{
  WCHAR path[261] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, 260);
  // A result of 260 means the path was cut short.
  if (n == 0 || n >= 260)
    return;
  m_ModulePath.assign(path, n);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0)
    return;
  m_Block.resize(size);
  if (!GetFileVersionInfoW(path, 0, size, m_Block.data()))
    return;
  void* translation = nullptr;
  UINT length = 0;
  // One translation is two 16-bit words: 0x0409 and 0x04b0 give "\StringFileInfo\040904b0".
  if (!VerQueryValueW(m_Block.data(), u"\\VarFileInfo\\Translation", &translation, &length) || length < 4)
    return;
  const auto* words = static_cast<const WORD*>(translation);
  char prefix[40];
  std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04x%04x", words[0], words[1]);
  for (const char* p = prefix; *p; ++p)
    m_StringPrefix.push_back(static_cast<char16_t>(*p));
  m_Valid = true;
}

std::u16string FileVersionInfo::stringValue(const std::u16string& name) const
{
  if (!m_Valid)
    return {};
  void* value = nullptr;
  UINT length = 0;
  const std::u16string query = m_StringPrefix + u"\\" + name;
  if (!VerQueryValueW(m_Block.data(), query.c_str(), &value, &length) || !value)
    return {};
  return std::u16string(static_cast<const char16_t*>(value));
}

/*
 * Finds the language library through a registry setting and makes it the module that resources
 * come from. ReadRegistryString asks for the value's size, then its bytes, and TextOfBytes turns
 * them into text. The loader adds the prefix to that text and reports any missing step as false.
 */
#include "panelframe/ResourcesUtils.h"

#include <vector>

#include "devui/FatalAssertion.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

constexpr const char* kAssertSource = "ResourcesUtils";
constexpr LPCTSTR kSettingsKey = u"Software\\ZRV";
constexpr LPCTSTR kLanguageValue = u"DefaultLanguageDLL";
constexpr LPCTSTR kLibraryPrefix = u"control_panel_";

// The value's UTF-16 text up to its first NUL: a value stored without its
// terminator still ends where its bytes end.
CString TextOfBytes(const std::vector<BYTE>& bytes)
{
  // Two bytes make a character, low byte first, and an odd last byte is dropped: 41 00 42 00 00 00
  // becomes "AB".
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  const size_t end = text.find(u'\0');
  if (end != std::u16string::npos)
    text.resize(end);
  return CString(text.c_str());
}

}  // namespace

std::optional<CString> ReadRegistryString(LPCTSTR subKey, LPCTSTR valueName)
{
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS)
    return std::nullopt;
  FATAL_ASSERT(hKey);
  std::optional<CString> result;
  DWORD requiredDataSize = 0;
  if (RegQueryValueExW(hKey, valueName, nullptr, nullptr, nullptr, &requiredDataSize) == ERROR_SUCCESS) {
    std::vector<BYTE> data(requiredDataSize);
    DWORD actualyWritedDataSize = requiredDataSize;
    if (RegQueryValueExW(hKey, valueName, nullptr, nullptr, data.data(), &actualyWritedDataSize) == ERROR_SUCCESS) {
      // The value must keep its size between the two queries. If it shrinks, this assertion fails;
      // if it grows, the second query fails and the result stays empty.
      FATAL_ASSERT(requiredDataSize == actualyWritedDataSize);
      result = TextOfBytes(data);
    }
  }
  HKEY key = hKey;
  FATAL_ASSERT(RegCloseKey(key) == ERROR_SUCCESS);
  return result;
}

namespace impl {

bool LoadResourceDllAndMakeItCurrent()
{
  const std::optional<CString> language = ReadRegistryString(kSettingsKey, kLanguageValue);
  if (!language)
    return false;
  const CString name = CString(kLibraryPrefix) + *language;
  HMODULE library = LoadLibraryW(name);
  if (library == nullptr)
    return false;
  // The library has to stay loaded from here on, because later resource look-ups go to it.
  AfxSetResourceHandle(library);
  return true;
}

}  // namespace impl

/*
 * Reads short registry texts for the extension and turns them into numbers. The state travels with
 * the text, so a caller can tell a stored "1" from the "1" given for an unreadable value.
 */
#include "RapiSettings.h"

#include <windows.h>

#include <cstdlib>

#include "win/codepage.h"
#include "win/registry.h"

namespace rapiext {

namespace {

constexpr DWORD kValueChars = 64;  // with the terminator

}  // namespace

Setting ReadSetting(const char16_t* name)
{
  Setting out;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return out;
  char16_t buffer[kValueChars] = {};
  DWORD type = 0;
  DWORD size = sizeof buffer;
  const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) {
    out.state = SettingState::Unreadable;
    out.text = u"1";
    return out;
  }
  out.state = SettingState::Read;
  const size_t chars = size / sizeof(char16_t);
  // The size counts bytes and may include a terminator: "1" arrives as 4 bytes, hence 2
  // characters, and the loop below trims the NUL. A text that fills the buffer without one loses
  // its last character.
  out.text.assign(buffer, chars < kValueChars ? chars : kValueChars - 1);
  while (!out.text.empty() && out.text.back() == u'\0')
    out.text.pop_back();
  const size_t nul = out.text.find(u'\0');
  if (nul != std::u16string::npos)
    out.text.resize(nul);
  return out;
}

int ParseDecimal(const std::u16string& text)
{
  std::string narrow;
  // A character outside ASCII becomes a question mark, at which strtol stops.
  for (char16_t c : text)
    narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return static_cast<int>(std::strtol(narrow.c_str(), nullptr, 10));
}

}  // namespace rapiext

/*
 * Keeps the PIN in the application's profile as a blob sealed by CryptProtectData. StorePin turns
 * the text into bytes and seals them, and Unseal reverses both steps. LoadStoredPin tries the
 * sealed form first, then a clear string, which it hands to StorePin.
 */
#include "PinStore.h"

#include <vector>

#include "panelframe/ResourcesUtils.h"
#include "win/dpapi.h"
#include "win/heap.h"

namespace {

constexpr LPCTSTR kSection = u"Dialog";
constexpr LPCTSTR kEntry = u"PIN";
constexpr LPCTSTR kDescription = u"Bluetooth PIN";
constexpr LPCTSTR kSettingsKey = u"Software\\ZRV";
constexpr LPCTSTR kDefaultPinValue = u"BluetoothDefaultPIN";

// Clears a secret so that it does not linger in freed memory.
void Wipe(void* data, size_t size)
{
  // Volatile keeps the compiler from dropping writes to memory that is not read again.
  volatile BYTE* p = static_cast<volatile BYTE*>(data);
  for (size_t i = 0; i < size; ++i)
    p[i] = 0;
}

std::optional<CString> Unseal(std::vector<BYTE>& sealed)
{
  DATA_BLOB in{static_cast<DWORD>(sealed.size()), sealed.data()};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::nullopt;
  // Two bytes make a character, low byte first, as StorePin writes them; an odd last byte is
  // ignored.
  std::u16string text(out.cbData / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(out.pbData[2 * i] | out.pbData[2 * i + 1] << 8);
  Wipe(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return CString(text.c_str());
}

}  // namespace

std::optional<CString> LoadStoredPin(CWinApp& app)
{
  std::vector<BYTE> sealed;
  if (app.GetProfileBinary(kSection, kEntry, sealed))
    return Unseal(sealed);
  // A PIN that an earlier version left in clear: sealed now.
  const CString marker = u"\x1f";
  // The marker as default tells a missing entry from one that holds an empty string.
  const CString clear = app.GetProfileString(kSection, kEntry, marker);
  if (clear == marker)
    return std::nullopt;
  StorePin(app, clear);
  return clear;
}

bool StorePin(CWinApp& app, const CString& pin)
{
  std::vector<BYTE> bytes;
  for (int i = 0; i < pin.GetLength(); ++i) {
    bytes.push_back(static_cast<BYTE>(pin[i] & 0xff));
    bytes.push_back(static_cast<BYTE>(pin[i] >> 8));
  }
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), bytes.data()};
  DATA_BLOB out{};
  const BOOL sealed = CryptProtectData(&in, kDescription, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
  // Wiped before the result is checked, so the failure path clears the bytes too.
  Wipe(bytes.data(), bytes.size());
  if (!sealed)
    return false;
  const BOOL written = app.WriteProfileBinary(kSection, kEntry, out.pbData, out.cbData);
  LocalFree(out.pbData);
  return written != FALSE;
}

CString DefaultPin() { return ReadRegistryString(kSettingsKey, kDefaultPinValue).value_or(CString()); }

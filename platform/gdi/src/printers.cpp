// The machine's printers, configured in its registry.
#include <cstring>

#include "win/codepage.h"
#include "win/error.h"
#include "win/registry.h"
#include "win/winspool.h"

namespace win::print {
namespace {

// Whether this key exists matters in itself: without it the machine has the built-in printer,
// while an existing key without subkeys means no printers at all.
constexpr const char16_t* kPrintersKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
constexpr const char16_t* kWindowsKey = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
constexpr const char16_t* kBuiltInName = u"Simulated Printer";

// Asks for the size first, then reads the value. A missing value or one of another type gives
// nullopt, which callers replace with a default.
std::optional<std::u16string> Text(HKEY key, const char16_t* name)
{
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
    return std::nullopt;
  // The registry counts bytes, a string counts 16-bit units.
  std::u16string text(size / 2, u'\0');
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
    return std::nullopt;
  // The stored size normally includes the terminator, which would otherwise stay in the text and
  // spoil comparisons.
  while (!text.empty() && text.back() == u'\0')
    text.pop_back();
  return text;
}

std::optional<DWORD> Number(HKEY key, const char16_t* name)
{
  // The size passed in limits the read to four bytes; a longer value makes the query fail.
  DWORD type = 0, value = 0, size = sizeof value;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return std::nullopt;
  return value;
}

bool SetText(HKEY key, const char16_t* name, const std::u16string& text)
{
  // The size is in bytes and includes the terminator: "abc" is stored as 8 bytes.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * 2)) == ERROR_SUCCESS;
}

bool SetNumber(HKEY key, const char16_t* name, DWORD value)
{
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
}

// On success the caller owns the opened key and must close it.
bool Configured(HKEY& printers)
{
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPrintersKey, 0, KEY_READ, &printers) == ERROR_SUCCESS;
}

bool SetDefault(const std::u16string& name)
{
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kWindowsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr))
    return false;
  // DefaultPrinter reads the name back as the part before the first comma.
  bool ok = SetText(key, u"Device", name + u",winspool,Ne00:");
  RegCloseKey(key);
  return ok;
}

bool Store(const Printer& printer)
{
  HKEY key = nullptr;
  std::u16string path = std::u16string(kPrintersKey) + u"\\" + printer.name;
  // Opens the key if it is already there, so storing a printer under an existing name overwrites
  // its settings. Missing parent keys are created as well, which is how the first Store brings the
  // printers key into being.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr))
    return false;
  bool ok = SetNumber(key, u"Resolution", static_cast<DWORD>(printer.dpi)) && SetText(key, u"Fault", printer.fault) &&
            SetNumber(key, u"FaultAfterPages", printer.faultAfterPages);
  RegCloseKey(key);
  return ok;
}

}  // namespace

std::vector<Printer> Printers()
{
  HKEY printers = nullptr;
  if (!Configured(printers))
    return {Printer{kBuiltInName, 600, {}, 0}};
  std::vector<Printer> result;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // Goes in as the buffer size and comes back as the name's length without terminator, so it
    // must be set anew for each call.
    DWORD count = 256;
    if (RegEnumKeyExW(printers, i, name, &count, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    Printer p;
    p.name.assign(name, count);
    HKEY key = nullptr;
    if (RegOpenKeyExW(printers, p.name.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      p.dpi = static_cast<int>(Number(key, u"Resolution").value_or(600));
      p.fault = Text(key, u"Fault").value_or(u"");
      p.faultAfterPages = Number(key, u"FaultAfterPages").value_or(0);
      RegCloseKey(key);
    }
    // Also catches values that do not fit an int sensibly: 0xFFFFFFFF arrives as -1 and becomes
    // 600.
    if (p.dpi < 72 || p.dpi > 2400)
      p.dpi = 600;
    result.push_back(p);
  }
  RegCloseKey(printers);
  return result;
}

std::optional<Printer> FindPrinter(std::u16string_view name)
{
  for (const Printer& p : Printers())
    if (win::EqualNoCase(p.name, name))
      return p;
  return std::nullopt;
}

// The user's choice counts only while it names a listed printer; otherwise the first in the list
// is the default. Only an empty list gives nullopt.
std::optional<Printer> DefaultPrinter()
{
  std::vector<Printer> all = Printers();
  if (all.empty())
    return std::nullopt;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kWindowsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    std::u16string device = Text(key, u"Device").value_or(u"");
    RegCloseKey(key);
    // "Office,winspool,Ne00:" gives "Office"; without a comma find returns npos and the whole text
    // is the name.
    std::u16string name = device.substr(0, device.find(u','));
    for (const Printer& p : all)
      if (win::EqualNoCase(p.name, name))
        return p;
  }
  return all.front();
}

bool AddPrinter(const Printer& printer, bool makeDefault)
{
  HKEY printers = nullptr;
  // Opened only to learn whether the key exists. This has to be asked before the new printer is
  // stored, because that creates the key and the built-in printer would then drop out of the list.
  if (Configured(printers)) {
    RegCloseKey(printers);
  } else {
    // The first printer configured: the built-in one stays, the default.
    if (!Store(Printer{kBuiltInName, 600, {}, 0}) || !SetDefault(kBuiltInName))
      return false;
  }
  // The default is set only once the printer is stored. If setting it fails, the result is false
  // but the printer remains.
  return Store(printer) && (!makeDefault || SetDefault(printer.name));
}

bool RemovePrinter(std::u16string_view name)
{
  HKEY printers = nullptr;
  if (!Configured(printers)) {
    // The built-in printer goes: the machine has an empty list from now on.
    HKEY created = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPrintersKey, 0, nullptr, 0, KEY_WRITE, nullptr, &created, nullptr))
      return false;
    RegCloseKey(created);
    return win::EqualNoCase(name, kBuiltInName);
  }
  // The view need not end in a null, hence the copy. The user's Device value is left alone; if it
  // named this printer, DefaultPrinter falls back to the first one left.
  LONG r = RegDeleteTreeW(printers, std::u16string(name).c_str());
  RegCloseKey(printers);
  return r == ERROR_SUCCESS;
}

}  // namespace win::print

extern "C" BOOL WINAPI GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer)
{
  if (!pcchBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto printer = win::print::DefaultPrinter();
  if (!printer) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // Counted in characters with the terminator: "Simulated Printer" needs 18.
  DWORD needed = static_cast<DWORD>(printer->name.size() + 1);
  // A null buffer is the way to ask for the size: the call fails, but the count tells the caller
  // how much to allocate.
  if (!pszBuffer || *pcchBuffer < needed) {
    *pcchBuffer = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(pszBuffer, printer->name.c_str(), needed * sizeof(char16_t));
  *pcchBuffer = needed;
  return TRUE;
}

/*
 * Stores settings as text values of one registry key below HKEY_LOCAL_MACHINE and reads them back
 * as text, numbers, booleans or variants. The typed queries parse what QueryString returns and
 * give nullopt when the value is missing. The typed setters first compare with the stored value;
 * only a change goes through WriteChanged, which writes, flushes and then notifies the observers.
 * SetVariant follows the same order with a pair of values, while SetIdentValue writes to a fixed
 * key and notifies nobody.
 */
#include "devui/AppConfig.h"

#include <algorithm>
#include <sstream>

#include "devui/ConfigError.h"
#include "devui/FatalAssertion.h"
#include "devui/UnicodeUtils.h"

namespace {

constexpr const char* kAssertSource = "AppConfig";

// Reads the leading value and ignores what follows, so "12 mm" gives 12. Text that does not start
// with a value of type T gives 0 or false.
template <typename T>
T ParseAs(const CString& text)
{
  std::istringstream in(WideToUtf8String(text.GetString()));
  T value{};
  in >> value;
  return value;
}

CString ToText(int64_t value) { return CString(std::to_string(value).c_str()); }

// Opens an existing key below HKEY_LOCAL_MACHINE; never creates one.
class OpenedKey {
public:
  explicit OpenedKey(const CString& key)
  {
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &key_) != ERROR_SUCCESS)
      key_ = nullptr;
  }
  ~OpenedKey()
  {
    if (key_ != nullptr)
      FATAL_ASSERT_TEXT(RegCloseKey(key_) == ERROR_SUCCESS, "RegCloseKey(key) == ERROR_SUCCESS");
  }
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;
  HKEY get() const { return key_; }

private:
  HKEY key_ = nullptr;
};

}  // namespace

// The type sets the limits: "4294967295" gives 2147483647 when signed, because the stream clamps
// to the int32_t maximum, and 4294967295 when unsigned.
int64_t ParseStreamInteger(const CString& text, bool isSigned)
{
  return isSigned ? static_cast<int64_t>(ParseAs<int32_t>(text)) : static_cast<int64_t>(ParseAs<uint32_t>(text));
}

CAppConfig::CAppConfig(const CString& applicationSpecicKey, int flushMode)
    : applicationSpecicKey_(applicationSpecicKey), flushMode_(flushMode)
{}

bool CAppConfig::SetRegKeyValue(const CString& key, const CString& valueName, const CString& text)
{
  OpenedKey opened(key);
  if (opened.get() == nullptr)
    return false;
  // The size is in bytes and counts the terminating null: "12" takes (2 + 1) * 2 = 6 bytes.
  const DWORD bytes = static_cast<DWORD>((text.GetLength() + 1) * sizeof(WCHAR));
  return RegSetValueExW(opened.get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()), bytes) ==
         ERROR_SUCCESS;
}

std::optional<CString> CAppConfig::ReadRegistryValue(const CString& key, const CString& valueName)
{
  OpenedKey opened(key);
  if (opened.get() == nullptr)
    return std::nullopt;
  // Another process may rewrite the value between the size query and the
  // read: ask again until both agree instead of giving up.
  for (;;) {
    DWORD type = 0;
    DWORD required = 0;
    if (RegQueryValueExW(opened.get(), valueName, nullptr, &type, nullptr, &required) != ERROR_SUCCESS)
      return std::nullopt;
    std::vector<BYTE> data(required + sizeof(WCHAR));
    DWORD written = required;
    const LSTATUS status = RegQueryValueExW(opened.get(), valueName, nullptr, &type, data.data(), &written);
    // The value grew after the size query.
    if (status == ERROR_MORE_DATA)
      continue;
    if (status != ERROR_SUCCESS)
      return std::nullopt;
    if (written != required)
      continue;
    const auto* chars = reinterpret_cast<const WCHAR*>(data.data());
    const size_t maxChars = written / sizeof(WCHAR);
    size_t length = 0;
    // Stops at the first null or at the end of the data, so a value stored without a terminator is
    // read whole. The 6 bytes of "12" give maxChars 3 and length 2.
    while (length < maxChars && chars[length] != 0)
      ++length;
    return CString(chars, static_cast<int>(length));
  }
}

std::optional<CString> CAppConfig::QueryString(const CString& name) const
{
  return ReadRegistryValue(applicationSpecicKey_, name);
}

std::optional<bool> CAppConfig::QueryBool(const CString& name) const
{
  auto text = QueryString(name);
  if (!text)
    return std::nullopt;
  return ParseAs<bool>(*text);
}

std::optional<uint32_t> CAppConfig::QueryUInt(const CString& name) const
{
  auto text = QueryString(name);
  if (!text)
    return std::nullopt;
  return ParseAs<uint32_t>(*text);
}

std::optional<int32_t> CAppConfig::QueryInt(const CString& name) const
{
  auto text = QueryString(name);
  if (!text)
    return std::nullopt;
  return ParseAs<int32_t>(*text);
}

std::optional<int32_t> CAppConfig::QueryDword(const CString& name) const { return QueryInt(name); }

CString CAppConfig::GetString(const CString& name, const CString& defaultValue) const
{
  auto text = QueryString(name);
  return text ? *text : defaultValue;
}

CString CAppConfig::GetRequiredString(const CString& name) const
{
  auto text = QueryString(name);
  if (!text)
    throw ConfigError("Can't retrieve property");
  return *text;
}

void CAppConfig::SetBool(const CString& name, bool value)
{
  // A missing value counts as a change, so even false is written the first time; an equal one
  // causes no write, flush or notification.
  auto stored = QueryBool(name);
  if (stored && *stored == value)
    return;
  WriteChanged(name, value ? CString(u"1") : CString(u"0"));
}

void CAppConfig::SetInt(const CString& name, uint32_t value)
{
  auto stored = QueryUInt(name);
  if (stored && *stored == value)
    return;
  WriteChanged(name, ToText(value));
}

void CAppConfig::SetSignedInt(const CString& name, int32_t value)
{
  auto stored = QueryInt(name);
  if (stored && *stored == value)
    return;
  WriteChanged(name, ToText(value));
}

void CAppConfig::SetDword(const CString& name, int32_t value) { SetSignedInt(name, value); }

void CAppConfig::SetString(const CString& name, const CString& value)
{
  auto stored = QueryString(name);
  if (stored && stored->Compare(value) == 0)
    return;
  WriteChanged(name, value);
}

// The application's key must already exist, as a failed write is fatal. Observers are told last,
// so one that reads the setting back gets the new value.
void CAppConfig::WriteChanged(const CString& name, const CString& text)
{
  FATAL_ASSERT_TEXT(SetRegKeyValue(applicationSpecicKey_, name, text),
                    "SetRegKeyValue(applicationSpecicKey, key, strVal)");
  Flush();
  NotifyObservers(name);
}

// The type is stored under the name plus "T" and the value under the name plus "V": a VT_I4 of 5
// named "Zoom" is "ZoomT" = "3" and "ZoomV" = "5". The caller must free a returned BSTR, for
// instance with VariantClear.
std::optional<VARIANT> CAppConfig::QueryVariant(const CString& name) const
{
  auto type = QueryUInt(name + u"T");
  if (!type)
    return std::nullopt;
  VARIANT result;
  VariantInit(&result);
  result.vt = static_cast<VARTYPE>(*type);
  if (result.vt == VT_I4) {
    result.lVal = QueryInt(name + u"V").value_or(0);
  } else if (result.vt == VT_BSTR) {
    result.bstrVal = SysAllocString(GetString(name + u"V", CString()));
  }
  return result;
}

void CAppConfig::SetVariant(const CString& name, const VARIANT& value)
{
  const CString typeName = name + u"T";
  const CString valueName = name + u"V";
  auto storedType = QueryUInt(typeName);
  // A text is always written again: comparing it would need the stored one.
  if (storedType && *storedType == value.vt && value.vt != VT_BSTR) {
    auto storedValue = QueryInt(valueName);
    // Types other than VT_I4 are settled by the type alone, since no value is stored for them.
    if (value.vt != VT_I4 || (storedValue && *storedValue == value.lVal))
      return;
  }
  FATAL_ASSERT_TEXT(SetRegKeyValue(applicationSpecicKey_, typeName, ToText(value.vt)),
                    "SetRegKeyValue(applicationSpecicKey, tempKey, strType)");
  if (value.vt == VT_BSTR || value.vt == VT_I4) {
    const CString text = value.vt == VT_I4 ? ToText(value.lVal) : CString(value.bstrVal ? value.bstrVal : u"");
    FATAL_ASSERT_TEXT(SetRegKeyValue(applicationSpecicKey_, valueName, text),
                      "SetRegKeyValue(applicationSpecicKey, tempKey, strVal)");
  }
  Flush();
  // One notification under the plain name covers both values.
  NotifyObservers(name);
}

void CAppConfig::SetIdentValue(const CString& name, const CString& text)
{
  auto stored = ReadRegistryValue(u"Ident", name);
  if (!stored || stored->Compare(text) != 0)
    FATAL_ASSERT_TEXT(SetRegKeyValue(u"Ident", name, text), "SetRegKeyValue(TEXT(\"Ident\"), key, strVal)");
  // Flushes whatever the flush mode, even when the text was already stored.
  FlushRegistry();
}

void CAppConfig::AddObserver(CAppConfigObserver* observer)
{
  FATAL_ASSERT(observer);
  observers_.push_back(observer);
}

void CAppConfig::RemoveObserver(CAppConfigObserver* observer)
{
  FATAL_ASSERT(observer);
  // Only one registration goes; an observer added twice stays registered once.
  auto it = std::find(observers_.begin(), observers_.end(), observer);
  if (it != observers_.end())
    observers_.erase(it);
}

void FlushRegistry() { RegFlushKey(HKEY_LOCAL_MACHINE); }

void CAppConfig::Flush() const
{
  if (flushMode_ == 1)
    FlushRegistry();
}

void CAppConfig::NotifyObservers(const CString& name)
{
  // Works on a copy, so that an observer may add or remove observers from its callback; the change
  // takes effect in the next round.
  const auto observers = observers_;
  for (auto* it : observers) {
    FATAL_ASSERT_TEXT(it, "*it");
    it->OnAppConfigChanged(*this, name);
  }
}

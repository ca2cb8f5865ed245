/*
 * Keeps the keyboard language and the template delimiter index in keyboardStore_, reading a
 * missing value as 0, and gives access to one settings object through a global pointer.
 * SetKeyboardSettings must run before GetKeyboardSettings, which asserts on null.
 */
#include "devui/KeyboardSettings.h"

#include <iterator>

#include "devui/AppConfig.h"
#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "KeyboardSettings";

const char16_t* const kDelimiters[] = {u"_", u"-", u""};

CKeyboardSettings* keyboardSettings = nullptr;
}  // namespace

uint32_t CKeyboardSettings::GetKeybLang() const { return keyboardStore_.QueryUInt(u"KeybLang").value_or(0); }
void CKeyboardSettings::SetKeybLang(uint32_t lang) { keyboardStore_.SetInt(u"KeybLang", lang); }

uint32_t CKeyboardSettings::GetTemplateDelimeterNum() const
{
  return keyboardStore_.QueryUInt(u"TemplateDelimeterNum").value_or(0);
}
void CKeyboardSettings::SetTemplateDelimeterNum(uint32_t index)
{
  keyboardStore_.SetInt(u"TemplateDelimeterNum", index);
}

std::vector<CString> CKeyboardSettings::GetTemplateDelimiters()
{
  return std::vector<CString>(std::begin(kDelimiters), std::end(kDelimiters));
}

CString CKeyboardSettings::GetTemplateDelimeter() const
{
  const uint32_t index = GetTemplateDelimeterNum();
  // An index outside the three entries falls back to the first, so a stored 3 gives the
  // underscore.
  return kDelimiters[index < std::size(kDelimiters) ? index : 0];
}

CKeyboardSettings& GetKeyboardSettings()
{
  FATAL_ASSERT_TEXT(keyboardSettings != nullptr, "keyboardSettings");
  return *keyboardSettings;
}

// Keeps only the pointer, so the object must outlive its use.
void SetKeyboardSettings(CKeyboardSettings* settings) { keyboardSettings = settings; }

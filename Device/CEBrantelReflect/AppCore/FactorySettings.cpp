#include "appcore/FactorySettings.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <windows.h>

#include "appcore/LanguageSelect.h"
#include "devui/AppConfig.h"
#include "devui/Logging.h"
#include "devui/UnicodeUtils.h"

namespace {

// The language the instrument is delivered with, when its library is there.
constexpr char kFactoryLanguageLibrary[] = "uistrings_ru.dll";

}  // namespace

CFactorySettings::CFactorySettings(CString appPath, std::vector<std::string> libraries)
    : appPath_(std::move(appPath)), libraries_(std::move(libraries))
{
  std::sort(libraries_.begin(), libraries_.end());
}

CString CFactorySettings::LanguageLibrary() const
{
  if (std::find(libraries_.begin(), libraries_.end(), kFactoryLanguageLibrary) != libraries_.end())
    return CString(Utf8ToWideString(kFactoryLanguageLibrary).c_str());
  return libraries_.empty() ? CString() : CString(Utf8ToWideString(libraries_.front()).c_str());
}

bool CFactorySettings::FillMissing(CAppConfig& store) const
{
  const CString library = LanguageLibrary();
  // Without a language library there is nothing to start with: the start-up
  // stops as it does for an empty name.
  if (library.IsEmpty())
    return false;
  struct Setting {
    const char16_t* name;
    CString value;
    bool required;  // the program cannot start without it
  };
  const Setting settings[] = {
      {u"DefaultLanguageDLL", library, true},
      {u"ReportLang", ReportLanguageOfLibrary(library), false},
      {u"FontsFolderPath", appPath_ + u"share\\fonts\\", true},
      {u"DefaultReportFont", u"DejaVuSans.ttf", true},
      {u"ID_DLL", u"link_local.dll", true},
  };
  auto missing = [&store](const Setting& s) {
    const auto value = store.QueryString(s.name);
    return !value || value->IsEmpty();
  };
  if (std::none_of(std::begin(settings), std::end(settings),
                   [&](const Setting& s) { return s.required && missing(s); }))
    return false;
  // The keys the start-up writes into: the settings and the device name.
  for (const CString& name : {store.GetApplicationKey(), CString(u"Ident")}) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
  }
  for (const Setting& s : settings)
    if (missing(s)) {
      store.SetString(s.name, s.value);
      LogMessage("Missing setting given its factory value:", WideToUtf8String(std::u16string(s.name)).c_str());
    }
  return true;
}

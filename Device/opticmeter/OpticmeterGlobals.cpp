/*
 * Finds the program folder, holds the shared length unit, which it does not own, and reads
 * start-up values from the settings. SetLenUnit and SetOpticmeterSettings must have run before the
 * functions that depend on them, or those end in a fatal assertion.
 */
#include <windows.h>

#include <memory>

#include "OpticmeterApp.h"
#include "OpticmeterContext.h"
#include "devui/AppConfig.h"
#include "devui/FatalAssertion.h"
#include "sor/TLenUnit.h"

namespace {

constexpr const char* kAssertSource = "opticmeter.cpp";
constexpr int kMaxModuleName = 1000;

TLenUnit* lenUnitObject = nullptr;

}  // namespace

CString GetAppPath()
{
  // The extra zeroed element keeps the name terminated even when the path fills all 1000
  // characters.
  char16_t name[kMaxModuleName + 1] = {};
  GetModuleFileNameW(nullptr, reinterpret_cast<LPWSTR>(name), kMaxModuleName);
  const CString path(name);
  // A backslash is looked for only when there is no '/'. "/app/opticmeter.exe" gives "/app/"; a
  // name without a separator is returned whole.
  int cut = path.ReverseFind(u'/');
  if (cut < 0)
    cut = path.ReverseFind(u'\\');
  return cut < 0 ? path : path.Left(cut + 1);
}

TLenUnit& GetLenUnit()
{
  FATAL_ASSERT_TEXT(lenUnitObject, "LenUnit");
  return *lenUnitObject;
}

void SetLenUnit(TLenUnit* lenUnit) { lenUnitObject = lenUnit; }

int GetUIDistanceUnit()
{
  const int rawUnit = static_cast<int>(GetOpticmeterSettings().QueryDword(u"UIDistanceUnit").value_or(0));
  FATAL_ASSERT_TEXT(rawUnit >= TLenUnit::Kilometre && rawUnit <= TLenUnit::Mile, "rawUnit >= duKM && rawUnit <= duMI");
  return rawUnit;
}

CString GetIdDll() { return GetOpticmeterSettings().GetString(u"ID_DLL", u""); }

CString GetDefaultLanguageDll() { return GetOpticmeterSettings().GetString(u"DefaultLanguageDLL", u""); }

/*
 * Fills the About box with the program's identity and version, the board, the touch screen and the
 * build details of the system image. The build details come from string values in the registry,
 * and the platform type among them is turned into a board description. OnInitDialog collects these
 * parts and MakeAboutText, which depends on its arguments and the version constant, joins them
 * into one text.
 */
#include "appcore/AboutDialog.h"

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/ReflectApplication.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/MfcUtils.h"

namespace {
constexpr const char* kAssertSource = "AboutDialog";

// A missing key, a missing value, a type other than REG_SZ or a text too long for the buffer all
// give an empty string, so the box then shows the caption with nothing after it.
CString ReadBuildValue(const char16_t* name)
{
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Quendor", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return CString();
  char16_t value[512] = {};
  // Holds back one character of the zeroed buffer, so the text is terminated even if the stored
  // string is not: at most 1022 of 1024 bytes are filled.
  DWORD size = sizeof(value) - sizeof(char16_t);
  DWORD type = 0;
  const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_SZ ? CString(value) : CString();
}
}  // namespace

// The names must match exactly. An unknown or empty type falls through to v0 and 200.
CString BoardDescription(const CString& platformType)
{
  if (platformType == u"Brantel41_V2")
    return u"BasePCBA = v2\nBoot CPU = 266";
  if (platformType == u"Brantel41")
    return u"BasePCBA = v1\nBoot CPU = 266";
  if (platformType == u"Brantel")
    return u"BasePCBA = v1\nBoot CPU = 200";
  if (platformType == u"Brantel35_V2")
    return u"BasePCBA = v2\nBoot CPU = 200";
  return u"BasePCBA = v0\nBoot CPU = 200";
}

CString MakeAboutText(const CString& identity, const CString& versionCaption, const CString& platformType,
                      bool touchScreen, const CString& bspRevision, const CString& osRevision, const CString& buildDate)
{
  CString text = identity + u"\n";
  text += versionCaption + u" " + CReflectApplication::kVersionText + u"\n";
  text += BoardDescription(platformType) + u"\n";
  text += touchScreen ? u"TouchScreen = Yes\n" : u"TouchScreen = No\n";
  text += CString(u"BSP revision = ") + bspRevision + u"\n";
  text += CString(u"OS revision = ") + osRevision + u"\n";
  text += CString(u"Build date=") + buildDate;
  return text;
}

CAboutDialog::CAboutDialog(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CAboutDialog::OnInitDialog()
{
  CDialog::OnInitDialog();
  CreateCommonFont(font, 14, 400);
  FATAL_ASSERT(font.GetSafeHandle());
  ApplyFontToChildren(this, &font);
  CString version;
  version.LoadString(IDS_SOFTWARE_VERSION);
  text = MakeAboutText(GetReflectApp().GetIdentityText(), version, ReadBuildValue(u"Platform Type"),
                       GetAppConfiguration().IsTouchPresent(), ReadBuildValue(u"BSP revision"),
                       ReadBuildValue(u"OS revision"), ReadBuildValue(u"Build date"));
  SetDlgItemText(IDC_ABOUT_TEXT, text);
  return TRUE;
}

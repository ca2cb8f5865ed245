/*
 * Puts together the bug-report address from the Windows version, the product type and the
 * user-interface language, and hands it to the shell. The version is read afresh on each call; it
 * fills the system tag and also decides whether the machine's list of preferred languages is
 * consulted.
 */
#include "BugReportPage.h"

#include <vector>

#include "VersionCheck.h"
#include "standin/text.h"
#include "win/process.h"
#include "win/sysinfo.h"
#include "win/uilanguage.h"
#include "win/user.h"

namespace KivraConfig {
namespace {

constexpr LANGID kRussian = 0x0419;

OSVERSIONINFOEXW systemVersion()
{
  OSVERSIONINFOEXW v{};
  // GetVersionExW takes the extended structure, with wProductType, only when its size is set
  // beforehand.
  v.dwOSVersionInfoSize = sizeof v;
  GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v));
  return v;
}

}  // namespace

bool russianUserInterface()
{
  if (GetSystemDefaultUILanguage() == kRussian)
    return true;
  // GetSystemPreferredUILanguages came with version 6.
  if (systemVersion().dwMajorVersion <= 5)
    return false;
  ULONG count = 0;
  ULONG size = 0;
  const DWORD flags = MUI_LANGUAGE_ID | MUI_MACHINE_LANGUAGE_SETTINGS;
  // The first call has no buffer and only asks for the length in characters.
  if (!GetSystemPreferredUILanguages(flags, &count, nullptr, &size) || size == 0)
    return false;
  std::vector<WCHAR> list(size);
  if (!GetSystemPreferredUILanguages(flags, &count, list.data(), &size))
    return false;
  // The list is a run of null-terminated strings closed by an empty one: in "0409", "0419" the
  // second id starts at 4 + 1 = 5, and the null at 10 ends the loop.
  for (size_t i = 0; i < list.size() && list[i] != u'\0';) {
    const std::u16string id(list.data() + i);
    if (id == u"0419")
      return true;
    i += id.size() + 1;
  }
  return false;
}

std::string bugReportPage(const std::string& base, const std::string& version)
{
  const OSVERSIONINFOEXW v = systemVersion();
  // This program is a 64-bit one: the system is.
  const auto tag = operatingSystemTag(v.dwMajorVersion, v.dwMinorVersion, v.wProductType == VER_NT_WORKSTATION, true);
  return bugReportAddress(base, russianUserInterface(), version, tag);
}

void openBugReportPage(const std::string& base, const std::string& version)
{
  ShellExecuteW(nullptr, u"open", win::Utf8ToUtf16(bugReportPage(base, version)).c_str(), nullptr, nullptr,
                SW_SHOWNORMAL);
}

}  // namespace KivraConfig

/*
 * Saves an ini file by replacement and converts text between UTF-16 and narrow strings. The save
 * writes a neighbouring temporary file and then renames it over the target, using the path
 * conversion for the wide Windows calls. Both conversions try code page 1251 before the system's
 * ANSI page and return an empty string if neither works.
 */
#include "OpmIniFile.h"

#include <win/fileapi.h>
#include <windows.h>

#include <vector>

#include "utility/TIni.h"

namespace {

std::u16string WidePath(const std::string& path)
{
  // The strict flag makes a page fail on bytes it cannot map, so the next one is tried. The length
  // includes the terminating null.
  for (UINT page : {1251u, static_cast<UINT>(CP_ACP)}) {
    const int length = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    if (length <= 0)
      continue;
    std::vector<char16_t> wide(static_cast<size_t>(length));
    MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, path.c_str(), -1, reinterpret_cast<LPWSTR>(wide.data()), length);
    return std::u16string(wide.data());
  }
  return {};
}

}  // namespace

// Returns 0 on success and 1 on failure. "opm.ini" is written as "opm.ini.new" first, so a failed
// write leaves the old file whole. The ini object gets its own file name back in either case.
int SaveIniReplacing(TIni& ini, const std::string& path)
{
  const TString previous = ini.GetFileName();
  const std::string temporary = path + ".new";
  ini.SetFileName(temporary.c_str());
  const int saved = ini.Save();
  ini.SetFileName(previous.c_str());
  const std::u16string from = WidePath(temporary);
  const std::u16string to = WidePath(path);
  if (saved != 0 || from.empty() || to.empty()) {
    if (!from.empty())
      DeleteFileW(reinterpret_cast<LPCWSTR>(from.c_str()));
    return 1;
  }
  if (!MoveFileExW(reinterpret_cast<LPCWSTR>(from.c_str()), reinterpret_cast<LPCWSTR>(to.c_str()),
                   MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(reinterpret_cast<LPCWSTR>(from.c_str()));
    return 1;
  }
  return 0;
}

std::string NarrowText(const CString& text)
{
  for (UINT page : {1251u, static_cast<UINT>(CP_ACP)}) {
    BOOL lost = FALSE;
    const int length =
        WideCharToMultiByte(page, 0, text.GetString(), -1, nullptr, 0, nullptr, page == CP_ACP ? nullptr : &lost);
    if (length <= 0 || lost)
      continue;
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(page, 0, text.GetString(), -1, narrow.data(), length, nullptr, nullptr);
    // Drops the terminating null that the length counts: "12" reports 3 and is cut to 2.
    narrow.resize(static_cast<size_t>(length - 1));
    return narrow;
  }
  return {};
}

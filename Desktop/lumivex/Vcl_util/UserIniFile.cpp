/*
 * Loads and saves ini files, telling a missing file from an unreadable one. A save points the ini
 * object at a temporary file, writes it, restores the object's name and moves the result over the
 * target.
 */
#include "UserIniFile.h"

#include <windows.h>

#include "utility/TIni.h"
#include "vcl/AnsiString.h"

using vcl::AnsiString;
using vcl::UnicodeString;

TUserIniState LoadUserIni(TIni& ini, const UnicodeString& path)
{
  ini.SetFileName(AnsiString(path).c_str());
  if (ini.Load() == 0)
    return TUserIniState::Loaded;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES ? TUserIniState::Missing : TUserIniState::Unreadable;
}

int SaveUserIni(TIni& ini, const UnicodeString& path)
{
  const UnicodeString temporary = path + u".tmp";
  // The result of Save is only tested for failure, so this trial open finds out whether access is
  // denied.
  HANDLE probe =
      CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_ACCESS_DENIED ? 4 : 1;
  CloseHandle(probe);
  const TString target = ini.GetFileName();
  ini.SetFileName(AnsiString(temporary).c_str());
  const int saved = ini.Save();
  ini.SetFileName(target.c_str());
  if (saved != 0) {
    DeleteFileW(temporary.c_str());
    return 1;
  }
  if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    // Read before DeleteFileW, which may overwrite it.
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    return error == ERROR_ACCESS_DENIED ? 4 : 1;
  }
  return 0;
}

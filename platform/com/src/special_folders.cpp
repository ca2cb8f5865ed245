// SHGetSpecialFolderPath: the shell's folders below the machine's root.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "standin/path.h"
#include "standin/text.h"
#include "win/codepage.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/shfolder.h"

namespace {

// Maps a folder id to a path in one of two layouts, chosen by the current machine kind, and makes
// the folder on request. The table holds both layouts for each id. The wide entry point looks the
// id up, builds the path, checks its length, then tests whether the folder exists and creates it
// if asked. The ANSI entry point runs the wide one into a local buffer and converts the result.
// Failure gives FALSE with the last error set and an empty string in a non-null output buffer.
struct Folder {
  int csidl;
  const char16_t* desktop;     // below C:\Users\<user>
  const char16_t* instrument;  // below the root
};

const Folder kFolders[] = {
    {CSIDL_DESKTOP, u"Desktop", u"\\Windows\\Desktop"},
    {CSIDL_DESKTOPDIRECTORY, u"Desktop", u"\\Windows\\Desktop"},
    {CSIDL_PROGRAMS, u"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs", u"\\Windows\\Programs"},
    {CSIDL_APPDATA, u"AppData\\Roaming", u"\\Application Data"},
    {CSIDL_PERSONAL, u"Documents", u"\\My Documents"},
};

std::u16string UserName()
{
  // An unset USER and an empty one both fall back to "user", so the path has no empty component.
  const char* user = std::getenv("USER");
  return win::Utf8ToUtf16(user && *user ? user : "user");
}

// Makes every missing folder of a path (the machine's drive folder too);
// false with the last error when one cannot be made.
bool MakeFolders(const std::u16string& path)
{
  std::error_code ec;
  std::filesystem::create_directories(win::ToHostPath(path), ec);
  if (ec) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

BOOL WINAPI SHGetSpecialFolderPathW(HWND, LPWSTR pszPath, int csidl, BOOL fCreate)
{
  if (!pszPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pszPath[0] = 0;
  // Creation can be asked for by the argument or by a flag bit in csidl; the flag bits are masked
  // off before the table is searched.
  bool create = fCreate || (csidl & CSIDL_FLAG_CREATE);
  const Folder* folder = nullptr;
  for (const Folder& f : kFolders)
    if (f.csidl == (csidl & ~CSIDL_FLAG_MASK))
      folder = &f;
  if (!folder) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string path = win::CurrentMachineKind() == win::MachineKind::Instrument
                            ? std::u16string(folder->instrument)
                            : u"C:\\Users\\" + UserName() + u"\\" + folder->desktop;
  // Equality is refused too, because the terminator needs a place: with MAX_PATH at 260, the
  // longest path that fits has 259 units.
  if (path.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (!create) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
    if (!MakeFolders(path))
      return FALSE;
  }
  std::memcpy(pszPath, path.c_str(), (path.size() + 1) * sizeof(char16_t));
  return TRUE;
}

BOOL WINAPI SHGetSpecialFolderPathA(HWND hwnd, LPSTR pszPath, int csidl, BOOL fCreate)
{
  if (!pszPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR wide[MAX_PATH];
  if (!SHGetSpecialFolderPathW(hwnd, wide, csidl, fCreate)) {
    pszPath[0] = 0;
    return FALSE;
  }
  std::string ansi = win::WideToMultiByte(CP_ACP, wide);
  std::memcpy(pszPath, ansi.c_str(), std::min<size_t>(ansi.size() + 1, MAX_PATH));
  // The converted text can take more bytes than the wide one had units, so the copy stops at
  // MAX_PATH bytes and may end without its terminator.
  pszPath[MAX_PATH - 1] = 0;
  return TRUE;
}

}  // extern "C"

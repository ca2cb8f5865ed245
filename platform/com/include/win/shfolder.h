// The shell's special folders, below the machine's root (standin/path.h):
//
// | CSIDL | desktop machine | instrument |
// |---|---|---|
// | CSIDL_DESKTOP, CSIDL_DESKTOPDIRECTORY | C:\Users\<user>\Desktop | \Windows\Desktop |
// | CSIDL_PROGRAMS | C:\Users\<user>\AppData\Roaming\Microsoft\Windows\Start Menu\Programs | \Windows\Programs |
// | CSIDL_APPDATA | C:\Users\<user>\AppData\Roaming | \Application Data |
// | CSIDL_PERSONAL | C:\Users\<user>\Documents | \My Documents |
//
// <user> is the environment's USER ("user" when unset). The path has no
// separator at the end. A folder that does not exist is made when `fCreate`
// (or CSIDL_FLAG_CREATE) asks for it, else the call fails with
// ERROR_FILE_NOT_FOUND; another CSIDL fails with ERROR_INVALID_PARAMETER.
#pragma once

#include "win/objbase.h"

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_APPDATA 0x001a
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

extern "C" {
// pszPath holds MAX_PATH characters.
BOOL WINAPI SHGetSpecialFolderPathW(HWND hwnd, LPWSTR pszPath, int csidl, BOOL fCreate);
BOOL WINAPI SHGetSpecialFolderPathA(HWND hwnd, LPSTR pszPath, int csidl, BOOL fCreate);
}

#define SHGetSpecialFolderPath SHGetSpecialFolderPathW

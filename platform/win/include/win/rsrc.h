// Resources of modules: types, names and languages as Win32 has them.
//
// A module (HMODULE = its dlopen handle; NULL is the main program) carries
// the resources that tools/rcc compiled from its .rc script, as one
// directory block exported under WIN_RESOURCE_SYMBOL (and kept in the ELF
// section WIN_RESOURCE_SECTION, so that a file's resources can be read
// without loading it). A module without that block has no resources
// (ERROR_RESOURCE_DATA_NOT_FOUND).
//
// Data forms: strings in bundles of 16 counted UTF-16 strings (bundle
// id / 16 + 1); dialogs as DLGTEMPLATEEX and menus as MENUEX templates
// (scripts' DIALOG and MENU statements are stored in these extended forms);
// version information as VS_VERSIONINFO; BITMAP, ICON and CURSOR files as
// they were given (an ICON under RT_GROUP_ICON, a CURSOR under
// RT_GROUP_CURSOR), RCDATA as written. All little-endian.
//
// Language choice of FindResourceExW (and FindResourceW, LoadStringW, which
// ask for LANG_NEUTRAL): the exact language, then its primary language with
// SUBLANG_NEUTRAL, then LANG_NEUTRAL, then the first language present.
// String names compare without regard to case; "#123" names ordinal 123.
// Resource data is read-only and lives as long as the module is loaded.
#pragma once

#include "win/types.h"

#define WIN_RESOURCE_SYMBOL "project_resource_directory"
#define WIN_RESOURCE_SECTION ".project_rsrc"

#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)

#ifndef ERROR_RESOURCE_ENUM_USER_STOP
#define ERROR_RESOURCE_ENUM_USER_STOP 15106L
#endif

typedef BOOL(CALLBACK* ENUMRESTYPEPROCW)(HMODULE hModule, LPWSTR lpType, LONG_PTR lParam);
typedef BOOL(CALLBACK* ENUMRESNAMEPROCW)(HMODULE hModule, LPCWSTR lpType, LPWSTR lpName, LONG_PTR lParam);

extern "C" {

// NULL with ERROR_RESOURCE_DATA_NOT_FOUND (module without resources),
// ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND; a name
// present in some language is always found (see the language choice above),
// so ERROR_RESOURCE_LANG_NOT_FOUND does not arise. hModule must be NULL or
// a module handle.
HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
// The data of a found resource (the module handle is not needed).
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID WINAPI LockResource(HGLOBAL hResData);
DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
// Nothing to free; returns FALSE as Win32 does.
BOOL WINAPI FreeResource(HGLOBAL hResData);

// Copies string uID (at most cchBufferMax - 1 characters, then a NUL) and
// returns the number copied; with cchBufferMax 0, *(LPCWSTR*)lpBuffer
// receives a read-only pointer to the string inside the resource (not
// NUL-terminated) and the result is its length. A missing or empty string
// gives 0 (and an empty buffer when there is one).
int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
// The same in the ANSI code page (1251); counts are bytes. cchBufferMax
// must be at least 1.
int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

// Each name of the type once, ordinals first in ascending order, then string
// names. FALSE with ERROR_RESOURCE_TYPE_NOT_FOUND when the type has none,
// or ERROR_RESOURCE_ENUM_USER_STOP when the callback stopped it.
BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType, ENUMRESNAMEPROCW lpEnumFunc, LONG_PTR lParam);
BOOL WINAPI EnumResourceTypesW(HMODULE hModule, ENUMRESTYPEPROCW lpEnumFunc, LONG_PTR lParam);
}

#define FindResource FindResourceW
#define FindResourceEx FindResourceExW
#define LoadString LoadStringW
#define EnumResourceNames EnumResourceNamesW
#define EnumResourceTypes EnumResourceTypesW

namespace win::detail {

// A resource inside a directory block, by the lookup rules above.
struct ResourceLookup {
  const void* data = nullptr;
  DWORD size = 0;
  DWORD error = 0;  // ERROR_SUCCESS when found
};

// `directory` is a block of `size` bytes from memory or a file: every
// offset is checked against it.
ResourceLookup FindInDirectory(const void* directory, size_t size, LPCWSTR type, LPCWSTR name, WORD language);

}  // namespace win::detail

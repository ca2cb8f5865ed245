// The shell's light-weight helpers the extensions use: string copies in the
// task allocator and path tests.
#pragma once

#include "win/objbase.h"

extern "C" {
// A copy in CoTaskMem; E_INVALIDARG for a null text, E_OUTOFMEMORY.
HRESULT WINAPI SHStrDupW(LPCWSTR pszSource, LPWSTR* ppwszDest);
// TRUE when the path names an existing folder.
BOOL WINAPI PathIsDirectoryW(LPCWSTR pszPath);
}

#define SHStrDup SHStrDupW
#define PathIsDirectory PathIsDirectoryW

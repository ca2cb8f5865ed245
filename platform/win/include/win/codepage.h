// Code pages and case mapping.
//
// The machine this stand-in plays is a Russian-language one: the ANSI code
// page (CP_ACP, CP_THREAD_ACP) is 1251 and the OEM code page (CP_OEMCP) is
// 866; UTF-8 is code page 65001. Every one of the 256 bytes of 1251 and 866
// has a character: the one byte that 1251 leaves unassigned, 0x98, maps to
// U+0098 and back, as the system's own table does, so byte strings survive a
// round trip through UTF-16 unchanged.
//
// Case mapping covers Latin (Basic, Latin-1, Extended-A), Greek and Cyrillic
// (with Ё and the letters of 1251 beyond the 33 Russian ones), and full-width
// Latin; other characters have no case.
#pragma once

#include <string>
#include <string_view>

#include "win/types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

#ifndef LOCALE_USER_DEFAULT
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_INVARIANT 0x007F
#endif

#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002
#define NORM_IGNORESYMBOLS 0x00000004
#define NORM_IGNOREKANATYPE 0x00010000
#define NORM_IGNOREWIDTH 0x00020000
#define SORT_STRINGSORT 0x00001000
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

extern "C" {
UINT WINAPI GetACP();
UINT WINAPI GetOEMCP();
BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);

// MB_USEGLYPHCHARS gives the glyphs of the OEM page (☺, ♥, ⌂ …) for its control
// bytes; MB_PRECOMPOSED and MB_COMPOSITE change nothing for these pages, which
// hold no combining characters.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);
// Characters a page lacks become the default character ('?' unless given);
// without WC_NO_BEST_FIT_CHARS accented Latin letters and full-width forms
// first fall back to their plain Latin letter. WC_COMPOSITECHECK, WC_DISCARDNS,
// WC_SEPCHARS and WC_DEFAULTCHAR are accepted and change nothing.
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);

// A pointer whose high word is zero stands for one character in its low word.
LPWSTR WINAPI CharUpperW(LPWSTR lpsz);
LPWSTR WINAPI CharLowerW(LPWSTR lpsz);
DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);
DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength);
// Bytes of the ANSI page (1251).
LPSTR WINAPI CharUpperA(LPSTR lpsz);
LPSTR WINAPI CharLowerA(LPSTR lpsz);

// Comparisons in the word order of the user's locale: letters compare by
// alphabet first (ё right after е), and at equal letters small before capital.
// Results are -1, 0, 1.
int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);
// NORM_IGNORECASE and SORT_STRINGSORT are honoured; the other NORM_ flags are
// accepted. Lengths of -1 mean NUL-terminated. CSTR_* result, 0 on error.
int WINAPI CompareStringW(LCID Locale, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2,
                          int cchCount2);

int WINAPI lstrlenW(LPCWSTR lpString);
int WINAPI lstrlenA(LPCSTR lpString);
LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);
// Copies at most iMaxLength - 1 characters and always terminates (iMaxLength > 0).
LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
}

namespace win {

char16_t ToUpper(char16_t c);
char16_t ToLower(char16_t c);

// Case-folded copy for case-insensitive matching (names of files, keys,
// modules): two texts that differ only in case fold to the same text.
std::u16string FoldCase(std::u16string_view text);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);

// Whole-text conversions with MultiByteToWideChar/WideCharToMultiByte rules
// (no flags; unmappable characters become '?'). An unknown code page gives an
// empty result.
std::u16string MultiByteToWide(UINT codePage, std::string_view text);
std::string WideToMultiByte(UINT codePage, std::u16string_view text);

}  // namespace win

// FormatMessage for system error codes. The system knows the texts of its
// own codes only: WinInet's 12000-12175 live in that library's module and
// come back as "no text" (0, ERROR_MR_MID_NOT_FOUND), as on Windows when
// FORMAT_MESSAGE_FROM_SYSTEM is asked alone. Texts end with "\r\n". Inserts
// are never expanded (FORMAT_MESSAGE_IGNORE_INSERTS is assumed).
#pragma once

#include "win/types.h"

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

#ifndef LANG_USER_DEFAULT
#define LANG_USER_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)
#endif

#define ERROR_MR_MID_NOT_FOUND 317L

extern "C" {
// With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer is a LPSTR* that receives a
// LocalAlloc block (freed with LocalFree). Returns the characters written
// without the NUL, 0 on failure (the last error says why).
DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPSTR lpBuffer,
                            DWORD nSize, void* Arguments);
// The same in UTF-16; HRESULTs of the Win32 facility (0x8007xxxx) have the
// text of their code.
DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                            DWORD nSize, void* Arguments);
}

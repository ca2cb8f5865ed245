// Debugger calls: whether one is attached, breaking into it, and its output.
#pragma once

#include "win/types.h"

extern "C" {
// TRUE while a debugger traces the process.
BOOL WINAPI IsDebuggerPresent(void);
// A breakpoint (SIGTRAP): the attached debugger stops here; without one the
// process ends, as an unhandled breakpoint ends it on the original system.
void WINAPI DebugBreak(void);
// The text goes to the file WIN_DEBUG_LOG names (appended) or else to
// standard error, as UTF-8, unchanged (callers end their lines themselves).
void WINAPI OutputDebugStringW(LPCWSTR lpOutputString);
void WINAPI OutputDebugStringA(LPCSTR lpOutputString);
}

#define OutputDebugString OutputDebugStringW

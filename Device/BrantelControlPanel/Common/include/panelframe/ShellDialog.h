// The shell's dialog set-up of the instrument's system, used when its
// library "aygshell.dll" is there.
#pragma once

#include <afxwin.h>

// SHInitDialog's flag: the input panel goes down.
inline constexpr DWORD kShellDialogSipDown = 8;

// 0 when the library or its entry point is missing.
BOOL InitShellDialog(CWnd& dialog, DWORD flags);

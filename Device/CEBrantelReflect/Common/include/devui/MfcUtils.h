// Small window helpers of the toolkit.
#pragma once

#include <afxwin.h>

class TLenUnit;

CSize GetWindowSize(const CWnd* window);
// WM_SETFONT with redraw to every descendant of the window (not to itself).
void ApplyFontToChildren(CWnd* window, CFont* font);
using ChildWindowCallback = void (*)(HWND child, LPARAM parameter);
// Every descendant, depth first, the callback before descending; FALSE (with
// ERROR_INVALID_PARAMETER) for a null callback, FALSE when there is no child.
BOOL ForEachChildWindow(HWND parent, ChildWindowCallback callback, LPARAM parameter);
CString GetWindowTextAsString(const CWnd* window);
// The current length unit's name.
CString GetLenUnitName(TLenUnit& lenUnit);

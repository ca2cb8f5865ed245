// Files dropped onto windows (the shell's drag-and-drop of files). A window
// that accepts drops has WS_EX_ACCEPTFILES (DragAcceptFiles) and receives
// WM_DROPFILES with a drop handle in wParam, which it reads with
// DragQueryFileW/DragQueryPoint and frees with DragFinish. ShellExecute is
// declared in win/process.h.
#pragma once

#include "win/user.h"

DECLARE_HANDLE(HDROP);

typedef struct _DROPFILES {
  DWORD pFiles;  // offset of the file list from the start of the block
  POINT pt;      // the drop point, client coordinates of the window
  BOOL fNC;      // the point lies in the non-client area
  BOOL fWide;    // UTF-16 names
} DROPFILES, *LPDROPFILES;

extern "C" {
void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept);
// iFile 0xFFFFFFFF: the number of files. A null buffer: the length of the
// name (without NUL). Otherwise copies at most cch - 1 characters and a NUL
// and answers the number copied.
UINT WINAPI DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch);
UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
// The drop point in client coordinates; TRUE when it lies in the client area.
BOOL WINAPI DragQueryPoint(HDROP hDrop, LPPOINT ppt);
void WINAPI DragFinish(HDROP hDrop);
}

#define DragQueryFile DragQueryFileW

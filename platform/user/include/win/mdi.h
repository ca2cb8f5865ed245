// The multiple-document client: the "MDICLIENT" window class that holds a
// frame's document windows (MDI children), and the default procedures of
// the frame and of the children.
//
// A child is made with WM_MDICREATE to the client (or CreateWindowEx with
// WS_EX_MDICHILD and the client as parent); the client keeps the active
// child, sends WM_MDIACTIVATE to the child losing (wParam: it, lParam: the
// new one) and the one gaining activation, and arranges the children
// (WM_MDICASCADE, WM_MDITILE, WM_MDIICONARRANGE, WM_MDINEXT). The
// children's z order is the order of the client's child windows.
#pragma once

#include "win/user.h"

typedef struct tagCLIENTCREATESTRUCT {
  HANDLE hWindowMenu;
  UINT idFirstChild;
} CLIENTCREATESTRUCT, *LPCLIENTCREATESTRUCT;

typedef struct tagMDICREATESTRUCTW {
  LPCWSTR szClass;
  LPCWSTR szTitle;
  HANDLE hOwner;
  int x;
  int y;
  int cx;
  int cy;
  DWORD style;
  LPARAM lParam;
} MDICREATESTRUCTW, *LPMDICREATESTRUCTW;
typedef MDICREATESTRUCTW MDICREATESTRUCT;

// WM_MDITILE / WM_MDICASCADE
#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001
#define MDITILE_SKIPDISABLED 0x0002
#define MDITILE_ZORDER 0x0004
// Styles of the client
#define MDIS_ALLCHILDSTYLES 0x0001

extern "C" {

// The frame's default: WM_SIZE fills the client area with the client,
// WM_COMMAND of an id at or above idFirstChild activates that child,
// WM_SETFOCUS goes to the client, the rest to DefWindowProc.
LRESULT WINAPI DefFrameProcW(HWND hWnd, HWND hWndMDIClient, UINT uMsg, WPARAM wParam, LPARAM lParam);
// A child's default: WM_CLOSE destroys it through the client
// (WM_MDIDESTROY), a click or WM_CHILDACTIVATE activates it, WM_SIZE keeps
// the client's maximised state, WM_SYSCOMMAND minimise/maximise/restore
// and next, the rest to DefWindowProc.
LRESULT WINAPI DefMDIChildProcW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Ctrl+F4 closes the active child, Ctrl+F6 / Ctrl+Shift+F6 move to the
// next / previous one; TRUE when the key was taken.
BOOL WINAPI TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg);
// Cascades or tiles the children of a client; the number arranged.
WORD WINAPI CascadeWindows(HWND hwndParent, UINT wHow, const RECT* lpRect, UINT cKids, const HWND* lpKids);
WORD WINAPI TileWindows(HWND hwndParent, UINT wHow, const RECT* lpRect, UINT cKids, const HWND* lpKids);

}  // extern "C"

#define DefFrameProc DefFrameProcW
#define DefMDIChildProc DefMDIChildProcW

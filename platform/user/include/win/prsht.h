// Property sheets: a frame with a tab per page, OK, Cancel and Apply, over
// pages made from dialog templates (CreatePropertySheetPageW). A page is
// made when its tab is first shown and gets the page record's copy as the
// lParam of WM_INITDIALOG. Pages tell the frame of a change with
// PSM_CHANGED, which enables Apply; Apply and OK send PSN_APPLY to every
// page made so far, and a page that answers PSNRET_INVALID (through
// DWLP_MSGRESULT) keeps the frame open. Page records are released (the
// PSPCB_RELEASE callback, the parent counter lowered) when the frame ends
// or by DestroyPropertySheetPage for a page never handed to a frame.
// Constants keep their Win32 values.
#pragma once

#include "win/userctl.h"

typedef struct _PSP* HPROPSHEETPAGE;

struct _PROPSHEETPAGEW;
typedef UINT(CALLBACK* LPFNPSPCALLBACKW)(HWND hwnd, UINT uMsg, struct _PROPSHEETPAGEW* ppsp);

// The full form of the record (96 bytes on 64 bits).
typedef struct _PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  union {
    LPCWSTR pszTemplate;
    LPCDLGTEMPLATEW pResource;
  };
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
  HANDLE hActCtx;
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;
typedef PROPSHEETPAGEW PROPSHEETPAGE;
typedef LPPROPSHEETPAGEW LPPROPSHEETPAGE;

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
#define PSP_PREMATURE 0x00000400
#define PSP_USEFUSIONCONTEXT 0x00004000

#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

typedef int(CALLBACK* PFNPROPSHEETCALLBACK)(HWND, UINT, LPARAM);

typedef struct _PROPSHEETHEADERW {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption;
  UINT nPages;
  union {
    UINT nStartPage;
    LPCWSTR pStartPage;
  };
  union {
    LPCPROPSHEETPAGEW ppsp;
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
} PROPSHEETHEADERW, *LPPROPSHEETHEADERW;
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;
typedef PROPSHEETHEADERW PROPSHEETHEADER;

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_MODELESS 0x00000400

typedef BOOL(CALLBACK* LPFNADDPROPSHEETPAGE)(HPROPSHEETPAGE, LPARAM);

// Notifications to the pages (WM_NOTIFY, from the frame).
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)

#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

typedef struct _PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;  // TRUE for the Apply of OK
} PSHNOTIFY, *LPPSHNOTIFY;

// Messages to the frame.
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)

#define PSBTN_OK 1
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5

// The frame's controls.
#define ID_APPLY_NOW 0x3021
#define IDC_PROPSHEET_TAB 0x3020

#define PropSheet_Changed(hDlg, hwnd) SendMessageW(hDlg, PSM_CHANGED, reinterpret_cast<WPARAM>(hwnd), 0)
#define PropSheet_SetCurSel(hDlg, hpage, index) \
  SendMessageW(hDlg, PSM_SETCURSEL, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(hpage))
#define PropSheet_GetCurrentPageHwnd(hDlg) reinterpret_cast<HWND>(SendMessageW(hDlg, PSM_GETCURRENTPAGEHWND, 0, 0))
#define PropSheet_PressButton(hDlg, button) SendMessageW(hDlg, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0)

extern "C" {
// A page record copied from the caller's; with PSP_USEREFPARENT the
// counter is raised while the record lives.
HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer);
BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE hPSPage);
// Modal: the frame runs until OK or Cancel; 1 when a change was applied,
// 0 otherwise, -1 when it could not be made. Modeless (PSH_MODELESS): the
// frame's window, which the caller's loop passes messages to.
INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW lppsph);
}

// The same functions under names of the window system's own, for the
// system folder's Comctl32.dll to hand out under the names above.
namespace win::user {
HPROPSHEETPAGE CreateSheetPage(LPCPROPSHEETPAGEW page);
BOOL DestroySheetPage(HPROPSHEETPAGE page);
INT_PTR RunPropertySheet(LPCPROPSHEETHEADERW header);
}  // namespace win::user

#define CreatePropertySheetPage CreatePropertySheetPageW
#define PropertySheet PropertySheetW

// The common dialogs: open and save file dialogs (Explorer style, with
// hook and child template), the colour dialog and the printer dialogs.
// They are real modal dialogs of this window system; tests answer them with
// standin/CommonDialogScript.h.
//
// Behaviour kept from the original:
// - lpstrFilter is pairs of NUL-terminated texts (description, patterns
//   separated by ';') ending with an empty text; nFilterIndex is 1-based.
// - A multi-selection returns "folder\0name1\0name2\0\0"; one file is its
//   full path. nFileOffset / nFileExtension index into lpstrFile.
// - A buffer too small ends the dialog with FALSE, FNERR_BUFFERTOOSMALL
//   from CommDlgExtendedError and the needed size (characters) in the first
//   character of lpstrFile.
// - The hook of an Explorer-style dialog is the procedure of a child
//   dialog (OFN_ENABLETEMPLATE: from hInstance's resources;
//   OFN_ENABLETEMPLATEHANDLE: hInstance is the template; else an empty
//   one). A control stc32 in the child marks where the standard controls
//   go; without it the child is placed below them. The hook gets CDN_*
//   notifications (OFNOTIFYW, hwndFrom = the dialog) and may refuse
//   CDN_FILEOK by a non-zero DWLP_MSGRESULT; the CDM_* messages go to the
//   dialog (the child's parent).
// - Old-style (non-Explorer) dialogs are shown as Explorer-style ones.
#pragma once

#include "win/gdi.h"
#include "win/user.h"

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPPRINTHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPSETUPHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;
typedef OPENFILENAMEW OPENFILENAME;
typedef LPOPENFILENAMEW LPOPENFILENAME;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_SHAREAWARE 0x00004000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_NONETWORKBUTTON 0x00020000
#define OFN_NOLONGNAMES 0x00040000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLEINCLUDENOTIFY 0x00400000
#define OFN_ENABLESIZING 0x00800000
#define OFN_DONTADDTORECENT 0x02000000
#define OFN_FORCESHOWHIDDEN 0x10000000

typedef struct _OFNOTIFYW {
  NMHDR hdr;
  LPOPENFILENAMEW lpOFN;
  LPWSTR pszFile;
} OFNOTIFYW, *LPOFNOTIFYW;
typedef OFNOTIFYW OFNOTIFY;

#define CDN_FIRST (0U - 601U)
#define CDN_INITDONE (CDN_FIRST - 0x0000)
#define CDN_SELCHANGE (CDN_FIRST - 0x0001)
#define CDN_FOLDERCHANGE (CDN_FIRST - 0x0002)
#define CDN_SHAREVIOLATION (CDN_FIRST - 0x0003)
#define CDN_HELP (CDN_FIRST - 0x0004)
#define CDN_FILEOK (CDN_FIRST - 0x0005)
#define CDN_TYPECHANGE (CDN_FIRST - 0x0006)

#define CDM_FIRST (WM_USER + 100)
#define CDM_GETSPEC (CDM_FIRST + 0x0000)
#define CDM_GETFILEPATH (CDM_FIRST + 0x0001)
#define CDM_GETFOLDERPATH (CDM_FIRST + 0x0002)
#define CDM_SETCONTROLTEXT (CDM_FIRST + 0x0004)
#define CDM_HIDECONTROL (CDM_FIRST + 0x0005)
#define CDM_SETDEFEXT (CDM_FIRST + 0x0006)

// Control ids of the standard controls.
#define chx1 0x0410
#define pshHelp 0x040e
#define stc1 0x0440
#define stc2 0x0441
#define stc3 0x0442
#define stc4 0x0443
#define stc32 0x045f
#define lst1 0x0460
#define cmb1 0x0470
#define cmb2 0x0471
#define cmb13 0x047c  // the file name box of the Explorer-style dialog (1148)
#define edt1 0x0480
#define edt2 0x0481

// CommDlgExtendedError
#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_LOADRESFAILURE 0x0007
#define CDERR_MEMALLOCFAILURE 0x0009
#define CDERR_NOHOOK 0x000B
#define PDERR_INITFAILURE 0x1006
#define PDERR_NODEVICES 0x1007
#define PDERR_NODEFAULTPRN 0x1008
#define PDERR_DNDMMISMATCH 0x1009
#define PDERR_PRINTERNOTFOUND 0x100B
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

// Colour dialog
typedef struct tagCHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
} CHOOSECOLORW, *LPCHOOSECOLORW;
typedef CHOOSECOLORW CHOOSECOLOR;

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_ENABLETEMPLATE 0x00000020
#define CC_ENABLETEMPLATEHANDLE 0x00000040
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

// Printer dialogs over the machine's printers (win/winspool.h); their device
// contexts are platform/gdi's printer DCs.
// - The dialog starts on the printer hDevNames or hDevMode's dmDeviceName
//   names, else the default; blocks naming two printers fail
//   (PDERR_DNDMMISMATCH), a named printer that is not configured too
//   (PDERR_PRINTERNOTFOUND), and a machine without printers
//   (PDERR_NODEFAULTPRN). What comes back is the printer chosen:
//   hDevNames ("winspool", its name, DN_DEFAULTPRN when it is the default)
//   and a DEVMODE of it (its resolution in dmPrintQuality and dmYResolution,
//   the orientation, paper and copies chosen).
// - Print range: PD_ALLPAGES, PD_SELECTION, PD_PAGENUMS or (PrintDlgEx)
//   PD_CURRENTPAGE come back in Flags as chosen; PD_NOSELECTION,
//   PD_NOPAGENUMS and PD_NOCURRENTPAGE disable those buttons. Printing the
//   chosen pages is the caller's job.
// - PrintDlg: with PD_PAGENUMS the From (edt1) and To (edt2) pages come
//   back in nFromPage/nToPage. nMinPage >= nMaxPage disables Pages; an
//   initial nFromPage/nToPage outside nMinPage..nMaxPage (or From after To)
//   fails with PDERR_INITFAILURE under PD_PAGENUMS and is moved into the
//   range otherwise.
// - PrintDlgEx: the Pages field (edt1) takes page numbers and ranges
//   separated by commas ("1-3,7"); they come back in lpPageRanges
//   (nPageRanges of them). Unless PD_NOPAGENUMS, lpPageRanges and
//   nMaxPageRanges > 0 are required, nMinPage <= nMaxPage, and the
//   nPageRanges initial ranges must fit; else E_INVALIDARG.
// - Pages typed outside nMinPage..nMaxPage, a range that ends before it
//   starts, more ranges than nMaxPageRanges or text that is no page list
//   are refused with a message box; the dialog stays open.
typedef struct tagPDW {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPRINTHOOKPROC lpfnPrintHook;
  LPSETUPHOOKPROC lpfnSetupHook;
  LPCWSTR lpPrintTemplateName;
  LPCWSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
} PRINTDLGW, *LPPRINTDLGW;
typedef PRINTDLGW PRINTDLG;

typedef struct tagPRINTPAGERANGE {
  DWORD nFromPage;
  DWORD nToPage;
} PRINTPAGERANGE, *LPPRINTPAGERANGE;

typedef struct tagPDEXW {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  DWORD Flags2;
  DWORD ExclusionFlags;
  DWORD nPageRanges;
  DWORD nMaxPageRanges;
  LPPRINTPAGERANGE lpPageRanges;
  DWORD nMinPage;
  DWORD nMaxPage;
  DWORD nCopies;
  HINSTANCE hInstance;
  LPCWSTR lpPrintTemplateName;
  void* lpCallback;
  DWORD nPropertyPages;
  void** lphPropertyPages;
  DWORD nStartPage;
  DWORD dwResultAction;
} PRINTDLGEXW, *LPPRINTDLGEXW;
typedef PRINTDLGEXW PRINTDLGEX;
// The structure's size in the 32-bit layout, which callers may give.
#define PRINTDLGEX_SIZE32 84

typedef struct tagDEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
} DEVNAMES, *LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001

#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_NOWARNING 0x00000080
#define PD_RETURNDC 0x00000100
#define PD_RETURNIC 0x00000200
#define PD_RETURNDEFAULT 0x00000400
#define PD_SHOWHELP 0x00000800
#define PD_ENABLEPRINTHOOK 0x00001000
#define PD_ENABLESETUPHOOK 0x00002000
#define PD_USEDEVMODECOPIESANDCOLLATE 0x00040000
#define PD_DISABLEPRINTTOFILE 0x00080000
#define PD_HIDEPRINTTOFILE 0x00100000
#define PD_NONETWORKBUTTON 0x00200000
#define PD_CURRENTPAGE 0x00400000
#define PD_NOCURRENTPAGE 0x00800000

#define PD_RESULT_CANCEL 0
#define PD_RESULT_PRINT 1
#define PD_RESULT_APPLY 2
#define START_PAGE_GENERAL 0xFFFFFFFF

#ifndef E_FAIL
#define E_FAIL (static_cast<HRESULT>(0x80004005L))
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057L))
#endif
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000EL))
#endif
#ifndef E_HANDLE
#define E_HANDLE (static_cast<HRESULT>(0x80070006L))
#endif

#define SimulatedPrinterName u"Simulated Printer"

extern "C" {
BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn);
BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn);
BOOL WINAPI ChooseColorW(LPCHOOSECOLORW cc);
BOOL WINAPI PrintDlgW(LPPRINTDLGW pd);
HRESULT WINAPI PrintDlgExW(LPPRINTDLGEXW pd);
DWORD WINAPI CommDlgExtendedError(void);
}

#define GetOpenFileName GetOpenFileNameW
#define GetSaveFileName GetSaveFileNameW
#define ChooseColor ChooseColorW
#define PrintDlg PrintDlgW
#define PrintDlgEx PrintDlgExW

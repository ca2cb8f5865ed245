// Shell links: the system's ShellLink class (CLSID_ShellLink, built in)
// with IShellLinkW, IShellLinkA and IPersistFile. A link saved by
// IPersistFile::Save is a shell link file (.lnk) of the originals' format:
// the header, the target as local base path, and the description, relative
// path, working folder, arguments and icon location as counted UTF-16 texts.
// IPersistFile::Load reads such a file back (an item-id list in it is
// skipped; a link without a local path has an empty target); a file that is
// not a link is E_FAIL, a missing one the file API's error as HRESULT.
//
// Texts are at most MAX_PATH (260) characters in and out (INFOTIPSIZE, 1024,
// for the description and arguments); longer ones are E_INVALIDARG on Set,
// cut on Get. The A forms use the ANSI code page (1251).
#pragma once

#include "win/fileapi.h"
#include "win/objbase.h"
#include "win/oleauto.h"
#include "win/propkeydef.h"

// Item-id lists (the shell namespace) are not kept by links here:
// GetIDList and SetIDList are E_NOTIMPL.
struct _ITEMIDLIST;

#define INFOTIPSIZE 1024

#define SLGP_SHORTPATH 0x1
#define SLGP_UNCPRIORITY 0x2
#define SLGP_RAWPATH 0x4
#define SLR_NO_UI 0x1
#define SLR_UPDATE 0x4

struct IShellLinkA : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPath(LPSTR pszFile, int cch, WIN32_FIND_DATAA* pfd, DWORD fFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDList(struct _ITEMIDLIST** ppidl) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIDList(const struct _ITEMIDLIST* pidl) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDescription(LPSTR pszName, int cch) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR pszName) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR pszDir, int cch) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR pszDir) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetArguments(LPSTR pszArgs, int cch) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR pszArgs) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHotkey(WORD* pwHotkey) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHotkey(WORD wHotkey) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetShowCmd(int* piShowCmd) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetShowCmd(int iShowCmd) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR pszIconPath, int cch, int* piIcon) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR pszIconPath, int iIcon) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRelativePath(LPCSTR pszPathRel, DWORD dwReserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE Resolve(HWND hwnd, DWORD fFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPath(LPCSTR pszFile) = 0;
};
WIN_COM_UUID(IShellLinkA, 0x000214EE, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

struct IShellLinkW : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPath(LPWSTR pszFile, int cch, WIN32_FIND_DATAW* pfd, DWORD fFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDList(struct _ITEMIDLIST** ppidl) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIDList(const struct _ITEMIDLIST* pidl) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDescription(LPWSTR pszName, int cch) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR pszName) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPWSTR pszDir, int cch) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCWSTR pszDir) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetArguments(LPWSTR pszArgs, int cch) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetArguments(LPCWSTR pszArgs) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHotkey(WORD* pwHotkey) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHotkey(WORD wHotkey) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetShowCmd(int* piShowCmd) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetShowCmd(int iShowCmd) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIconLocation(LPWSTR pszIconPath, int cch, int* piIcon) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIconLocation(LPCWSTR pszIconPath, int iIcon) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRelativePath(LPCWSTR pszPathRel, DWORD dwReserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE Resolve(HWND hwnd, DWORD fFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPath(LPCWSTR pszFile) = 0;
};
WIN_COM_UUID(IShellLinkW, 0x000214F9, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

inline constexpr CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IShellLinkA = __uuidof(IShellLinkA);
inline constexpr IID IID_IShellLinkW = __uuidof(IShellLinkW);
#define IShellLink IShellLinkW
#define IID_IShellLink IID_IShellLinkW

// Shell extensions: the handler interfaces the file manager asks of an
// object it made for a file type (property sheets, icons, images, infotips,
// columns, previews), and the shell's allocator.
struct _PSP;
typedef struct _PSP* HPROPSHEETPAGE;
typedef BOOL(CALLBACK* LPFNADDPROPSHEETPAGE)(HPROPSHEETPAGE, LPARAM);
typedef LPFNADDPROPSHEETPAGE LPFNSVADDPROPSHEETPAGE;
typedef UINT EXPPS;
struct tagMSG;

struct IShellExtInit : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Initialize(const struct _ITEMIDLIST* pidlFolder, IDataObject* pdtobj,
                                               HKEY hkeyProgID) = 0;
};
WIN_COM_UUID(IShellExtInit, 0x000214E8, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

struct IShellPropSheetExt : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AddPages(LPFNSVADDPROPSHEETPAGE pfnAddPage, LPARAM lParam) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReplacePage(EXPPS uPageID, LPFNSVADDPROPSHEETPAGE pfnReplaceWith,
                                                LPARAM lParam) = 0;
};
WIN_COM_UUID(IShellPropSheetExt, 0x000214E9, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

// GetIconLocation flags in and out.
#define GIL_OPENICON 0x0001
#define GIL_FORSHELL 0x0002
#define GIL_ASYNC 0x0020
#define GIL_DEFAULTICON 0x0040
#define GIL_FORSHORTCUT 0x0080
#define GIL_SIMULATEDOC 0x0001
#define GIL_PERINSTANCE 0x0002
#define GIL_PERCLASS 0x0004
#define GIL_NOTFILENAME 0x0008
#define GIL_DONTCACHE 0x0010

struct IExtractIconW : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetIconLocation(UINT uFlags, LPWSTR pszIconFile, UINT cchMax, int* piIndex,
                                                    UINT* pwFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Extract(LPCWSTR pszFile, UINT nIconIndex, HICON* phiconLarge, HICON* phiconSmall,
                                            UINT nIconSize) = 0;
};
WIN_COM_UUID(IExtractIconW, 0x000214FA, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
#define IExtractIcon IExtractIconW

#define IEIFLAG_ASYNC 0x0001
#define IEIFLAG_CACHE 0x0002
#define IEIFLAG_ASPECT 0x0004
#define IEIFLAG_OFFLINE 0x0008
#define IEIFLAG_GLEAM 0x0010
#define IEIFLAG_SCREEN 0x0020
#define IEIFLAG_ORIGSIZE 0x0040
#define IEIFLAG_NOSTAMP 0x0080
#define IEIFLAG_NOBORDER 0x0100
#define IEIFLAG_QUALITY 0x0200
#define IEIFLAG_REFRESH 0x0400
#define IEI_PRIORITY_MAX 0xFFFFFFFFu
#define IEI_PRIORITY_MIN 0u
#define IEIT_PRIORITY_NORMAL 0x10000000u

struct IExtractImage : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetLocation(LPWSTR pszPathBuffer, DWORD cch, DWORD* pdwPriority,
                                                const SIZE* prgSize, DWORD dwRecClrDepth, DWORD* pdwFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Extract(HBITMAP* phBmpThumbnail) = 0;
};
WIN_COM_UUID(IExtractImage, 0xBB2E617C, 0x0920, 0x11d1, 0x9A, 0x0B, 0x00, 0xC0, 0x4F, 0xC2, 0xD6, 0xC1)

#define QITIPF_DEFAULT 0x00000000
#define QITIPF_USENAME 0x00000001
#define QITIPF_LINKNOTARGET 0x00000002
#define QITIPF_LINKUSETARGET 0x00000004
#define QITIPF_USESLOWTIP 0x00000008
#define QITIPF_SINGLELINE 0x00000010

struct IQueryInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetInfoTip(DWORD dwFlags, LPWSTR* ppwszTip) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInfoFlags(DWORD* pdwFlags) = 0;
};
WIN_COM_UUID(IQueryInfo, 0x00021500, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

// Column handlers of the details view.
#define MAX_COLUMN_NAME_LEN 80
#define MAX_COLUMN_DESC_LEN 128

#define SHCOLSTATE_TYPE_STR 0x00000001
#define SHCOLSTATE_TYPE_INT 0x00000002
#define SHCOLSTATE_TYPE_DATE 0x00000003
#define SHCOLSTATE_ONBYDEFAULT 0x00000010
#define SHCOLSTATE_SLOW 0x00000020

#ifndef LVCFMT_LEFT
#define LVCFMT_LEFT 0x0000
#endif

typedef PROPERTYKEY SHCOLUMNID;
typedef const SHCOLUMNID* LPCSHCOLUMNID;

typedef struct {
  ULONG dwFlags;
  ULONG dwReserved;
  WCHAR wszFolder[MAX_PATH];
} SHCOLUMNINIT, *LPSHCOLUMNINIT;
typedef const SHCOLUMNINIT* LPCSHCOLUMNINIT;

typedef struct {
  SHCOLUMNID scid;
  VARTYPE vt;
  DWORD fmt;
  UINT cChars;
  DWORD csFlags;
  WCHAR wszTitle[MAX_COLUMN_NAME_LEN];
  WCHAR wszDescription[MAX_COLUMN_DESC_LEN];
} SHCOLUMNINFO, *LPSHCOLUMNINFO;

typedef struct {
  ULONG dwFlags;
  DWORD dwFileAttributes;
  ULONG dwReserved;
  WCHAR* pwszExt;
  WCHAR wszFile[MAX_PATH];
} SHCOLUMNDATA, *LPSHCOLUMNDATA;
typedef const SHCOLUMNDATA* LPCSHCOLUMNDATA;

struct IColumnProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Initialize(LPCSHCOLUMNINIT psci) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetColumnInfo(DWORD dwIndex, SHCOLUMNINFO* psci) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetItemData(LPCSHCOLUMNID pscid, LPCSHCOLUMNDATA pscd, VARIANT* pvarData) = 0;
};
WIN_COM_UUID(IColumnProvider, 0xE8025004, 0x1C42, 0x11d2, 0xBE, 0x2C, 0x00, 0xA0, 0xC9, 0xA8, 0x3D, 0xA1)

struct IPreviewHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetWindow(HWND hwnd, const RECT* prc) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRect(const RECT* prc) = 0;
  virtual HRESULT STDMETHODCALLTYPE DoPreview() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unload() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryFocus(HWND* phwnd) = 0;
  virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(struct tagMSG* pmsg) = 0;
};
WIN_COM_UUID(IPreviewHandler, 0x8895b1c6, 0xb41f, 0x4c1c, 0xa5, 0x62, 0x0d, 0x56, 0x42, 0x50, 0x83, 0x6f)

// The preview host's side: its accelerators, and the keys a handler passes on.
typedef struct PREVIEWHANDLERFRAMEINFO {
  void* haccel;
  UINT cAccelEntries;
} PREVIEWHANDLERFRAMEINFO;

struct IPreviewHandlerFrame : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetWindowContext(PREVIEWHANDLERFRAMEINFO* pinfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(struct tagMSG* pmsg) = 0;
};
WIN_COM_UUID(IPreviewHandlerFrame, 0xfec87aaf, 0x35f9, 0x447a, 0xad, 0xb7, 0x20, 0x23, 0x44, 0x91, 0x40, 0x1a)

extern "C" {
// The task allocator (CoGetMalloc's), with a reference for the caller.
HRESULT WINAPI SHGetMalloc(IMalloc** ppMalloc);
}

inline constexpr IID IID_IShellExtInit = __uuidof(IShellExtInit);
inline constexpr IID IID_IShellPropSheetExt = __uuidof(IShellPropSheetExt);
inline constexpr IID IID_IExtractIconW = __uuidof(IExtractIconW);
inline constexpr IID IID_IExtractImage = __uuidof(IExtractImage);
inline constexpr IID IID_IQueryInfo = __uuidof(IQueryInfo);
inline constexpr IID IID_IColumnProvider = __uuidof(IColumnProvider);
inline constexpr IID IID_IPreviewHandler = __uuidof(IPreviewHandler);
inline constexpr IID IID_IPreviewHandlerFrame = __uuidof(IPreviewHandlerFrame);

// The component object model: apartments, activation through the classes
// registry, class identifiers and ProgIDs, the task allocator, streams.
//
// Apartments: CoInitializeEx counts per thread; a second call with the same
// model gives S_FALSE, one with the other model RPC_E_CHANGED_MODE. A thread
// that never initialised may still create objects while some thread of the
// process is in the multithreaded apartment (the implicit MTA), else
// CO_E_NOTINITIALIZED. Objects are called directly from any thread: nothing
// is marshalled, and the registered ThreadingModel is not enforced.
//
// Activation (CoCreateInstance, CoGetClassObject): the system's own classes
// (the shell link) are built in; any other class is looked up in
// HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32 (win/registry.h: the merged
// view of the user's and the machine's classes), whose default value names
// the server library (a Windows path, "x.dll" loading x.so as LoadLibrary
// does). A class that is not there, or is only registered as a local
// (out-of-process) server, gives REGDB_E_CLASSNOTREG; a library that cannot
// be loaded gives the loader's error as an HRESULT; a library without
// DllGetClassObject CO_E_ERRORINDLL. A loaded server stays loaded until
// CoFreeUnusedLibraries finds its DllCanUnloadNow answering S_OK, or the
// last apartment of the process ends.
#pragma once

#include "win/objidl.h"

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE 0x4
#define COINIT_SPEED_OVER_MEMORY 0x8

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// The entries an in-process server exports; declared here so that a
// server's definitions are exported with C linkage whatever its default
// visibility (as DllMain in win/module.h).
typedef HRESULT(STDAPICALLTYPE* LPFNGETCLASSOBJECT)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT(STDAPICALLTYPE* LPFNCANUNLOADNOW)();
extern "C" {
__attribute__((visibility("default"))) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                                LPVOID* ppv);
__attribute__((visibility("default"))) HRESULT STDAPICALLTYPE DllCanUnloadNow();
__attribute__((visibility("default"))) HRESULT STDAPICALLTYPE DllRegisterServer();
__attribute__((visibility("default"))) HRESULT STDAPICALLTYPE DllUnregisterServer();
}

extern "C" {

HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
HRESULT WINAPI CoInitialize(LPVOID pvReserved);
void WINAPI CoUninitialize();

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
HRESULT WINAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);
void WINAPI CoFreeUnusedLibraries();

// A new random (version 4) identifier from the system's random source;
// E_POINTER for a null pointer, E_FAIL when the source gives nothing.
HRESULT WINAPI CoCreateGuid(GUID* pguid);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits; 39
// characters with the NUL (0 when the buffer is smaller).
int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
HRESULT WINAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);  // CoTaskMem text
HRESULT WINAPI StringFromIID(REFIID rclsid, LPOLESTR* lplpsz);
// A braced identifier, or (CLSIDFromString) a ProgID; else CO_E_CLASSSTRING.
HRESULT WINAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
HRESULT WINAPI IIDFromString(LPCOLESTR lpsz, LPIID lpiid);
// HKCR\<ProgID>\CLSID, or the CLSID of the version its CurVer names;
// CO_E_CLASSSTRING when neither is registered.
HRESULT WINAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
// HKCR\CLSID\{...}\ProgID as CoTaskMem text; REGDB_E_CLASSNOTREG without.
HRESULT WINAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);

// The task allocator: usable without an apartment; a block of 0 bytes is
// still a block.
LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb);
LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
void WINAPI CoTaskMemFree(LPVOID pv);
HRESULT WINAPI CoGetMalloc(DWORD dwMemContext, LPMALLOC* ppMalloc);

// A stream over a movable global block (a new one when hGlobal is NULL),
// freed with the stream when fDeleteOnRelease; the stream's size starts as
// the block's.
HRESULT WINAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm);
HRESULT WINAPI GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal);
// A stream over a file (a Windows path). STGM_CREATE (or fCreate) makes or
// empties it; errors are the file API's as HRESULTs.
HRESULT WINAPI SHCreateStreamOnFileEx(LPCWSTR pszFile, DWORD grfMode, DWORD dwAttributes, BOOL fCreate,
                                      IStream* pstmTemplate, IStream** ppstm);
HRESULT WINAPI SHCreateStreamOnFileW(LPCWSTR pszFile, DWORD grfMode, IStream** ppstm);
}

#define SHCreateStreamOnFile SHCreateStreamOnFileW

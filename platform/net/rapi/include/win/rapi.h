// The desktop side of the instrument's remote API: a connection to the
// device's connection host (rapid) and the device's files, folder searches
// and extension calls through it.
//
// The connection is one per process. CeRapiInitEx starts it and signals the
// record's event when the device has answered (or has been found missing:
// the record's result then says why). Every call is served one at a time;
// CeGetLastError is the device's error of this thread's last call and
// CeRapiGetError is non-zero when that call failed because the link itself
// failed (no connection, or it broke).
//
// The device is reached through a UNIX-domain socket in a private folder:
// the environment variable RAPI_SOCKET names it, else rapi::DefaultSocketPath.
// Only a host run by the same user is accepted.
#pragma once

#include "win/fileapi.h"
#include "win/types.h"

struct IRAPIStream;

typedef struct _RAPIINIT {
  DWORD cbSize;
  HANDLE heRapiInit;
  HRESULT hrRapiInit;
} RAPIINIT;

#define CE_MAX_PATH MAX_PATH

typedef struct _CE_FIND_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwOID;
  WCHAR cFileName[MAX_PATH];
} CE_FIND_DATA, *LPCE_FIND_DATA;

extern "C" {
HRESULT WINAPI CeRapiInitEx(RAPIINIT* pRapiInit);
HRESULT WINAPI CeRapiInit();
HRESULT WINAPI CeRapiUninit();
HRESULT WINAPI CeRapiGetError();
DWORD WINAPI CeGetLastError();

HANDLE WINAPI CeFindFirstFile(LPCWSTR lpFileName, LPCE_FIND_DATA lpFindFileData);
BOOL WINAPI CeFindNextFile(HANDLE hFindFile, LPCE_FIND_DATA lpFindFileData);
BOOL WINAPI CeFindClose(HANDLE hFindFile);

HANDLE WINAPI CeCreateFile(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                           LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                           DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL WINAPI CeReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                       LPOVERLAPPED lpOverlapped);
BOOL WINAPI CeWriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                        LPOVERLAPPED lpOverlapped);
DWORD WINAPI CeSetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
BOOL WINAPI CeCloseHandle(HANDLE hObject);
DWORD WINAPI CeGetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL WINAPI CeCreateDirectory(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL WINAPI CeDeleteFile(LPCWSTR lpFileName);
BOOL WINAPI CeMoveFile(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);

// Calls an export of a device library in block mode (ppIRAPIStream null).
// The input block comes from LocalAlloc and the call frees it; the output
// block is allocated with LocalAlloc and freed by the caller with LocalFree.
// The stream mode is not served (E_NOTIMPL).
HRESULT WINAPI CeRapiInvoke(LPCWSTR pDllPath, LPCWSTR pFunctionName, DWORD cbInput, BYTE* pInput, DWORD* pcbOutput,
                            BYTE** ppOutput, IRAPIStream** ppIRAPIStream, DWORD dwReserved);
}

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
#include "win/process.h"
#include "win/registry.h"
#include "win/types.h"

// The stream a stream-mode invoke hands back. The device's export runs on;
// nothing here reads or writes the stream.
struct IRAPIStream {
  unsigned long id;
};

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

// Calls an export of a device library. Block mode (ppIRAPIStream null): the
// call waits for the export; the input block comes from LocalAlloc and the
// call frees it; the output block is allocated with LocalAlloc and freed by
// the caller with LocalFree. Stream mode: the call returns S_OK with a stream
// as soon as the request is sent, and the export's result is not waited for
// (the stream stays the library's; it is not released).
HRESULT WINAPI CeRapiInvoke(LPCWSTR pDllPath, LPCWSTR pFunctionName, DWORD cbInput, BYTE* pInput, DWORD* pcbOutput,
                            BYTE** ppOutput, IRAPIStream** ppIRAPIStream, DWORD dwReserved);

// The device's registry (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER and keys
// opened below them). Results are registry error codes; a link that failed
// gives ERROR_GEN_FAILURE with CeRapiGetError set.
LONG WINAPI CeRegOpenKeyEx(HKEY hKey, LPCWSTR lpszSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG WINAPI CeRegCreateKeyEx(HKEY hKey, LPCWSTR lpszSubKey, DWORD Reserved, LPWSTR lpszClass, DWORD ulOptions,
                             REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                             LPDWORD lpdwDisposition);
LONG WINAPI CeRegCloseKey(HKEY hKey);
LONG WINAPI CeRegDeleteKey(HKEY hKey, LPCWSTR lpszSubKey);
// Only the subkey and value counts are served; the other outputs read 0.
LONG WINAPI CeRegQueryInfoKey(HKEY hKey, LPWSTR lpClass, LPDWORD lpcbClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                              LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                              LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                              PFILETIME lpftLastWriteTime);
// *lpcbName: the room of lpName in characters, then the name's length.
LONG WINAPI CeRegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcbName, LPDWORD lpReserved,
                           LPWSTR lpClass, LPDWORD lpcbClass, PFILETIME lpftLastWriteTime);
LONG WINAPI CeRegQueryValueEx(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                              LPDWORD lpcbData);
LONG WINAPI CeRegSetValueEx(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, LPBYTE lpData, DWORD cbData);

// Starts a device program; the handles it gives are closed with
// CeCloseHandle. Only the program and its command line are passed on.
BOOL WINAPI CeCreateProcess(LPCWSTR lpApplicationName, LPCWSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                            LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreateFlags,
                            LPVOID lpEnvironment, LPWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                            LPPROCESS_INFORMATION lpProcessInformation);
}

// Version information of module files (the VERSIONINFO resource).
//
// GetFileVersionInfoSizeW/GetFileVersionInfoW read the block from the file
// without loading it (from the resource section tools/rcc puts in every
// module, see win/rsrc.h): the resource VS_VERSION_INFO (1), of any
// language. The file name is a Windows path (win::ToHostPath); a host path,
// relative or absolute, is also taken when no file is found under the
// Windows mapping. VerQueryValueW then reads a block from either function
// or from LoadResource:
//   "\"                                   the VS_FIXEDFILEINFO (length in bytes)
//   "\VarFileInfo\Translation"            WORD language, WORD code-page pairs
//                                         (length in bytes)
//   "\StringFileInfo\040904b0\FileVersion" a string (length in characters,
//                                         the NUL included)
// Names compare without regard to case; the pointer points into the block.
#pragma once

#include "win/types.h"

#define VS_VERSION_INFO 1
#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x0000003Fu

#define VS_FF_DEBUG 0x00000001u
#define VS_FF_PRERELEASE 0x00000002u
#define VS_FF_PATCHED 0x00000004u
#define VS_FF_PRIVATEBUILD 0x00000008u
#define VS_FF_INFOINFERRED 0x00000010u
#define VS_FF_SPECIALBUILD 0x00000020u

#define VOS_UNKNOWN 0x00000000u
#define VOS_DOS 0x00010000u
#define VOS_NT 0x00040000u
#define VOS_WINCE 0x00050000u
#define VOS__WINDOWS32 0x00000004u
#define VOS_NT_WINDOWS32 0x00040004u

#define VFT_UNKNOWN 0x00000000u
#define VFT_APP 0x00000001u
#define VFT_DLL 0x00000002u
#define VFT_DRV 0x00000003u
#define VFT_FONT 0x00000004u
#define VFT_VXD 0x00000005u
#define VFT_STATIC_LIB 0x00000007u
#define VFT2_UNKNOWN 0x00000000u

typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

extern "C" {

// Size of the file's version block; 0 with ERROR_FILE_NOT_FOUND,
// ERROR_BAD_FORMAT (no module file), ERROR_RESOURCE_DATA_NOT_FOUND (no
// resources) or ERROR_RESOURCE_TYPE_NOT_FOUND / ERROR_RESOURCE_NAME_NOT_FOUND
// (no version block). *lpdwHandle (if given) is set to 0.
DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies the block; a dwLen smaller than the block fails with
// ERROR_INSUFFICIENT_BUFFER (a cut block could not be read safely).
BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// FALSE with ERROR_RESOURCE_TYPE_NOT_FOUND for a missing entry.
BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
}

#define GetFileVersionInfoSize GetFileVersionInfoSizeW
#define GetFileVersionInfo GetFileVersionInfoW
#define VerQueryValue VerQueryValueW

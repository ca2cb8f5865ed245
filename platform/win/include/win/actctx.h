// Activation contexts. The stand-in has one version of every library, so
// a context selects nothing: creating one gives a handle that activation,
// deactivation and release accept, and every call succeeds.
#pragma once

#include "win/types.h"

#define ACTCTX_FLAG_RESOURCE_NAME_VALID 0x00000008
#define ACTCTX_FLAG_HMODULE_VALID 0x00000080

typedef struct tagACTCTXW {
  ULONG cbSize;
  DWORD dwFlags;
  LPCWSTR lpSource;
  USHORT wProcessorArchitecture;
  WORD wLangId;
  LPCWSTR lpAssemblyDirectory;
  LPCWSTR lpResourceName;
  LPCWSTR lpApplicationName;
  HMODULE hModule;
} ACTCTXW, *PACTCTXW;
typedef const ACTCTXW* PCACTCTXW;

extern "C" {
// INVALID_HANDLE_VALUE with ERROR_INVALID_PARAMETER for a null or short
// description.
HANDLE WINAPI CreateActCtxW(PCACTCTXW pActCtx);
void WINAPI AddRefActCtx(HANDLE hActCtx);
void WINAPI ReleaseActCtx(HANDLE hActCtx);
BOOL WINAPI ActivateActCtx(HANDLE hActCtx, ULONG_PTR* lpCookie);
BOOL WINAPI DeactivateActCtx(DWORD dwFlags, ULONG_PTR ulCookie);
}

#define CreateActCtx CreateActCtxW

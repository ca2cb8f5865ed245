// Activation contexts that select nothing (see win/actctx.h).
#include "win/actctx.h"

#include <atomic>

#include "win/error.h"

namespace {

// One handle for every context: nothing differs between them.
char g_Context;
std::atomic<ULONG_PTR> g_Cookie{0};

}  // namespace

extern "C" {

HANDLE WINAPI CreateActCtxW(PCACTCTXW pActCtx)
{
  if (!pActCtx || pActCtx->cbSize < sizeof(ULONG) + sizeof(DWORD) + sizeof(LPCWSTR)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return &g_Context;
}

void WINAPI AddRefActCtx(HANDLE) {}

void WINAPI ReleaseActCtx(HANDLE) {}

BOOL WINAPI ActivateActCtx(HANDLE, ULONG_PTR* lpCookie)
{
  if (lpCookie)
    *lpCookie = ++g_Cookie;
  return TRUE;
}

BOOL WINAPI DeactivateActCtx(DWORD, ULONG_PTR) { return TRUE; }

}  // extern "C"

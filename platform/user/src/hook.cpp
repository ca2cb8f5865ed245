// Hooks: SetWindowsHookEx chains per kind, newest first, for one thread or
// for every thread.
#include <algorithm>

#include "user_internal.h"
#include "win/thread.h"

namespace win::user::detail {

namespace {

// Held by value so that NextHook can copy an entry out and its procedure can run without the lock.
struct Hook {
  HHOOK handle;
  int kind;
  HOOKPROC proc;
  DWORD thread;  // 0: every thread
};

struct HookTable {
  std::vector<Hook> hooks;  // newest first
  // Handles are made from this counter in steps of 4: 0x20010, then 0x20014. Removing a hook does
  // not give its value back.
  uintptr_t next = 0x20010;
};

HookTable& Hooks()
{
  // Never freed, so the table is still there for calls made while static objects are being
  // destroyed at exit.
  static auto* table = new HookTable;
  return *table;
}

bool Applies(const Hook& h, int kind, DWORD thread) { return h.kind == kind && (h.thread == 0 || h.thread == thread); }

// The hook after `after` (or the first when null) of a kind for the thread.
bool NextHook(int kind, HHOOK after, Hook* out)
{
  Guard g(WindowLock());
  DWORD me = GetCurrentThreadId();
  // Entries are skipped up to and including `after`. If that handle is no longer in the table,
  // nothing passes and the result is false.
  bool passed = after == nullptr;
  for (const auto& h : Hooks().hooks) {
    if (!passed) {
      if (h.handle == after)
        passed = true;
      continue;
    }
    if (Applies(h, kind, me)) {
      *out = h;
      return true;
    }
  }
  return false;
}

}  // namespace

bool HasHooks(int kind)
{
  Guard g(WindowLock());
  DWORD me = GetCurrentThreadId();
  for (const auto& h : Hooks().hooks)
    if (Applies(h, kind, me))
      return true;
  return false;
}

// Runs only the newest matching hook; older ones run if that procedure calls CallNextHookEx.
// NextHook has released the lock by then, so the procedure can install or remove hooks.
LRESULT CallHooks(int kind, int code, WPARAM wParam, LPARAM lParam)
{
  Hook h{};
  if (!NextHook(kind, nullptr, &h))
    return 0;
  return h.proc(code, wParam, lParam);
}

void RemoveThreadHooks(DWORD thread)
{
  Guard g(WindowLock());
  auto& v = Hooks().hooks;
  // Hooks for every thread have thread 0 and stay when a real thread id is given, whichever thread
  // installed them.
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Hook& h) { return h.thread == thread; }), v.end());
}

}  // namespace win::user::detail

using namespace win::user::detail;

extern "C" HHOOK WINAPI SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE module, DWORD thread)
{
  static constexpr int kKinds[] = {WH_MSGFILTER, WH_KEYBOARD,       WH_GETMESSAGE,     WH_CALLWNDPROC, WH_CBT,
                                   WH_MOUSE,     WH_CALLWNDPROCRET, WH_FOREGROUNDIDLE, WH_SYSMSGFILTER};
  if (std::find(std::begin(kKinds), std::end(kKinds), kind) == std::end(kKinds)) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A hook for every thread needs the module that holds the procedure.
  if (thread == 0 && !module) {
    SetLastError(1428L /* ERROR_HOOK_NEEDS_HMOD */);
    return nullptr;
  }
  // The calling thread is accepted even without a queue; another thread must already have one.
  if (thread != 0 && thread != GetCurrentThreadId() && !QueueOf(thread)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Guard g(WindowLock());
  auto& t = Hooks();
  HHOOK h = reinterpret_cast<HHOOK>(t.next);
  t.next += 4;
  // Inserting at the front keeps the newest-first order that NextHook and CallHooks depend on.
  t.hooks.insert(t.hooks.begin(), Hook{h, kind, proc, thread});
  return h;
}

extern "C" HHOOK WINAPI SetWindowsHookExA(int kind, HOOKPROC proc, HINSTANCE module, DWORD thread)
{
  return SetWindowsHookExW(kind, proc, module, thread);
}

extern "C" BOOL WINAPI UnhookWindowsHookEx(HHOOK hook)
{
  Guard g(WindowLock());
  auto& v = Hooks().hooks;
  auto it = std::find_if(v.begin(), v.end(), [&](const Hook& h) { return h.handle == hook; });
  if (it == v.end()) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  v.erase(it);
  return TRUE;
}

// Uses the handle to find both the kind and the place in the chain, then calls the next hook that
// applies to the current thread.
extern "C" LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
  int kind;
  {
    Guard g(WindowLock());
    auto& v = Hooks().hooks;
    auto it = std::find_if(v.begin(), v.end(), [&](const Hook& h) { return h.handle == hook; });
    if (it == v.end()) {
      // A hook that removed itself while running: nothing follows it that
      // could be found, so the chain ends here.
      return 0;
    }
    kind = it->kind;
  }
  // The lock was released in between, so the hook may be gone by now; NextHook then finds nothing
  // and the result is 0.
  Hook next{};
  if (!NextHook(kind, hook, &next))
    return 0;
  return next.proc(code, wParam, lParam);
}

extern "C" BOOL WINAPI CallMsgFilterW(LPMSG msg, int code)
{
  if (!msg)
    return FALSE;
  // The system-wide filter goes first, and a non-zero result from it keeps the WH_MSGFILTER hooks
  // from being called.
  if (HasHooks(WH_SYSMSGFILTER) && CallHooks(WH_SYSMSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg)))
    return TRUE;
  return HasHooks(WH_MSGFILTER) && CallHooks(WH_MSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg));
}

/*
 * Guards the instrument with one mutex per process, and waits for it while still answering
 * messages sent from other threads, which could otherwise block on the waiting thread.
 */
#include "appcore/InstrumentLock.h"

#include <windows.h>

CMutex& InstrumentLock()
{
  static CMutex lock(FALSE, nullptr);
  return lock;
}

bool WaitServingSentMessages(HANDLE object, DWORD timeoutMs)
{
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    // Measured from the start each round, so served messages do not extend the limit: 300 ms into
    // 1000, 700 remain.
    const ULONGLONG elapsed = GetTickCount64() - start;
    const DWORD remaining =
        timeoutMs == INFINITE ? INFINITE : (elapsed >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - elapsed));
    const DWORD result = MsgWaitForMultipleObjects(1, &object, FALSE, remaining, QS_SENDMESSAGE);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0)
      return true;
    if (result != WAIT_OBJECT_0 + 1)
      return false;
    // Serves what was sent to this thread; nothing posted is taken.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  }
}

bool LockInstrumentServingMessages(DWORD timeoutMs)
{
  return WaitServingSentMessages(static_cast<HANDLE>(InstrumentLock()), timeoutMs);
}

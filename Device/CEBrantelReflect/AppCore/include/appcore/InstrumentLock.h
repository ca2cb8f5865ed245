// The one lock that serialises every use of the instrument: the measurement
// worker holds it for a whole run, the live-fibre detector for one reading,
// the VFL while it is on.
#pragma once

#include <afxmt.h>

// Unnamed, created unowned at first use.
CMutex& InstrumentLock();

// A wait for the lock on a thread with windows: sent messages keep being
// served while it waits (a worker holding the lock may be blocked sending to
// this thread), and it gives up after the time-out. True when taken; the
// caller then releases it with InstrumentLock().Unlock().
bool LockInstrumentServingMessages(DWORD timeoutMs);

// How long the UI thread's own engine calls wait for the lock.
constexpr DWORD kUiInstrumentLockTimeoutMs = 3000;

// Scoped form of the wait above.
class CInstrumentAccess {
public:
  explicit CInstrumentAccess(DWORD timeoutMs = kUiInstrumentLockTimeoutMs)
      : locked_(LockInstrumentServingMessages(timeoutMs))
  {}
  ~CInstrumentAccess()
  {
    if (locked_)
      InstrumentLock().Unlock();
  }
  CInstrumentAccess(const CInstrumentAccess&) = delete;
  CInstrumentAccess& operator=(const CInstrumentAccess&) = delete;
  bool IsLocked() const { return locked_; }

private:
  bool locked_;
};

// Waits for a handle while serving messages sent to the calling thread.
bool WaitServingSentMessages(HANDLE object, DWORD timeoutMs);

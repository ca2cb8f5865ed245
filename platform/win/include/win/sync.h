// Synchronisation objects: events, mutexes, semaphores, waits, critical
// sections and interlocked operations.
//
// Unnamed objects live in this process. Named events, mutexes and semaphores
// are shared by every process of one machine (one machine root, standin/path.h);
// they share one namespace, and names are case-sensitive.
//
// Waits:
// - WaitForSingleObject/WaitForMultipleObjects return WAIT_OBJECT_0 + i,
//   WAIT_ABANDONED_0 + i (a mutex whose owner thread or process ended without
//   releasing it; the caller owns it now), WAIT_TIMEOUT or WAIT_FAILED.
//   A time-out of 0 only tests; INFINITE never times out.
// - Wait-any reports the lowest index that is signalled. Wait-all takes every
//   event, mutex and semaphore in one step (or none of them); threads and
//   processes are tested first, as they stay signalled once signalled.
// - A change of a local object wakes its waiters at once. A wait on one named
//   object (alone or with local ones) sleeps until that object changes. A
//   wait on several named objects looks at the others every few
//   milliseconds, and so does a wait on a named mutex held by another thread
//   (so that the end of its owner is seen).
// - Cooperative stop (win/thread.h): once TerminateThread has been asked for
//   a thread, each of its waits with a time-out other than 0 fails at once
//   with WAIT_FAILED and GetLastError() == ERROR_OPERATION_ABORTED; waits with
//   time-out 0 still test.
// - PulseEvent releases the threads that are waiting at that moment (all of
//   them for a manual-reset event, one of them for auto-reset) and leaves
//   the event reset. A wait-all that the pulse cannot complete misses it.
//
// Named objects and their lifetime: each named object is one small block in
// /dev/shm, found by a hash of the machine root and the name. The block
// counts the processes that hold it; the last close removes it. A process
// that ends without closing (killed) leaves its count behind: the next
// process that creates or opens the name sees that no live process holds it
// and starts a new object in its place.
#pragma once

#include <functional>

#include "win/error.h"
#include "win/types.h"

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

#define ERROR_TOO_MANY_POSTS 298L

#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000L
#endif
#ifndef STANDARD_RIGHTS_REQUIRED
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
#endif
#define EVENT_MODIFY_STATE 0x0002
#define EVENT_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3)
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | MUTEX_MODIFY_STATE)
#define SEMAPHORE_MODIFY_STATE 0x0002
#define SEMAPHORE_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3)

// EventModify functions of the instrument's system.
#define EVENT_PULSE 1
#define EVENT_RESET 2
#define EVENT_SET 3

// A critical section embedded in the caller's structures. Storage holds the
// real lock; the other fields follow the owner for debugging.
typedef struct _RTL_CRITICAL_SECTION {
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  ULONG_PTR SpinCount;
  alignas(8) BYTE Storage[64];
} RTL_CRITICAL_SECTION, CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;

extern "C" {
HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                           LPCWSTR lpName);
HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                           LPCSTR lpName);
HANDLE WINAPI OpenEventW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
HANDLE WINAPI OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
BOOL WINAPI SetEvent(HANDLE hEvent);
BOOL WINAPI ResetEvent(HANDLE hEvent);
BOOL WINAPI PulseEvent(HANDLE hEvent);
BOOL WINAPI EventModify(HANDLE hEvent, DWORD func);

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
HANDLE WINAPI OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
BOOL WINAPI ReleaseMutex(HANDLE hMutex);

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount,
                               LPCWSTR lpName);
HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount,
                               LPCSTR lpName);
HANDLE WINAPI OpenSemaphoreW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
}

#define CreateEvent CreateEventW
#define OpenEvent OpenEventW
#define CreateMutex CreateMutexW
#define OpenMutex OpenMutexW
#define CreateSemaphore CreateSemaphoreW
#define OpenSemaphore OpenSemaphoreW

// Interlocked operations: sequentially consistent, as the originals' are.
inline LONG InterlockedIncrement(LONG volatile* addend) { return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* addend) { return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST); }
// Returns the value before the exchange.
inline LONG InterlockedExchange(LONG volatile* target, LONG value)
{
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// Returns the value before the addition.
inline LONG InterlockedExchangeAdd(LONG volatile* addend, LONG value)
{
  return __atomic_fetch_add(addend, value, __ATOMIC_SEQ_CST);
}
// Stores exchange when *destination equals comparand; returns the value found.
inline LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand)
{
  __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value)
{
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* destination, PVOID exchange, PVOID comparand)
{
  __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

namespace win::detail {

// The wait behind WaitForMultipleObjects with one more condition, for waits
// that also end on something that is no kernel object (a message queue for
// MsgWaitForMultipleObjects). `ready` is tested with the objects, each time
// NotifyWaiters() is called (whoever makes it true calls that); when it
// holds, the result is WAIT_OBJECT_0 + nCount.
DWORD WaitForObjectsOr(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds,
                       const std::function<bool()>& ready);

}  // namespace win::detail

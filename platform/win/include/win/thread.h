// Threads: creation, ids, priorities, exit codes, and cooperative stop.
//
// Thread handles are waitable and become signalled when the thread ends.
// Thread ids are the host's thread ids. GetCurrentThread() is the pseudo
// handle that stands for the calling thread wherever a thread handle goes.
//
// Suspension: CreateThread with CREATE_SUSPENDED keeps the thread from
// starting until ResumeThread brings its suspend count to 0; SuspendThread
// raises that count while the thread has not started. A running thread cannot
// be suspended: SuspendThread then fails with ERROR_NOT_SUPPORTED.
//
// Priorities follow the instrument's system (0 time-critical ... 3 normal ...
// 7 idle); they are kept and reported, and change nothing in scheduling.
//
// TerminateThread is cooperative. It asks the thread to stop and returns at
// once; the thread's exit code becomes the one given. From then on, every
// blocking wait of that thread returns at once: WaitForSingleObject and
// WaitForMultipleObjects fail with ERROR_OPERATION_ABORTED, Sleep returns
// early, and blocking calls that registered a ScopedStopCallback (sockets)
// are woken and fail. The thread then runs on to the end of its routine,
// which should look at ThreadStopRequested() in any loop that does not wait;
// its handle is signalled when it ends, so "terminate and wait" works as
// written. Critical sections are not interrupted. A thread that was never
// started ends without running its routine. TerminateThread of the calling
// thread is ExitThread.
#pragma once

#include <functional>
#include <memory>

#include "win/types.h"

#ifndef STILL_ACTIVE
#define STILL_ACTIVE 259
#endif
#ifndef CREATE_SUSPENDED
#define CREATE_SUSPENDED 0x00000004
#endif
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000

#define THREAD_PRIORITY_TIME_CRITICAL 0
#define THREAD_PRIORITY_HIGHEST 1
#define THREAD_PRIORITY_ABOVE_NORMAL 2
#define THREAD_PRIORITY_NORMAL 3
#define THREAD_PRIORITY_BELOW_NORMAL 4
#define THREAD_PRIORITY_LOWEST 5
#define THREAD_PRIORITY_ABOVE_IDLE 6
#define THREAD_PRIORITY_IDLE 7
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

extern "C" {
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                           LPDWORD lpThreadId);
DWORD WINAPI ResumeThread(HANDLE hThread);
DWORD WINAPI SuspendThread(HANDLE hThread);
BOOL WINAPI TerminateThread(HANDLE hThread, DWORD dwExitCode);
__attribute__((noreturn)) void WINAPI ExitThread(DWORD dwExitCode);
BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
DWORD WINAPI GetCurrentThreadId();
HANDLE WINAPI GetCurrentThread();
DWORD WINAPI GetThreadId(HANDLE hThread);
BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority);
int WINAPI GetThreadPriority(HANDLE hThread);
}

namespace win {

// True once TerminateThread has been asked for the calling thread.
bool ThreadStopRequested();

// Registers, for its lifetime, a callback that runs when the calling thread
// is asked to stop (on the thread that asks). A blocking call creates one
// around its blocking step to wake itself, e.g. by shutting its socket down.
// When the stop was asked before, the callback runs at once in the
// constructor. The destructor waits for a callback that is running.
class ScopedStopCallback {
public:
  explicit ScopedStopCallback(std::function<void()> wake);
  ~ScopedStopCallback();
  ScopedStopCallback(const ScopedStopCallback&) = delete;
  ScopedStopCallback& operator=(const ScopedStopCallback&) = delete;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace win

namespace win::detail {

class KernelObject;

// The calling thread's object, which GetCurrentThread() stands for (for
// DuplicateHandle of that pseudo handle).
std::shared_ptr<KernelObject> CurrentThreadObject();

// Sleeps for ms milliseconds (INFINITE: until stopped) of real time unless
// the calling thread is asked to stop first. False when woken by a stop.
bool InterruptibleSleep(DWORD ms);

}  // namespace win::detail

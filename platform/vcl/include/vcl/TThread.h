// Threads of the class library.
//
// A TThread runs Execute on its own thread, started at once or, when made
// suspended, at Start (or Resume). "At once" is at the end of TThread's own
// constructor, while a derived class is still being built: a derived class
// is therefore made suspended and started when it is complete (Start() at
// the end of its constructor, or by its creator). Terminate only sets the flag that
// Execute looks at (Terminated). When Execute ends (it is not run at all
// when the thread was asked to terminate before it began), the thread is
// Finished, OnTerminate runs on the main thread, and a thread with
// FreeOnTerminate deletes itself. An exception that leaves Execute is kept
// as FatalException.
//
// The main thread is the one that loaded the library. Synchronize runs a
// method there and waits for it; Queue hands it over without waiting. Both
// go into one list, so they run in the order they were made, when the main
// thread calls CheckSynchronize: its message loop does (TApplication), the
// application's window does on the WM_NULL every hand-over posts to it
// (so modal loops serve them too), and WaitFor does while it waits, so a
// main thread waiting for a worker that synchronises does not lock up.
// From the main thread both run the method at once. An exception in a
// synchronised method is raised again in the thread that asked for it.
//
// Deleting a thread that still runs terminates it and waits for it; one
// that was never started ends without running Execute. That wait is in
// ~TThread, after the derived parts are gone: a derived class whose Execute
// uses its own members calls Terminate() and WaitFor() in its destructor. Queued methods of a
// thread that is deleted are dropped.
#pragma once

#include <atomic>
#include <exception>
#include <functional>

#include "vcl/Exception.h"
#include "vcl/TObject.h"
#include "win/types.h"

namespace vcl {

class EThread : public Exception {
public:
  explicit EThread(const UnicodeString& message) : Exception(message) {}
};

using TThreadMethod = std::function<void()>;

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread : public TObject {
public:
  explicit TThread(bool CreateSuspended);
  ~TThread() override;

  // Starts a thread made suspended; EThread when it already runs or ran.
  void Start();
  void Resume() { Start(); }
  void Terminate();
  // Waits for the end of Execute and gives ReturnValue. On the main thread
  // it serves synchronised and queued methods and sent messages meanwhile.
  // EThread for a thread that frees itself (it may be gone before the wait
  // ends) and for one that was never started (the wait would never end).
  int WaitFor();

  bool Terminated() const { return terminated_.load(); }
  bool Finished() const { return finished_.load(); }
  bool Suspended() const { return suspended_.load(); }
  bool Started() const { return started_.load(); }
  HANDLE Handle() const { return handle_; }
  DWORD ThreadID() const { return threadId_; }
  TThreadPriority Priority() const;
  void SetPriority(TThreadPriority Value);

  // The exception that ended Execute (an Exception of the library; any
  // other is kept as an Exception with its text), null when none.
  Exception* FatalException() const;

  std::atomic<bool> FreeOnTerminate{false};
  TNotifyEvent OnTerminate;

  // The static forms; AThread may be null (any thread can use them).
  static void Synchronize(TThread* AThread, TThreadMethod AMethod);
  static void Queue(TThread* AThread, TThreadMethod AMethod);
  // Drops the queued methods of AThread that have not run yet.
  static void RemoveQueuedEvents(TThread* AThread);

protected:
  virtual void Execute() = 0;
  // Runs OnTerminate on the main thread.
  virtual void DoTerminate();
  void Synchronize(TThreadMethod AMethod) { Synchronize(this, std::move(AMethod)); }
  void Queue(TThreadMethod AMethod) { Queue(this, std::move(AMethod)); }

  int ReturnValue = 0;

private:
  static DWORD WINAPI ThreadProc(LPVOID self);

  HANDLE handle_ = nullptr;
  DWORD threadId_ = 0;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> suspended_{false};
  std::atomic<bool> started_{false};
  std::exception_ptr fatal_;
};

// The id of the main thread.
extern DWORD MainThreadID;

// Runs, on the main thread, the synchronised and queued methods handed over
// so far; waits up to Timeout ms (of the process clock) for one first. True
// when any ran. EThread on another thread.
bool CheckSynchronize(int Timeout = 0);

}  // namespace vcl

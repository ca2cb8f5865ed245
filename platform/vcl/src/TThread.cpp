/*
 * Runs Execute on a Windows thread of its own and lets workers hand methods to the main thread.
 * Synchronize and Queue put a request on one shared list, signal its event and wake the main
 * thread; CheckSynchronize takes the requests off there in order and runs them, and a Synchronize
 * caller sleeps until its own is done. The main thread also serves this list while it waits for a
 * thread to end, or the two could block each other. A thread can be started once.
 */
#include "vcl/TThread.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "SyncWake.h"
#include "vcl/Format.h"
#include "vcl/TApplication.h"
#include "win/handle.h"
#include "win/sync.h"
#include "win/thread.h"
#include "win/user.h"

namespace vcl {

// Taken during static initialisation, so the thread that runs it counts as the main thread.
DWORD MainThreadID = GetCurrentThreadId();

namespace {

// Shared by the list and a waiting worker. done is read and written under the lock of SyncState;
// error is filled in before done is set, so the worker may read it once it has seen done.
struct SyncRequest {
  TThread* thread = nullptr;
  TThreadMethod method;
  bool synchronous = false;
  bool done = false;
  std::exception_ptr error;
};

struct SyncState {
  std::mutex lock;
  std::condition_variable finished;
  std::deque<std::shared_ptr<SyncRequest>> list;
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // set while the list is not empty
  std::atomic<HWND> wakeWindow{nullptr};
};

SyncState& Sync()
{
  static SyncState* state = new SyncState;  // lives to the end: workers may still hand over at exit
  return *state;
}

bool OnMainThread() { return GetCurrentThreadId() == MainThreadID; }

void HandOver(const std::shared_ptr<SyncRequest>& request)
{
  SyncState& s = Sync();
  {
    // List and event change under one lock, so the event cannot be reset between a push and its
    // signal.
    std::lock_guard g(s.lock);
    s.list.push_back(request);
    SetEvent(s.event);
  }
  detail::WakeMainThread();
}

// Waits on the main thread for `handle`, serving hand-overs and sent
// messages meanwhile.
void MainThreadWait(HANDLE handle)
{
  // The thread's handle stands first, so its end wins when both are signalled.
  HANDLE handles[2] = {handle, Sync().event};
  for (;;) {
    // Sent messages end the wait, as a worker inside SendMessage to one of our windows would
    // otherwise never finish. Posted ones stay queued.
    DWORD r = MsgWaitForMultipleObjects(2, handles, FALSE, INFINITE, QS_SENDMESSAGE);
    if (r == WAIT_OBJECT_0)
      break;
    if (r == WAIT_OBJECT_0 + 1) {
      CheckSynchronize();
    } else if (r == WAIT_OBJECT_0 + 2) {
      MSG m;
      PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // runs the sent messages
    } else {
      // The main thread itself was asked to stop: fall back to a plain wait.
      WaitForSingleObject(handle, INFINITE);
      break;
    }
  }
}

// Indexed by TThreadPriority, so the order must follow that enumeration.
const int kPriorities[] = {
    THREAD_PRIORITY_IDLE,           // tpIdle
    THREAD_PRIORITY_LOWEST,         // tpLowest
    THREAD_PRIORITY_BELOW_NORMAL,   // tpLower
    THREAD_PRIORITY_NORMAL,         // tpNormal
    THREAD_PRIORITY_ABOVE_NORMAL,   // tpHigher
    THREAD_PRIORITY_HIGHEST,        // tpHighest
    THREAD_PRIORITY_TIME_CRITICAL,  // tpTimeCritical
};

}  // namespace

namespace detail {

void SetSyncWakeWindow(HWND window) { Sync().wakeWindow.store(window); }

// Clears the window only if it is still the registered one; a late call for an old window leaves
// its successor in place.
void ClearSyncWakeWindow(HWND window) { Sync().wakeWindow.compare_exchange_strong(window, nullptr); }

void WakeMainThread()
{
  HWND window = Sync().wakeWindow.load();
  if (window && PostMessageW(window, WM_NULL, 0, 0))
    return;
  // Without the application's window the main loop still wakes; a main
  // thread without a queue is not in a loop and finds the list later.
  PostThreadMessageW(MainThreadID, WM_NULL, 0, 0);
}

}  // namespace detail

bool CheckSynchronize(int Timeout)
{
  if (!OnMainThread())
    throw EThread(
        Format(u"CheckSynchronize called from thread %u, which is not the main thread", GetCurrentThreadId()));
  SyncState& s = Sync();
  // Timeout is in milliseconds; with zero or less nothing is waited for, but requests already
  // listed still run.
  if (Timeout > 0)
    WaitForSingleObject(s.event, static_cast<DWORD>(Timeout));
  bool ran = false;
  // One at a time, so that a method that pumps messages (a message box)
  // and so comes back here keeps the order.
  for (;;) {
    std::shared_ptr<SyncRequest> request;
    {
      // Held just long enough to take one request. Running the method under the lock would block
      // every worker that hands over, and a nested CheckSynchronize would lock up.
      std::lock_guard g(s.lock);
      if (s.list.empty()) {
        ResetEvent(s.event);
        break;
      }
      request = s.list.front();
      s.list.pop_front();
    }
    ran = true;
    if (request->synchronous) {
      try {
        request->method();
      } catch (...) {
        // Kept for the worker, where Synchronize throws it again.
        request->error = std::current_exception();
      }
      std::lock_guard g(s.lock);
      request->done = true;
      // All waiters share this condition, so each is woken and checks its own request.
      s.finished.notify_all();
    } else {
      try {
        request->method();
      } catch (...) {
        // Nobody waits for a queued method, so its exception goes to the application.
        if (Application)
          Application->HandleException(request->thread);
      }
    }
  }
  return ran;
}

TThread::TThread(bool CreateSuspended)
{
  // The application's window is what hand-overs wake; make it now while
  // on the main thread.
  if (OnMainThread() && Application)
    Application->Handle();
  // Created suspended whatever the argument says, so that handle_ and the flags are set before
  // ThreadProc can run; Start lets it go.
  handle_ = CreateThread(nullptr, 0, &TThread::ThreadProc, this, CREATE_SUSPENDED, &threadId_);
  if (!handle_)
    throw EThread(Format(u"Thread creation error (%d)", static_cast<int>(GetLastError())));
  suspended_ = true;
  if (!CreateSuspended)
    Start();
}

TThread::~TThread()
{
  // A thread that deletes itself must not wait here, as its handle is signalled only after it has
  // ended.
  if (handle_ && !finished_.load() && GetCurrentThreadId() != threadId_) {
    Terminate();
    if (started_.load()) {
      if (OnMainThread())
        MainThreadWait(handle_);
      else
        WaitForSingleObject(handle_, INFINITE);
    } else {
      // Never started: it ends without running its routine.
      TerminateThread(handle_, 0);
      WaitForSingleObject(handle_, INFINITE);
    }
  }
  // Requests still queued for this thread carry a pointer to it, which would soon be dangling.
  RemoveQueuedEvents(this);
  if (handle_)
    CloseHandle(handle_);
}

void TThread::Start()
{
  if (started_.load() || !suspended_.load())
    throw EThread(u"Cannot call Start on a running or finished thread");
  // Both flags change before the thread is resumed, so it never sees itself as not started.
  started_ = true;
  suspended_ = false;
  ResumeThread(handle_);
}

// Sets a flag and stops nothing by force: Execute has to check it and return. If it is set before
// ThreadProc begins, Execute is skipped.
void TThread::Terminate() { terminated_ = true; }

int TThread::WaitFor()
{
  if (FreeOnTerminate.load())
    throw EThread(u"Cannot wait for a thread that frees itself on termination");
  if (!started_.load())
    throw EThread(u"Cannot wait for a thread that was not started");
  if (GetCurrentThreadId() == threadId_)
    throw EThread(u"A thread cannot wait for itself");
  // A worker may be blocked in Synchronize, if only to run OnTerminate, so the main thread has to
  // keep serving the list or neither would go on.
  if (OnMainThread())
    MainThreadWait(handle_);
  else
    WaitForSingleObject(handle_, INFINITE);
  DWORD code = 0;
  // The exit code is the ReturnValue that ThreadProc returned.
  GetExitCodeThread(handle_, &code);
  return static_cast<int>(code);
}

TThreadPriority TThread::Priority() const
{
  int p = GetThreadPriority(handle_);
  // A system priority that is not in the table is reported as tpNormal.
  for (size_t i = 0; i < std::size(kPriorities); ++i)
    if (kPriorities[i] == p)
      return static_cast<TThreadPriority>(i);
  return tpNormal;
}

void TThread::SetPriority(TThreadPriority Value)
{
  SetThreadPriority(handle_, kPriorities[static_cast<size_t>(Value)]);
}

Exception* TThread::FatalException() const
{
  if (!fatal_)
    return nullptr;
  // The kept exception object lives as long as fatal_ holds it.
  try {
    std::rethrow_exception(fatal_);
  } catch (Exception& e) {
    return &e;
  } catch (...) {
    return nullptr;
  }
}

void TThread::DoTerminate()
{
  // OnTerminate runs on the main thread, and this thread does not end before the handler returns.
  if (OnTerminate)
    Synchronize([this] { OnTerminate(this); });
}

DWORD WINAPI TThread::ThreadProc(LPVOID self)
{
  auto* thread = static_cast<TThread*>(self);
  if (!thread->Terminated()) {
    try {
      thread->Execute();
    } catch (Exception&) {
      thread->fatal_ = std::current_exception();
    } catch (std::exception& e) {
      // Other exceptions are wrapped in an Exception, the one type that FatalException hands out.
      thread->fatal_ = std::make_exception_ptr(Exception(UnicodeString(e.what())));
    } catch (...) {
      thread->fatal_ = std::make_exception_ptr(Exception(u"Unknown exception in thread"));
    }
  }
  // Both are copied before OnTerminate runs and the object may be deleted; a ReturnValue set in
  // that handler no longer changes the exit code.
  bool freeThread = thread->FreeOnTerminate.load();
  int result = thread->ReturnValue;
  thread->finished_ = true;
  try {
    thread->DoTerminate();
  } catch (Exception&) {
    // An exception from Execute takes precedence over a later one.
    if (!thread->fatal_)
      thread->fatal_ = std::current_exception();
  } catch (...) {}
  if (freeThread)
    delete thread;
  return static_cast<DWORD>(result);
}

void TThread::Synchronize(TThread* AThread, TThreadMethod AMethod)
{
  if (!AMethod)
    return;
  // On the main thread the method runs at once; waiting for the list would mean waiting for
  // itself.
  if (OnMainThread()) {
    AMethod();
    return;
  }
  auto request = std::make_shared<SyncRequest>();
  request->thread = AThread;
  request->method = std::move(AMethod);
  request->synchronous = true;
  HandOver(request);
  SyncState& s = Sync();
  {
    std::unique_lock g(s.lock);
    // The condition also wakes for other requests, hence the test of this one's done.
    s.finished.wait(g, [&] { return request->done; });
  }
  if (request->error)
    std::rethrow_exception(request->error);
}

void TThread::Queue(TThread* AThread, TThreadMethod AMethod)
{
  if (!AMethod)
    return;
  // Here too the call is direct and not deferred: on the main thread the method has run when Queue
  // returns.
  if (OnMainThread()) {
    AMethod();
    return;
  }
  auto request = std::make_shared<SyncRequest>();
  request->thread = AThread;
  request->method = std::move(AMethod);
  HandOver(request);
}

void TThread::RemoveQueuedEvents(TThread* AThread)
{
  SyncState& s = Sync();
  std::lock_guard g(s.lock);
  // Synchronous requests stay, since their callers sleep until they are marked done.
  std::erase_if(s.list, [&](const std::shared_ptr<SyncRequest>& r) { return !r->synchronous && r->thread == AThread; });
  if (s.list.empty())
    ResetEvent(s.event);
}

}  // namespace vcl

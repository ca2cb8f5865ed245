// Threads of the class library: workers, user-interface threads with their
// own loop and thread messages, and their objects' lifetime.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <atomic>

#include "win/handle.h"
#include "win/sync.h"

namespace {

std::atomic<int> g_workerRuns{0};
std::atomic<CWinThread*> g_seenThread{nullptr};

UINT Worker(LPVOID param)
{
  g_seenThread = AfxGetThread();
  g_workerRuns += *static_cast<int*>(param);
  return 7;
}

TEST(ThreadTest, WorkerRunsItsFunctionAndKeepsItsExitCode)
{
  int add = 3;
  g_workerRuns = 0;
  CWinThread* t = AfxBeginThread(&Worker, &add, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(t, nullptr);
  // Suspended: nothing ran yet, and the object can be kept past the end.
  EXPECT_EQ(g_workerRuns.load(), 0);
  EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
  t->m_bAutoDelete = FALSE;
  t->ResumeThread();
  ASSERT_EQ(WaitForSingleObject(t->m_hThread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t->m_hThread, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(g_workerRuns.load(), 3);
  // The worker's own thread object is the one AfxBeginThread returned.
  EXPECT_EQ(g_seenThread.load(), t);
  EXPECT_NE(t->m_nThreadID, GetCurrentThreadId());
  delete t;
  EXPECT_EQ(AfxBeginThread(static_cast<AFX_THREADPROC>(nullptr), nullptr), nullptr);
}

constexpr UINT WM_WORK = WM_APP + 3;

HANDLE g_ready = nullptr;
HANDLE g_gone = nullptr;
std::atomic<int> g_work{0};
std::atomic<int> g_idles{0};
std::atomic<int> g_exitSeen{0};

class CWorkThread : public CWinThread {
  DECLARE_DYNCREATE(CWorkThread)

public:
  BOOL InitInstance() override
  {
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists
    return TRUE;
  }
  int ExitInstance() override
  {
    g_exitSeen = CWinThread::ExitInstance();
    return g_exitSeen;
  }
  BOOL OnIdle(LONG lCount) override
  {
    // The loop runs and found its queue empty.
    if (++g_idles == 1)
      SetEvent(g_ready);
    return CWinThread::OnIdle(lCount);
  }
  ~CWorkThread() override { SetEvent(g_gone); }
  LRESULT OnWork(WPARAM w, LPARAM)
  {
    g_work += static_cast<int>(w);
    if (g_work >= 6)
      PostQuitMessage(42);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CWorkThread, CWinThread)

BEGIN_MESSAGE_MAP(CWorkThread, CWinThread)
ON_THREAD_MESSAGE(WM_WORK, &CWorkThread::OnWork)
END_MESSAGE_MAP()

TEST(ThreadTest, UserInterfaceThreadRunsItsLoopUntilQuit)
{
  g_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_gone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_work = 0;
  CWinThread* t = AfxBeginThread(RUNTIME_CLASS(CWorkThread));
  ASSERT_NE(t, nullptr);
  DWORD id = t->m_nThreadID;
  ASSERT_EQ(WaitForSingleObject(g_ready, INFINITE), WAIT_OBJECT_0);
  for (int i = 1; i <= 3; ++i)
    EXPECT_TRUE(PostThreadMessageW(id, WM_WORK, static_cast<WPARAM>(i), 0));
  // The object deletes itself when the loop ends.
  ASSERT_EQ(WaitForSingleObject(g_gone, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(g_work.load(), 6);
  EXPECT_EQ(g_exitSeen.load(), 42);
  EXPECT_GT(g_idles.load(), 0);
  CloseHandle(g_ready);
  CloseHandle(g_gone);
  // A class that is not a thread is refused.
  EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWnd)), nullptr);
}

}  // namespace

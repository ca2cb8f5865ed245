// A thread of the class library: a worker running one function, or a
// user-interface thread with its own message loop (Run) that offers every
// message to PreTranslateMessage and does idle work (OnIdle) when the queue
// is empty. AfxBeginThread starts both kinds.
#pragma once

#include "mfc/CCmdTarget.h"
#include "win/thread.h"

class CWnd;

typedef UINT (*AFX_THREADPROC)(LPVOID);

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)

public:
  CWinThread();
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  ~CWinThread() override;

  CWnd* m_pMainWnd = nullptr;
  CWnd* m_pActiveWnd = nullptr;
  // The object deletes itself when its thread ends.
  BOOL m_bAutoDelete = TRUE;
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  LPVOID m_pThreadParams = nullptr;
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
  operator HANDLE() const { return m_hThread; }
  int GetThreadPriority();
  BOOL SetThreadPriority(int nPriority);
  DWORD SuspendThread();
  DWORD ResumeThread();
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
  virtual CWnd* GetMainWnd();

  // User-interface threads.
  virtual BOOL InitInstance();
  virtual int ExitInstance();
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Retrieves and dispatches one message; FALSE on WM_QUIT.
  virtual BOOL PumpMessage();
  // TRUE while more idle work is wanted (lCount counts the calls since the
  // last message).
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL IsIdleMessage(MSG* pMsg);
  // Thread messages (no window) through the ON_THREAD_MESSAGE entries.
  BOOL DispatchThreadMessageEx(MSG* pMsg);
  // Deletes the object when m_bAutoDelete.
  virtual void Delete();

protected:
  DECLARE_MESSAGE_MAP()

private:
  friend DWORD WINAPI AfxThreadEntry(LPVOID);
  MSG m_lastIdle{};  // the last mouse move, to tell repeated ones apart
};

// The thread's object (the application on its main thread), or nullptr.
CWinThread* AfxGetThread();
// A worker thread running pfn(pParam); nullptr when it could not start.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// A user-interface thread of a class made with DECLARE_DYNCREATE.
CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Ends the calling thread of the library with the exit code.
[[noreturn]] void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);
// One message through the calling thread's loop (PreTranslateMessage, then
// dispatch); FALSE on WM_QUIT.
BOOL AfxPumpMessage();
BOOL AfxPreTranslateMessage(MSG* pMsg);
BOOL AfxIsIdleMessage(MSG* pMsg);
// The message the calling thread's loop retrieved last.
MSG* AfxGetCurrentMessage();
// The calling thread's main window (its CWinThread's), or nullptr.
CWnd* AfxGetMainWnd();

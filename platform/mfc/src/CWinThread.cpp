/*
 * Runs worker and message-loop threads, each tied to a CWinThread through currentThread in the
 * thread state. AfxBeginThread makes the object, and Start creates the thread suspended;
 * AfxThreadEntry then calls the given procedure, or else goes through InitInstance, Run and
 * ExitInstance. Run alternates idle work with pumping, and a pumped message is kept in msgCur,
 * where the idle test and the exit code find it. EndOfThread comes last on a thread, since it
 * clears the state and may delete the object.
 */
#include "mfc/CWinThread.h"

#include "AfxThreadState.h"
#include "SafeHwnd.h"
#include "mfc/CWnd.h"
#include "win/handle.h"
#include "win/thread.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pThreadParams(pParam), m_pfnThreadProc(pfnThreadProc)
{}

CWinThread::~CWinThread()
{
  // Closing the handle does not stop the thread, so an object may be deleted by its own thread
  // while that still runs.
  if (m_hThread != nullptr)
    CloseHandle(m_hThread);
  AfxThreadState& st = AfxGetThreadState();
  if (st.currentThread == this)
    st.currentThread = nullptr;
}

namespace {

void EndOfThread(CWinThread* pThread, BOOL bDelete)
{
  AfxThreadState& st = AfxGetThreadState();
  // Cleared before the object can be deleted, so AfxGetThread does not return a dead pointer
  // during the cleanup below.
  st.currentThread = nullptr;
  st.tempLock = 0;
  CWnd::DeleteTempMap();
  if (bDelete && pThread != nullptr)
    pThread->Delete();
}

}  // namespace

DWORD WINAPI AfxThreadEntry(LPVOID param)
{
  auto* pThread = static_cast<CWinThread*>(param);
  AfxGetThreadState().currentThread = pThread;
  UINT code;
  if (pThread->m_pfnThreadProc != nullptr) {
    code = pThread->m_pfnThreadProc(pThread->m_pThreadParams);
  } else if (!pThread->InitInstance()) {
    code = static_cast<UINT>(pThread->ExitInstance());
  } else {
    code = static_cast<UINT>(pThread->Run());
  }
  // The exit code is already in a local, because this call may delete pThread; nothing after it
  // may touch the object.
  EndOfThread(pThread, TRUE);
  return code;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
  // Made suspended so the handle and id are set before the thread runs.
  m_hThread = ::CreateThread(lpSecurityAttrs, nStackSize, &AfxThreadEntry, this, dwCreateFlags | CREATE_SUSPENDED,
                             &m_nThreadID);
  if (m_hThread == nullptr)
    return FALSE;
  if (!(dwCreateFlags & CREATE_SUSPENDED))
    ::ResumeThread(m_hThread);
  return TRUE;
}

int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
BOOL CWinThread::SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }
DWORD CWinThread::SuspendThread() { return ::SuspendThread(m_hThread); }
DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
  return ::PostThreadMessageW(m_nThreadID, message, wParam, lParam);
}

CWnd* CWinThread::GetMainWnd()
{
  // An active window, when set, takes the place of the main window for message translation and as
  // message box owner.
  if (m_pActiveWnd != nullptr)
    return m_pActiveWnd;
  return m_pMainWnd;
}

BOOL CWinThread::InitInstance()
{
  // With FALSE, AfxThreadEntry goes straight to ExitInstance, so a class that wants the message
  // loop must override this and return TRUE.
  return FALSE;  // a thread class says what it does
}

int CWinThread::ExitInstance() { return static_cast<int>(AfxGetCurrentMessage()->wParam); }

int CWinThread::Run()
{
  bool idle = true;
  LONG idleCount = 0;
  MSG peek;
  for (;;) {
    // While the queue is empty, OnIdle is called with 0, 1, 2 and so on until it returns FALSE.
    // After that the thread sleeps inside PumpMessage until a message comes.
    while (idle && !::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idleCount++))
        idle = false;
    }
    // Drains the queue before idle work gets another turn. Only a message that passes
    // IsIdleMessage starts a new round at count 0.
    do {
      if (!PumpMessage())
        return ExitInstance();
      if (IsIdleMessage(AfxGetCurrentMessage())) {
        idle = true;
        idleCount = 0;
      }
    } while (::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE));
  }
}

namespace {

BOOL InternalPumpMessage()
{
  // Reads straight into the thread's msgCur so that handlers, Run and ExitInstance can see the
  // message. A nested loop on the same thread overwrites it.
  MSG& msg = AfxGetThreadState().msgCur;
  // GetMessage returns zero for WM_QUIT, which stays in msgCur for ExitInstance to read.
  if (!::GetMessageW(&msg, nullptr, 0, 0))
    return FALSE;
  // WM_KICKIDLE serves only to wake the loop, so it is dropped here and reaches no window.
  if (msg.message != WM_KICKIDLE && !AfxPreTranslateMessage(&msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return TRUE;
}

}  // namespace

BOOL CWinThread::PumpMessage() { return InternalPumpMessage(); }

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
  // A message without a window was posted to the thread itself, so the thread's message map gets
  // the first chance.
  if (pMsg->hwnd == nullptr && DispatchThreadMessageEx(pMsg))
    return TRUE;
  CWnd* pMainWnd = GetMainWnd();
  if (CWnd::WalkPreTranslateTree(SafeHwndOf(pMainWnd), pMsg))
    return TRUE;
  // Messages of windows outside the main window still pass it.
  if (pMainWnd != nullptr && pMainWnd->m_hWnd != nullptr && pMsg->hwnd != nullptr) {
    CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
    // Windows under the main window are left out here, because the walk above already covered that
    // tree.
    if (pWnd->GetTopLevelParent() != pMainWnd)
      return pMainWnd->PreTranslateMessage(pMsg);
  }
  return FALSE;
}

BOOL CWinThread::OnIdle(LONG lCount)
{
  if (lCount <= 0) {
    CWnd* pMainWnd = m_pMainWnd;
    // A hidden main window has no visible commands to refresh, so the update is skipped.
    if (pMainWnd != nullptr && pMainWnd->m_hWnd != nullptr && pMainWnd->IsWindowVisible()) {
      AfxCallWndProc(pMainWnd, pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
      pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
  }
  // Count 0 updates the commands and then clears the temporary map, higher counts only clear it,
  // and a negative count updates but keeps the map and asks for another call.
  if (lCount >= 0)
    CWnd::DeleteTempMap();
  return lCount < 0;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg)
{
  // Repeated mouse moves and the painting they cause start no idle work.
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    // A move at (10, 20) reported twice is idle-worthy once; the same message at (11, 20) counts
    // again.
    if (m_lastIdle.message == pMsg->message && m_lastIdle.pt.x == pMsg->pt.x && m_lastIdle.pt.y == pMsg->pt.y)
      return FALSE;
    m_lastIdle = *pMsg;
    return TRUE;
  }
  return pMsg->message != WM_PAINT && pMsg->message != 0x0118;
}

BOOL CWinThread::DispatchThreadMessageEx(MSG* pMsg)
{
  AFX_MSGCALL call{pMsg->message, pMsg->wParam, pMsg->lParam, 0, 0, nullptr};
  return DispatchEntries(pMsg->message, 0, 0, AfxSig_thread, call);
}

void CWinThread::Delete()
{
  // Objects with m_bAutoDelete off stay with their creator, even when AfxEndThread is called with
  // bDelete set.
  if (m_bAutoDelete)
    delete this;
}

// ------------------------------------------------------------ functions
CWinThread* AfxGetThread() { return AfxGetThreadState().currentThread; }

CWnd* AfxGetMainWnd()
{
  CWinThread* pThread = AfxGetThread();
  return pThread != nullptr ? pThread->GetMainWnd() : nullptr;
}

// Points into the thread state, so the contents change with the next pumped message; copy whatever
// must last longer.
MSG* AfxGetCurrentMessage() { return &AfxGetThreadState().msgCur; }

namespace {

CWinThread* Start(CWinThread* pThread, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                  LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
  // Suspended regardless of the caller's flags, so that the priority is set before the thread runs
  // its first instruction.
  if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    pThread->Delete();
    return nullptr;
  }
  pThread->SetThreadPriority(nPriority);
  // Once resumed, a thread with m_bAutoDelete on may end and delete its object at any time. A
  // caller that keeps the pointer should start it suspended and turn m_bAutoDelete off before
  // resuming.
  if (!(dwCreateFlags & CREATE_SUSPENDED))
    pThread->ResumeThread();
  return pThread;
}

}  // namespace

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
  if (pfnThreadProc == nullptr)
    return nullptr;
  auto* pThread = new CWinThread(pfnThreadProc, pParam);
  return Start(pThread, nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
  // The class check is what makes the static_cast below valid.
  if (pThreadClass == nullptr || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread)))
    return nullptr;
  CObject* object = pThreadClass->CreateObject();
  if (object == nullptr)
    return nullptr;
  return Start(static_cast<CWinThread*>(object), nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

void AfxEndThread(UINT nExitCode, BOOL bDelete)
{
  // The argument is fetched before EndOfThread clears currentThread. ExitThread does not return or
  // unwind the stack, so destructors of the caller's locals do not run.
  EndOfThread(AfxGetThread(), bDelete);
  ::ExitThread(nExitCode);
}

BOOL AfxPumpMessage()
{
  CWinThread* pThread = AfxGetThread();
  if (pThread != nullptr)
    return pThread->PumpMessage();
  // A thread without a CWinThread can still pump; its messages then go through the plain window
  // walk in AfxPreTranslateMessage.
  return InternalPumpMessage();
}

BOOL AfxPreTranslateMessage(MSG* pMsg)
{
  CWinThread* pThread = AfxGetThread();
  if (pThread != nullptr)
    return pThread->PreTranslateMessage(pMsg);
  return CWnd::WalkPreTranslateTree(nullptr, pMsg);
}

BOOL AfxIsIdleMessage(MSG* pMsg)
{
  CWinThread* pThread = AfxGetThread();
  if (pThread != nullptr)
    return pThread->IsIdleMessage(pMsg);
  // Without a thread object there is no m_lastIdle to compare with, so WM_MOUSEMOVE is refused
  // outright.
  return pMsg->message != WM_PAINT && pMsg->message != 0x0118 && pMsg->message != WM_MOUSEMOVE;
}

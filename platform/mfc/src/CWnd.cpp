/*
 * Ties C++ window objects to window handles and carries messages between the two. A process-wide
 * map finds the object attached to a handle, while per-thread maps hold temporary wrappers.
 * Creation goes through a CBT hook, so the object is attached and AfxWndProc installed before the
 * window's first message. A message then passes through AfxWndProc, AfxCallWndProc, WindowProc and
 * OnWndMsg, and falls to DefWindowProc if no handler takes it. AfxCallWndProc keeps the current
 * message in thread state, where Default and the reflection code read it. Much of the rest
 * forwards to the system call on m_hWnd.
 */
#include "mfc/CWnd.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "AfxThreadState.h"
#include "SafeHwnd.h"
#include "mfc/AfxResource.h"
#include "mfc/CCmdUI.h"
#include "mfc/CDataExchange.h"
#include "mfc/CUserException.h"
#include "mfc/CWinThread.h"
#include "win/commctrl.h"

// Dynamic creation lets FromHandleOf build a wrapper through pClass->CreateObject.
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP);
// The handles here are placement markers, not windows; SetWindowPos reads the marker from m_hWnd.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

namespace {

// Attached windows of every thread: a window's object is found from any
// thread (a worker may post to the window through it).
std::mutex& MapLock()
{
  // A function-local static is built on first use, so objects constructed before main can already
  // take the lock.
  static std::mutex m;
  return m;
}

// One map serves all threads, so each lookup and change is made with MapLock held.
std::unordered_map<HWND, CWnd*>& PermanentMap()
{
  // Never freed: globals freed at exit still use it.
  static auto* map = new std::unordered_map<HWND, CWnd*>;
  return *map;
}

// Runs on the creating thread inside CreateWindowExW, before the new window gets its first
// message. It attaches the waiting object and swaps in AfxWndProc, so even WM_NCCREATE and
// WM_CREATE reach the object's handlers.
LRESULT CALLBACK CbtFilterHook(int code, WPARAM wParam, LPARAM lParam)
{
  AfxThreadState& st = AfxGetThreadState();
  if (code == HCBT_CREATEWND && st.wndInit != nullptr) {
    CWnd* pWnd = st.wndInit;
    // Cleared before the object is used, so a further window created from inside PreSubclassWindow
    // or WM_CREATE is not bound to the same object. The null also tells AfxUnhookWindowCreate that
    // the window came into being.
    st.wndInit = nullptr;
    HWND hWnd = reinterpret_cast<HWND>(wParam);
    pWnd->Attach(hWnd);
    pWnd->PreSubclassWindow();
    auto old =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    WNDPROC* super = pWnd->GetSuperWndProcAddr();
    // A slot that is already filled stays as it is. AfxWndProc itself is not stored, since
    // DefWindowProc would then call back into it without end.
    if (*super == nullptr && old != &AfxWndProc)
      *super = old;
  }
  return CallNextHookEx(st.createHook, code, wParam, lParam);
}

// The WM_CTLCOLOR messages have consecutive numbers, 0x0132 for the message box to 0x0138 for the
// static control, so a range test covers them.
bool IsCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

// Notifications a parent offers back to its controls.
bool IsReflectable(UINT message)
{
  switch (message) {
  case WM_COMMAND:
  case WM_NOTIFY:
  case WM_DRAWITEM:
  case WM_MEASUREITEM:
  case WM_DELETEITEM:
  case WM_COMPAREITEM:
  case WM_VKEYTOITEM:
  case WM_CHARTOITEM:
  case WM_HSCROLL:
  case WM_VSCROLL:
    return true;
  default:
    return IsCtlColor(message);
  }
}

// All four values must match, so a later notification with the same message number but other
// parameters is still offered to the object.
bool SameMessage(const AfxDeclinedReflection& d, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  return d.child == hWnd && d.message == message && d.wParam == wParam && d.lParam == lParam;
}

}  // namespace

// ------------------------------------------------------------ handle map
CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
  if (hWnd == nullptr)
    return nullptr;
  // The lock covers only the lookup. It does not keep the returned object alive, so callers on
  // another thread need their own guarantee of that.
  std::lock_guard g(MapLock());
  auto it = PermanentMap().find(hWnd);
  return it == PermanentMap().end() ? nullptr : it->second;
}

// Prefers the attached object and falls back to a temporary wrapper, made on first request and
// reused on this thread for the same handle. The wrapper lasts until DeleteTempMap, so the pointer
// must not be stored for longer.
CWnd* CWnd::FromHandle(HWND hWnd)
{
  if (hWnd == nullptr)
    return nullptr;
  if (CWnd* p = FromHandlePermanent(hWnd))
    return p;
  auto& temps = AfxGetThreadState().tempWindows;
  auto& slot = temps[hWnd];
  if (!slot)
    slot = std::make_unique<CWnd>(hWnd);
  return slot.get();
}

// An attached object counts only if it is of class pClass. Otherwise a temporary is cached per
// thread under handle and class together, so one handle can have several temporaries of different
// classes at once.
CWnd* CWnd::FromHandleOf(HWND hWnd, CRuntimeClass* pClass)
{
  if (hWnd == nullptr)
    return nullptr;
  CWnd* p = FromHandlePermanent(hWnd);
  if (p != nullptr && p->IsKindOf(pClass))
    return p;
  auto& slot = AfxGetThreadState().typedTempWindows[{hWnd, pClass}];
  if (!slot) {
    CObject* object = pClass->CreateObject();
    if (object == nullptr || !object->IsKindOf(RUNTIME_CLASS(CWnd))) {
      delete object;
      return FromHandle(hWnd);
    }
    slot.reset(static_cast<CWnd*>(object));
    // Set directly and not through Attach, because a temporary must not enter the permanent map.
    slot->m_hWnd = hWnd;
  }
  return slot.get();
}

void CWnd::DeleteTempMap()
{
  AfxThreadState& st = AfxGetThreadState();
  // While tempLock is nonzero the wrappers stay, since callers further up the stack may still hold
  // pointers from FromHandle.
  if (st.tempLock != 0)
    return;
  // Temporaries never own their windows.
  for (auto& [h, w] : st.tempWindows)
    w->m_hWnd = nullptr;
  for (auto& [k, w] : st.typedTempWindows)
    w->m_hWnd = nullptr;
  // With m_hWnd null, the destructors run by these calls return at their first test and leave the
  // windows alone.
  st.tempWindows.clear();
  st.typedTempWindows.clear();
}

// Fails without changing anything for a null handle, for an object that already has a window, and
// for a handle held by another object. m_hWnd is set only once the map entry exists, so the map
// and the member agree.
BOOL CWnd::Attach(HWND hWndNew)
{
  if (hWndNew == nullptr || m_hWnd != nullptr)
    return FALSE;
  {
    std::lock_guard g(MapLock());
    auto [it, fresh] = PermanentMap().emplace(hWndNew, this);
    if (!fresh)
      return FALSE;  // the window has an object already
  }
  m_hWnd = hWndNew;
  return TRUE;
}

// Leaves the window itself alive and returns its handle, or null if there was none. The map entry
// is erased only if it names this object: a wrapper can carry a handle whose entry belongs to
// another object.
HWND CWnd::Detach()
{
  HWND hWnd = m_hWnd;
  if (hWnd != nullptr) {
    std::lock_guard g(MapLock());
    auto it = PermanentMap().find(hWnd);
    if (it != PermanentMap().end() && it->second == this)
      PermanentMap().erase(it);
  }
  m_hWnd = nullptr;
  return hWnd;
}

// By now the derived parts are gone, so messages sent by ::DestroyWindow reach CWnd's own virtual
// methods. A class that needs its overrides to see them must destroy the window earlier. An object
// that the map does not name for its handle leaves the window alone.
CWnd::~CWnd()
{
  if (m_hWnd == nullptr || FromHandlePermanent(m_hWnd) != this)
    return;
  // Still attached: the window goes with its object. From another thread
  // (which may not destroy it) the window is handed back to its old
  // procedure instead, so it never reaches a deleted object.
  if (::IsWindow(m_hWnd) && ::DestroyWindow(m_hWnd))
    return;
  // Read again because messages sent by the call above may have cleared m_hWnd.
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
    UnsubclassWindow();
  // Has nothing left to do after UnsubclassWindow. It matters when the window no longer exists, as
  // the stale entry must leave the map before the object goes.
  Detach();
}

// ------------------------------------------------------------- procedure
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
  // After WM_NCDESTROY or a Detach the handle has no object, and a late message gets only the
  // system default.
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  if (pWnd == nullptr)
    return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
  return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

WNDPROC AfxGetAfxWndProc() { return &AfxWndProc; }

// Runs one message through the object and keeps the thread state right for nesting. A handler may
// send further messages, so lastSentMsg and declined are saved on the stack and put back
// afterwards; GetCurrentMessage, Default and the reflection code then see the outer message again.
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
  AfxThreadState& st = AfxGetThreadState();
  // A notification this object declined when its parent offered it: the
  // window system's own reflection of it goes to the control's procedure.
  if (SameMessage(st.declined, hWnd, nMsg, wParam, lParam))
    return pWnd->DefWindowProc(nMsg, wParam, lParam);
  MSG saved = st.lastSentMsg;
  AfxDeclinedReflection savedDeclined = st.declined;
  // Time and point are filled with zeros, so readers of the current message can rely only on
  // handle, number and parameters.
  st.lastSentMsg = MSG{hWnd, nMsg, wParam, lParam, 0, POINT{0, 0}};
  LRESULT result = pWnd->WindowProc(nMsg, wParam, lParam);
  st.lastSentMsg = saved;
  // This also ends a refusal that ReflectLastMsg recorded during the call. The record lasts
  // through the parent's default processing, which is when the system's own reflection arrives,
  // and no longer.
  st.declined = savedDeclined;
  if (nMsg == WM_NCDESTROY) {
    // A class whose OnNcDestroy did not reach the base still lets go of
    // the handle that is gone.
    CWnd* still = CWnd::FromHandlePermanent(hWnd);
    // A handler may already have detached and deleted the object, so the lookup goes by handle and
    // pWnd is used only if the map still names it.
    if (still == pWnd) {
      pWnd->Detach();
      // Comes last because an override may delete the object.
      pWnd->PostNcDestroy();
    }
  }
  return result;
}

// Leaves pWnd for the next window created on this thread, where CbtFilterHook picks it up. The
// hook is installed only if the thread has none, and each call must be followed by
// AfxUnhookWindowCreate once creation returns.
void AfxHookWindowCreate(CWnd* pWnd)
{
  AfxThreadState& st = AfxGetThreadState();
  if (st.createHook == nullptr)
    st.createHook = SetWindowsHookExW(WH_CBT, &CbtFilterHook, nullptr, GetCurrentThreadId());
  st.wndInit = pWnd;
}

// Returns TRUE if the hook took the object, FALSE if no window came into being. When WM_CREATE
// makes a child window, the inner call removes the hook; the outer call then finds both fields
// null and still returns TRUE.
BOOL AfxUnhookWindowCreate()
{
  AfxThreadState& st = AfxGetThreadState();
  if (st.createHook != nullptr && st.wndInit == nullptr) {
    UnhookWindowsHookEx(st.createHook);
    st.createHook = nullptr;
  }
  if (st.wndInit != nullptr) {
    // Dropped so that no later window is bound to an object whose creation failed.
    st.wndInit = nullptr;
    if (st.createHook != nullptr) {
      UnhookWindowsHookEx(st.createHook);
      st.createHook = nullptr;
    }
    return FALSE;
  }
  return TRUE;
}

// The returned pointer stays valid: each string sits behind its own unique_ptr in a static vector,
// so growth of the vector does not move the characters. Style 3 with cursor 0x10003 and no brush
// or icon gives the name "Afx:3:10003:0:0", and a second call with the same values returns the
// same pointer.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
  // One class per set of attributes, named after them.
  static std::mutex lock;
  static std::vector<std::unique_ptr<std::u16string>> names;
  // The longest name has 63 characters: 4 for the prefix, 8 for the style and three times a colon
  // with 16 digits.
  char buffer[96];
  snprintf(buffer, sizeof buffer, "Afx:%x:%llx:%llx:%llx", nClassStyle,
           static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hCursor)),
           static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hbrBackground)),
           static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hIcon)));
  // The text holds only ASCII characters, so copying char by char into UTF-16 units is a correct
  // conversion.
  std::u16string name(buffer, buffer + strlen(buffer));
  std::lock_guard g(lock);
  for (auto& n : names)
    if (*n == name)
      return n->c_str();
  WNDCLASSW wc{};
  wc.style = nClassStyle;
  // AfxWndProc is not named here. The creation hook installs it per window, and DefWindowProcW
  // becomes the procedure it replaces.
  wc.lpfnWndProc = &DefWindowProcW;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hCursor = hCursor;
  wc.hbrBackground = hbrBackground;
  wc.hIcon = hIcon;
  wc.lpszClassName = name.c_str();
  // A class that exists already counts as success, because its name spells out the same
  // attributes.
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return nullptr;
  names.push_back(std::make_unique<std::u16string>(name));
  return names.back()->c_str();
}

namespace {

LPCTSTR DefaultClass()
{
  // Several threads may create their first window at the same time; call_once makes the others
  // wait until the class is registered.
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hInstance = nullptr;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = AFX_WND_CLASS;
    // A global class is found whatever instance handle the creating module passes, so CreateEx can
    // use it with its own hInstance.
    wc.style |= CS_GLOBALCLASS;
    RegisterClassW(&wc);
  });
  return AFX_WND_CLASS;
}

}  // namespace

// -------------------------------------------------------------- creation
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
  // An override may change the fields of cs, which CreateEx then hands to CreateWindowExW, or
  // return FALSE to call creation off. One that leaves the class null needs this base version to
  // fill it in.
  if (cs.lpszClass == nullptr)
    cs.lpszClass = DefaultClass();
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
  if (m_hWnd != nullptr)
    return FALSE;  // one window per object
  CREATESTRUCT cs{};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = static_cast<LONG>(dwStyle);
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  if (!PreCreateWindow(cs)) {
    // Also called when creation is refused, so a class that deletes itself in PostNcDestroy does
    // not leak. The object may be gone afterwards, so no member is touched.
    PostNcDestroy();
    return FALSE;
  }
  ::InitCommonControls();  // the class may be a common control's
  AfxHookWindowCreate(this);
  HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // Read at once, because removing the hook and PostNcDestroy could overwrite it; the caller gets
  // it back through SetLastError.
  DWORD error = GetLastError();
  // Once the hook has attached the object, PostNcDestroy is left to the handling of WM_NCDESTROY,
  // so it is not called here a second time. From here on only locals are used.
  if (!AfxUnhookWindowCreate())
    PostNcDestroy();  // failed before the window existed
  if (hWnd == nullptr) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
  // CreateWindowExW reads this argument as a control id for child windows and as a menu for
  // others, so nID is ignored without WS_CHILD. The rectangle is turned into origin and size: {10,
  // 20, 110, 50} becomes x 10, y 20, width 100, height 30.
  HMENU menu = (dwStyle & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)) : nullptr;
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, SafeHwndOf(pParentWnd), menu, lpParam);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void* pContext)
{
  // Windows made by Create are children.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::DestroyWindow()
{
  if (m_hWnd == nullptr)
    return FALSE;
  // Handle and ownership are read first. ::DestroyWindow sends the messages that detach the
  // object, and PostNcDestroy may then delete it, so an attached object is not touched after the
  // call.
  HWND hWnd = m_hWnd;
  bool permanent = FromHandlePermanent(hWnd) == this;
  BOOL result = ::DestroyWindow(hWnd);
  // A window without the library's procedure gets no WM_NCDESTROY here.
  if (result && !permanent)
    Detach();
  return result;
}

// Takes over an existing window. Attaching comes first so that AfxWndProc finds the object as soon
// as it is installed; in the reverse order, messages in between would get DefWindowProcW instead
// of the control's own procedure.
BOOL CWnd::SubclassWindow(HWND hWnd)
{
  if (!Attach(hWnd))
    return FALSE;
  PreSubclassWindow();
  auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  if (old == nullptr) {
    // The window still has its old procedure here, so giving up the map entry undoes the whole
    // attempt.
    Detach();
    return FALSE;
  }
  WNDPROC* super = GetSuperWndProcAddr();
  if (*super == nullptr && old != &AfxWndProc)
    *super = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
  if (pParent == nullptr || pParent->m_hWnd == nullptr)
    return FALSE;
  // The control must exist already, so this works only after the parent's children have been
  // created.
  HWND hWndControl = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
  if (hWndControl == nullptr)
    return FALSE;
  return SubclassWindow(hWndControl);
}

// Puts the old procedure back before detaching, or messages in between would find no object and
// miss the control's own procedure. The saved address is cleared because SubclassWindow fills the
// slot only when it is empty, and a later window may have another procedure.
HWND CWnd::UnsubclassWindow()
{
  WNDPROC* super = GetSuperWndProcAddr();
  if (m_hWnd != nullptr && *super != nullptr)
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*super));
  *super = nullptr;
  return Detach();
}

// -------------------------------------------------------------- messages
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

// Points into thread state that nested messages rewrite and restore, so a caller that needs the
// values for longer should copy them.
const MSG* CWnd::GetCurrentMessage() { return &AfxGetThreadState().lastSentMsg; }

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) const
{
  // The handles are collected first, since a handler may destroy or reorder siblings and upset a
  // walk along GW_HWNDNEXT. For the same reason each one is checked with IsWindow before use.
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  for (HWND child : children) {
    if (!::IsWindow(child))
      continue;
    if (bOnlyPerm) {
      // A child without an attached object gets no message in this mode, but with bDeep its own
      // children are still visited.
      if (CWnd* p = FromHandlePermanent(child))
        AfxCallWndProc(p, child, message, wParam, lParam);
    } else {
      ::SendMessageW(child, message, wParam, lParam);
    }
    if (bDeep && ::IsWindow(child)) {
      // A wrapper on the stack spares an entry in the temporary map. Its handle is cleared
      // afterwards so that its destructor has no window to deal with.
      CWnd wrapper(child);
      wrapper.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
      wrapper.m_hWnd = nullptr;
    }
  }
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
  // Offers the message to attached objects from the target window up through its parents, passing
  // over windows without one. hWndStop still gets its turn before the walk ends. TRUE means the
  // message was consumed and must not be dispatched.
  for (HWND hWnd = pMsg->hwnd; hWnd != nullptr; hWnd = ::GetParent(hWnd)) {
    CWnd* pWnd = FromHandlePermanent(hWnd);
    if (pWnd != nullptr && pWnd->PreTranslateMessage(pMsg))
      return TRUE;
    if (hWnd == hWndStop)
      break;
  }
  return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG* /*pMsg*/) { return FALSE; }

BOOL CWnd::IsDialogMessage(LPMSG lpMsg) { return ::IsDialogMessageW(m_hWnd, lpMsg); }

BOOL CWnd::PreTranslateInput(LPMSG lpMsg)
{
  bool key = lpMsg->message >= WM_KEYFIRST && lpMsg->message <= WM_KEYLAST;
  bool mouse = lpMsg->message >= WM_MOUSEFIRST && lpMsg->message <= WM_MOUSELAST;
  // Other messages are kept away from IsDialogMessageW, which dispatches what it accepts; after
  // TRUE the caller must not dispatch the message again.
  if (!key && !mouse)
    return FALSE;
  return IsDialogMessage(lpMsg);
}

// Must be called while the parent's notification is still the current message, as that is what the
// child is offered, not a parameter. A refusal is recorded under OCM__BASE plus the message
// number, the form in which the system reflects it, so AfxCallWndProc passes that one to the
// control's procedure instead of asking the object twice.
BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
  CWnd* pWnd = FromHandlePermanent(hWndChild);
  if (pWnd == nullptr)
    return FALSE;
  if (pWnd->SendChildNotifyLastMsg(pResult))
    return TRUE;
  AfxThreadState& st = AfxGetThreadState();
  const MSG& m = st.lastSentMsg;
  st.declined = AfxDeclinedReflection{hWndChild, OCM__BASE + m.message, m.wParam, m.lParam};
  return FALSE;
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult)
{
  const MSG m = AfxGetThreadState().lastSentMsg;
  // Stands in for a null pResult, so that OnChildNotify overrides receive a pointer they can write
  // to.
  LRESULT ignored = 0;
  return OnChildNotify(m.message, m.wParam, m.lParam, pResult ? pResult : &ignored);
}

// An override sees the notification before the reflect entries of the message map and decides
// whether they are tried.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Looks the notification up in the control's own map. WM_REFLECT_BASE is added so that it cannot
// be mistaken for a notification the control receives as a parent itself. The entry's code is the
// notification code for WM_COMMAND and WM_NOTIFY and 0 for the rest. *pResult is written only if
// the notification was handled.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  AFX_MSGCALL call{WM_REFLECT_BASE + message, wParam, lParam, 0, 0, nullptr};
  BOOL handled = FALSE;
  if (message == WM_COMMAND) {
    handled = DispatchEntries(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0, AfxSig_reflect, call);
    // A handled command reports 1, whatever the handler left in call.result.
    if (handled)
      call.result = 1;
  } else if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header == nullptr)
      return FALSE;
    handled = DispatchEntries(WM_REFLECT_BASE + WM_NOTIFY, header->code, 0, AfxSig_reflect, call);
  } else if (IsCtlColor(message)) {
    // Map entries know a single WM_CTLCOLOR, with the kind of control as a number: for a static
    // control 0x138 - 0x132 = 6. The structure lives on the stack, so a handler may use the
    // pointer only during the call.
    AFX_CTLCOLOR cc{reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
    call.message = WM_REFLECT_BASE + WM_CTLCOLOR;
    call.lParam = reinterpret_cast<LPARAM>(&cc);
    handled = DispatchEntries(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, AfxSig_reflect, call);
  } else {
    switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      handled = DispatchEntries(WM_REFLECT_BASE + message, 0, 0, AfxSig_reflect, call);
      break;
    default:
      return FALSE;
    }
  }
  if (handled && pResult)
    *pResult = call.result;
  return handled;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
  // The low word is the id and the high word the notification code: 0x03000065 is id 101 with code
  // 0x300, EN_CHANGE. lParam is the control's handle, or null for a menu or accelerator.
  UINT nID = LOWORD(wParam);
  int nCode = HIWORD(wParam);
  auto hWndCtrl = reinterpret_cast<HWND>(lParam);
  if (hWndCtrl == nullptr) {
    // A menu command or accelerator: a command its update handler disabled
    // is not run.
    class Probe : public CCmdUI {
    public:
      BOOL enabled = TRUE;
      void Enable(BOOL bOn) override
      {
        enabled = bOn;
        m_bEnableChanged = TRUE;
      }
      void SetCheck(int) override {}
      void SetText(LPCTSTR) override {}
    } probe;
    // The update handler runs against the probe, which records Enable and ignores check marks and
    // text, so asking changes nothing on screen.
    probe.m_nID = nID;
    probe.DoUpdate(this, FALSE);
    // TRUE marks the command as dealt with, which keeps it from default processing. If no handler
    // called Enable the command runs, so a missing update handler does not block it.
    if (probe.m_bEnableChanged && !probe.enabled)
      return TRUE;
    // The high word is 0 for a menu and 1 for an accelerator; both become CN_COMMAND so that one
    // map entry serves both.
    nCode = CN_COMMAND;
  } else {
    if (ReflectLastMsg(hWndCtrl))
      return TRUE;  // the control handled it
    if (nID == 0)
      return FALSE;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

// The control's own object is asked first, and only if it declines is this window's map searched
// by notification code and control id. header and pResult must not be null; OnWndMsg checks the
// first and passes its own variable for the second.
BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (ReflectLastMsg(header->hwndFrom, pResult))
    return TRUE;
  AFX_MSGCALL call{WM_NOTIFY, wParam, lParam, 0, 0, nullptr};
  UINT nID = static_cast<UINT>(header->idFrom);
  if (!DispatchEntries(WM_NOTIFY, header->code, nID, AfxSig_notify, call))
    return FALSE;
  *pResult = call.result;
  return TRUE;
}

// Sorts a message by kind and looks for a handler. FALSE sends WindowProc on to the default
// procedure, and *pResult is written only on TRUE.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  LRESULT result = 0;
  AFX_MSGCALL call{message, wParam, lParam, 0, 0, nullptr};
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam))
      return FALSE;
    result = 1;
  } else if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header == nullptr || header->hwndFrom == nullptr || !OnNotify(wParam, lParam, &result))
      return FALSE;
  } else if (IsCtlColor(message)) {
    AFX_CTLCOLOR cc{reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
    call.message = WM_CTLCOLOR;
    call.lParam = reinterpret_cast<LPARAM>(&cc);
    if (!DispatchEntries(WM_CTLCOLOR, 0, 0, AfxSig_msg, call))
      return FALSE;
    result = call.result;
  } else if (message > OCM__BASE && IsReflectable(message - OCM__BASE)) {
    // The window system reflected a notification the parent left: the
    // control's object gets it as from its parent.
    if (!OnChildNotify(message - OCM__BASE, wParam, lParam, &result))
      return FALSE;
  } else {
    if (!DispatchEntries(message, 0, 0, AfxSig_msg, call))
      return FALSE;
    result = call.result;
  }
  if (pResult)
    *pResult = result;
  return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result))
    result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // For a subclassed control this leads to its original behaviour. CallWindowProcW is needed
  // because the saved value may be a conversion handle between ANSI and Unicode procedures and not
  // a plain function address.
  if (m_pfnSuper != nullptr)
    return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
  // Repeats the message with the parameters it arrived with, so changes a handler made to its own
  // arguments have no effect here.
  const MSG m = AfxGetThreadState().lastSentMsg;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

// ------------------------------------------------------------------ timers
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

// ------------------------------------------------------------- modal loops
int CWnd::RunModalLoop(DWORD dwFlags)
{
  // Each round does idle work while the queue is empty, then pumps messages until it is empty
  // again. The loop ends when EndModalLoop clears WF_CONTINUEMODAL, when the window is gone, or
  // with -1 when the pump reports the end of the application.
  bool idle = true;
  LONG idleCount = 0;
  // A window that is still hidden is shown when the queue first runs empty, so its opening
  // messages are handled before it appears.
  bool showIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
  HWND hWndParent = ::GetParent(m_hWnd);
  m_nFlags |= (WF_MODALLOOP | WF_CONTINUEMODAL);
  MSG msg{};
  // A copy, as m_hWnd may change while messages are handled.
  HWND self = m_hWnd;
  for (;;) {
    // Idle work while nothing is queued.
    while (idle && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (showIdle) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        showIdle = false;
      }
      // idleCount is 0 only on the first pass of an idle stretch, so the parent hears WM_ENTERIDLE
      // once per stretch.
      if (!(dwFlags & MLF_NOIDLEMSG) && hWndParent != nullptr && idleCount == 0)
        ::SendMessageW(hWndParent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
      // The window gets the counts 0, 1, 2 and so on. Idle work continues as long as it answers
      // nonzero and the queue stays empty; on zero, control moves on to the pump.
      if ((dwFlags & MLF_NOKICKIDLE) || !SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++))
        idle = false;
    }
    // Messages while there are any.
    do {
      // Tested before pumping because an idle handler may have ended the loop, and again after it
      // because the message may have done so.
      if (!ContinueModal() || !::IsWindow(self))
        goto done;
      if (!AfxPumpMessage()) {
        // The pump has taken WM_QUIT from the queue, so it is posted again for the outer message
        // loop to end as well.
        PostQuitMessage(0);
        m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
        return -1;
      }
      const MSG* cur = &AfxGetThreadState().msgCur;
      // With WM_SYSKEYDOWN a hidden window is shown at once, without waiting for the queue to run
      // empty.
      if (showIdle && (cur->message == 0x0118 || cur->message == WM_SYSKEYDOWN)) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        showIdle = false;
      }
      if (!ContinueModal() || !::IsWindow(self))
        goto done;
      // Only a message that passes this test starts a new idle stretch, with the count back at 0.
      if (AfxIsIdleMessage(const_cast<MSG*>(cur))) {
        idle = true;
        idleCount = 0;
      }
    } while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }
done:
  m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
  return m_nModalResult;
}

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

void CWnd::EndModalLoop(int nResult)
{
  m_nModalResult = nResult;
  // The loop looks at the flag only between messages, so with an empty queue it would not notice
  // the change by itself. A second call replaces the result but posts nothing more.
  if (m_nFlags & WF_CONTINUEMODAL) {
    m_nFlags &= ~WF_CONTINUEMODAL;
    PostMessage(WM_NULL);  // wakes the loop
  }
}

// ----------------------------------------------------------- data exchange
BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
  // TRUE moves values from the controls to the members, FALSE the other way. A field that fails
  // throws and ends the exchange there, so members of earlier fields may already be updated when
  // FALSE is returned.
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    e->Delete();  // the field that failed told the user already
    return FALSE;
  }
  return TRUE;
}

void CWnd::DoDataExchange(CDataExchange* /*pDX*/) {}

// ------------------------------------------------------------ family, state
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }

DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)); }

namespace {

// Removal comes before addition, so a bit named in both ends up set: style 0x50, remove 0x10, add
// 0x02 gives 0x42. FALSE means the style already had that value.
BOOL ModifyLong(HWND hWnd, int index, DWORD remove, DWORD add, UINT flags)
{
  DWORD style = static_cast<DWORD>(::GetWindowLongW(hWnd, index));
  DWORD fresh = (style & ~remove) | add;
  if (style == fresh)
    return FALSE;
  ::SetWindowLongW(hWnd, index, static_cast<LONG>(fresh));
  // Some changes, such as a border, show only after a SetWindowPos with SWP_FRAMECHANGED. The
  // fixed flags hold size, position, z-order and activation, so only what the caller asks for
  // takes effect.
  if (flags != 0)
    ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

}  // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
  return ModifyLong(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
  return ModifyLong(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

int CWnd::SetDlgCtrlID(int nID) { return static_cast<int>(::SetWindowLongPtrW(m_hWnd, GWLP_ID, nID)); }

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::SetParent(CWnd* pWndNewParent) { return FromHandle(::SetParent(m_hWnd, SafeHwndOf(pWndNewParent))); }

CWnd* CWnd::GetOwner() const
{
  // A child window has no GW_OWNER, so its parent stands in as owner.
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  return owner != nullptr ? FromHandle(owner) : GetParent();
}

// For a top-level window GWLP_HWNDPARENT sets the owner, despite its name.
void CWnd::SetOwner(CWnd* pOwnerWnd)
{
  ::SetWindowLongPtrW(m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(SafeHwndOf(pOwnerWnd)));
}

CWnd* CWnd::GetTopLevelParent() const
{
  if (m_hWnd == nullptr)
    return nullptr;
  HWND top = m_hWnd;
  // Climbs only while the window is a child. For a popup, ::GetParent gives the owner, which would
  // lead out of the window's own tree.
  while (::GetWindowLongW(top, GWL_STYLE) & WS_CHILD) {
    HWND parent = ::GetParent(top);
    if (parent == nullptr)
      break;
    top = parent;
  }
  return FromHandle(top);
}

CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }

CWnd* CWnd::GetNextWindow(UINT nFlag) const { return FromHandle(::GetWindow(m_hWnd, nFlag)); }

CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }

CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const
{
  // Direct children first, then their descendants.
  if (HWND direct = ::GetDlgItem(m_hWnd, nID)) {
    // With bOnlyPerm a direct match without an attached object is not returned, and the search
    // goes on among the descendants.
    if (::GetWindow(direct, GW_CHILD) == nullptr || !bOnlyPerm || FromHandlePermanent(direct)) {
      CWnd* p = bOnlyPerm ? FromHandlePermanent(direct) : FromHandle(direct);
      if (p != nullptr)
        return p;
    }
  }
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    // The result comes from the handle maps and not from this wrapper, so it stays valid after the
    // wrapper is gone.
    CWnd wrapper(child);
    CWnd* found = wrapper.GetDescendantWindow(nID, bOnlyPerm);
    wrapper.m_hWnd = nullptr;
    if (found != nullptr)
      return found;
  }
  return nullptr;
}

BOOL CWnd::IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, SafeHwndOf(pWnd)); }

BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }

// ------------------------------------------------------------ dialog items
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }

// Gives the raw handle without creating a temporary wrapper.
void CWnd::GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const
{
  return ::SendDlgItemMessageW(m_hWnd, nID, message, wParam, lParam);
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetDlgItemTextW(m_hWnd, nID, lpszString); }

int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const
{
  return static_cast<int>(::GetDlgItemTextW(m_hWnd, nID, lpStr, nMaxCount));
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
  // Emptied first, so a missing control leaves an empty string along with the result 0.
  rString.Empty();
  HWND item = ::GetDlgItem(m_hWnd, nID);
  if (item == nullptr)
    return 0;
  CWnd wrapper(item);
  wrapper.GetWindowText(rString);
  wrapper.m_hWnd = nullptr;
  return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const
{
  // A result of 0 may be a real value or a failed conversion; only *lpTrans tells them apart.
  return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
UINT CWnd::IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
  ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const
{
  // Both ends of the range are included and the lowest checked id wins. As 0 means that none is
  // checked, it cannot serve as a button's id here.
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
    if (::IsDlgButtonChecked(m_hWnd, id))
      return id;
  return 0;
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const
{
  return FromHandle(::GetNextDlgTabItem(m_hWnd, SafeHwndOf(pWndCtl), bPrevious));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const
{
  return FromHandle(::GetNextDlgGroupItem(m_hWnd, SafeHwndOf(pWndCtl), bPrevious));
}

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
  // One object serves all children, with m_nID and m_pOther set anew for each. Children with id 0
  // have no command to ask about and are skipped.
  CCmdUI state;
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    UINT id = static_cast<UINT>(::GetDlgCtrlID(child));
    if (id == 0)
      continue;
    state.m_nID = id;
    state.m_pOther = FromHandle(child);
    // The control's own object may answer first, then the target.
    CWnd* own = FromHandlePermanent(child);
    if (own != nullptr && own->OnCmdMsg(id, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr))
      continue;
    // Buttons of the standard answers are not disabled for want of a handler.
    BOOL disable = bDisableIfNoHndler;
    // WM_GETDLGCODE recognises a button whatever its class name, and the low four style bits give
    // its type. Automatic check boxes and radio buttons and group boxes need no command handler,
    // so they stay enabled; a plain push button, type 0, is still disabled.
    if (disable && (::SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) {
      DWORD type = static_cast<DWORD>(::GetWindowLongW(child, GWL_STYLE)) & 0x0F;
      if (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_GROUPBOX || type == BS_AUTORADIOBUTTON)
        disable = FALSE;
    }
    state.DoUpdate(pTarget, disable);
  }
}

// ------------------------------------------------------------------- text
void CWnd::SetWindowText(LPCTSTR lpszString) { ::SetWindowTextW(m_hWnd, lpszString); }

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const
{
  return ::GetWindowTextW(m_hWnd, lpszStringBuf, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const
{
  // The length leaves out the terminator, hence length + 1 below: for 5 characters GetBuffer(5)
  // has room for 6. The length can be larger than the text really is, so ReleaseBuffer gets the
  // count actually copied.
  int length = ::GetWindowTextLengthW(m_hWnd);
  LPTSTR buffer = rString.GetBuffer(length);
  int got = ::GetWindowTextW(m_hWnd, buffer, length + 1);
  rString.ReleaseBuffer(got);
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
  // WM_SETICON answers with the icon used before, or null. The window does not destroy that icon,
  // so its release stays with the caller.
  return reinterpret_cast<HICON>(
      SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const
{
  return reinterpret_cast<HICON>(SendMessage(WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }

// --------------------------------------------------------------- geometry
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
  MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

// A null pWndInsertAfter gives a null handle, which equals HWND_TOP. To leave the z-order alone,
// pass SWP_NOZORDER.
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
  // wndTop and the like carry the special handles themselves.
  HWND after = pWndInsertAfter != nullptr ? pWndInsertAfter->m_hWnd : nullptr;
  return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}

void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }

// A RECT is laid out like two POINTs, so both corners are converted in one call; the null window
// stands for the screen.
void CWnd::ClientToScreen(LPRECT lpRect) const
{
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }

void CWnd::ScreenToClient(LPRECT lpRect) const
{
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const
{
  ::MapWindowPoints(m_hWnd, SafeHwndOf(pwndTo), lpPoint, nCount);
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const
{
  ::MapWindowPoints(m_hWnd, SafeHwndOf(pwndTo), reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
  RECT self;
  GetWindowRect(&self);
  RECT area;
  HWND center = pAlternateOwner != nullptr ? pAlternateOwner->m_hWnd : nullptr;
  // SetWindowPos takes a child's position in its parent's client coordinates and others in screen
  // coordinates, so area is built in the matching system.
  bool child = (GetStyle() & WS_CHILD) != 0;
  if (child) {
    HWND parent = ::GetParent(m_hWnd);
    ::GetClientRect(parent, &area);
    // Another window to centre on is measured on the screen and then mapped into the parent's
    // client area.
    if (center != nullptr && center != parent) {
      ::GetWindowRect(center, &area);
      ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&area), 2);
    }
  } else {
    if (center == nullptr)
      center = ::GetWindow(m_hWnd, GW_OWNER);
    // A hidden or minimized owner has no useful place on the screen, so the screen itself is used.
    if (center != nullptr && ::IsWindowVisible(center) && !::IsIconic(center)) {
      ::GetWindowRect(center, &area);
    } else {
      area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
  }
  int width = self.right - self.left;
  int height = self.bottom - self.top;
  int x = (area.left + area.right) / 2 - width / 2;
  int y = (area.top + area.bottom) / 2 - height / 2;
  if (!child) {
    // Kept on the screen.
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    // Right and bottom come first, left and top last, so a window larger than the screen keeps its
    // top left corner visible. With width 2000 on a screen of 1920, x starts at 960 - 1000 = -40,
    // becomes -80 here and ends at 0.
    if (x + width > cx)
      x = cx - width;
    if (y + height > cy)
      y = cy - height;
    if (x < 0)
      x = 0;
    if (y < 0)
      y = 0;
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }

CWnd* CWnd::ChildWindowFromPoint(POINT point) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, point)); }

// --------------------------------------------------------------- painting
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, HRGN hrgnUpdate, UINT flags)
{
  return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgnUpdate, flags);
}

// Turning redraw on again does not repaint by itself; the caller should invalidate the window
// afterwards.
void CWnd::SetRedraw(BOOL bRedraw) { SendMessage(WM_SETREDRAW, static_cast<WPARAM>(bRedraw)); }

// ------------------------------------------------------------ scroll bars
int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
int CWnd::GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }

void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw)
{
  ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
}

void CWnd::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const
{
  ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
}

// cbSize is filled in here, so the caller sets fMask and the fields it selects. ::SetScrollInfo
// returns the scroll position, which may be 0, and not a success flag, so its value is not passed
// on.
BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw)
{
  lpScrollInfo->cbSize = sizeof(SCROLLINFO);
  ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
  return TRUE;
}

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask)
{
  lpScrollInfo->cbSize = sizeof(SCROLLINFO);
  // Replaces any mask the caller had set; nMask alone selects the fields to be read.
  lpScrollInfo->fMask = nMask;
  return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) { ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow); }

// ----------------------------------------------------------- focus, input
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
// Null if no window of this thread has the focus. Otherwise the result may be a temporary wrapper,
// which lasts only until DeleteTempMap.
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }

CWnd* CWnd::FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName)
{
  // A null class or title matches any, and null comes back if no top-level window fits.
  return FromHandle(::FindWindowW(lpszClassName, lpszWindowName));
}

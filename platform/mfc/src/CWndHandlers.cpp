// CWnd's own message map: the default handlers, which do the window's
// default processing after offering child notifications back to the child,
// and the wrappers that hand out drawing objects.
#include "AfxThreadState.h"
#include "SafeHandle.h"
#include "mfc/AfxTempMaps.h"
#include "mfc/CDC.h"
#include "mfc/CFont.h"
#include "mfc/CMenu.h"
#include "mfc/CPoint.h"
#include "mfc/CScrollBar.h"
#include "mfc/CWnd.h"

namespace {

// WM_DELETEITEM, WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM: the control
// named in the message handles them itself when its object wants to.
HWND ControlOf(UINT message, WPARAM wParam, LPARAM lParam)
{
  // The two owner-draw structures carry the control's window in hwndItem. For the other two
  // messages lParam is itself the control's handle, so wParam is not needed.
  switch (message) {
  case WM_DELETEITEM:
    return reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->hwndItem;
  case WM_COMPAREITEM:
    return reinterpret_cast<COMPAREITEMSTRUCT*>(lParam)->hwndItem;
  default:
    (void)wParam;
    return reinterpret_cast<HWND>(lParam);
  }
}

}  // namespace

// Only messages that must be reflected or that end the window's life have entries here. WM_PAINT,
// WM_SIZE and the like have none, so their handlers below run when a derived class's map or
// handler reaches them.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_WM_CTLCOLOR()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_NCDESTROY()
ON_MESSAGE(WM_DELETEITEM, &CWnd::OnItemMessage)
ON_MESSAGE(WM_COMPAREITEM, &CWnd::OnItemMessage)
ON_MESSAGE(WM_VKEYTOITEM, &CWnd::OnItemMessage)
ON_MESSAGE(WM_CHARTOITEM, &CWnd::OnItemMessage)
END_MESSAGE_MAP()

LRESULT CWnd::OnItemMessage(WPARAM wParam, LPARAM lParam)
{
  // One handler serves four messages and its arguments do not say which one arrived, so the number
  // comes from the message being processed.
  const MSG* m = GetCurrentMessage();
  LRESULT result = 0;
  // The child's answer must travel back through result: for WM_COMPAREITEM the return value is the
  // sort order itself.
  if (ReflectLastMsg(ControlOf(m->message, wParam, lParam), &result))
    return result;
  return Default();
}

// The result is passed on because -1 from WM_CREATE makes the creation fail. Default() takes no
// arguments, so parameters that a derived handler changes before calling up are not forwarded from
// here.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }

void CWnd::OnNcDestroy()
{
  // The previous procedure sees WM_NCDESTROY, then gets the window back.
  auto proc = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC));
  // The procedure was read before this call because default processing may itself change it. The
  // comparison below depends on that earlier value.
  Default();
  WNDPROC* super = GetSuperWndProcAddr();
  // The saved procedure goes back only if the window still exists and its procedure is the same as
  // before Default(). A procedure installed or restored in the meantime is therefore not
  // overwritten, and a null saved one leaves nothing to restore.
  if (::IsWindow(m_hWnd) && reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC)) == proc &&
      *super != nullptr)
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*super));
  // Detaching must wait until the last use of m_hWnd above.
  Detach();
  // This stays the last statement because an override may delete the object, after which no member
  // can be touched.
  PostNcDestroy();
}

void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }

void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar)
{
  CWnd* bar = pScrollBar;
  // A null pScrollBar means the window's own scroll bar moved, so there is no child to ask and
  // default processing follows.
  if (bar != nullptr && ReflectLastMsg(bar->m_hWnd))
    return;
  Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar)
{
  CWnd* bar = pScrollBar;
  if (bar != nullptr && ReflectLastMsg(bar->m_hWnd))
    return;
  Default();
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT)
{
  LRESULT result = 0;
  // The child's answer is a brush handle carried in an LRESULT. If the child declines, the brush
  // comes from default processing instead.
  if (pWnd != nullptr && pWnd->m_hWnd != nullptr && ReflectLastMsg(pWnd->m_hWnd, &result))
    return reinterpret_cast<HBRUSH>(result);
  return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
  // For a menu item hwndItem holds a menu handle, not a window, so it must not be reflected like a
  // control's message.
  if (lpDrawItemStruct->CtlType == ODT_MENU) {
    // An owner-drawn item of a menu with an object draws through it.
    CMenu* menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(lpDrawItemStruct->hwndItem));
    // The permanent lookup finds no object for a plain menu handle. Control then skips the else
    // branch and ends in Default().
    if (menu != nullptr) {
      menu->DrawItem(lpDrawItemStruct);
      return;
    }
  } else if (ReflectLastMsg(lpDrawItemStruct->hwndItem)) {
    return;
  }
  Default();
}

void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
  if (lpMeasureItemStruct->CtlType == ODT_MENU) {
    // The item's menu: in the pop-up being tracked, else in the window's menu.
    HMENU root = AfxGetTrackingMenu();
    if (root == nullptr)
      root = ::GetMenu(m_hWnd);
    // WM_MEASUREITEM carries no menu handle, so the menu is searched for by item id. Without a
    // root or a match, menu stays null and Default() runs.
    CMenu* menu = root != nullptr ? AfxFindPopupMenuFromID(root, lpMeasureItemStruct->itemID) : nullptr;
    if (menu != nullptr) {
      menu->MeasureItem(lpMeasureItemStruct);
      return;
    }
  } else {
    // The structure names no window: the control is found by its id.
    CWnd* pChild = GetDescendantWindow(nIDCtl, TRUE);
    // TRUE above limits the search to windows with permanent objects, since a temporary wrapper
    // has no overrides that could answer.
    if (pChild != nullptr && pChild->SendChildNotifyLastMsg())
      return;
  }
  Default();
}

// ------------------------------------------------------- drawing objects
void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
  // A null pFont is allowed: it sends a null handle, which puts the control back on the system
  // font.
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(SafeHandleOf(pFont)), bRedraw);
}

CFont* CWnd::GetFont() const
{
  // A control that uses the system font answers null, and the caller gets null rather than a
  // wrapper.
  auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  return font != nullptr ? CFont::FromHandle(font) : nullptr;
}

CMenu* CWnd::GetMenu() const
{
  HMENU menu = ::GetMenu(m_hWnd);
  return menu != nullptr ? CMenu::FromHandle(menu) : nullptr;
}

// A null pMenu removes the window's menu.
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu != nullptr ? pMenu->GetSafeHmenu() : nullptr); }

CDC* CWnd::GetDC()
{
  // The caller must give the DC back through ReleaseDC, which also serves GetWindowDC.
  HDC dc = ::GetDC(m_hWnd);
  return dc != nullptr ? CDC::FromHandle(dc) : nullptr;
}

CDC* CWnd::GetWindowDC()
{
  HDC dc = ::GetWindowDC(m_hWnd);
  return dc != nullptr ? CDC::FromHandle(dc) : nullptr;
}

int CWnd::ReleaseDC(CDC* pDC) { return pDC != nullptr ? ::ReleaseDC(m_hWnd, pDC->GetSafeHdc()) : 0; }

CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint)
{
  // Each call needs a matching EndPaint with the same structure.
  HDC dc = ::BeginPaint(m_hWnd, lpPaint);
  return dc != nullptr ? CDC::FromHandle(dc) : nullptr;
}

void CWnd::EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }

// Message maps: each class that handles messages lists its handlers in a
// static table (BEGIN_MESSAGE_MAP ... END_MESSAGE_MAP) chained to the table
// of its base class. An entry holds what it matches (message, notification
// code, id range) and a small function that unpacks the message's
// parameters and calls the handler with the typed arguments, so handlers
// keep their natural signatures and the compiler checks them.
//
// Handlers are named as member pointers: ON_COMMAND(IDOK, &CMyDlg::OnGo).
// The ON_WM_* entries call the handler of the standard name (OnPaint,
// OnTimer, ...) that the class declares or inherits.
#pragma once

#include "win/types.h"
#include "win/user.h"

class CCmdTarget;
class CCmdUI;

// What one entry is asked to do; the function fills `result` and answers
// whether it handled the message (the _EX forms return the handler's answer).
struct AFX_MSGCALL {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result;
  UINT nID;      // command or control id the entry matched
  void* pExtra;  // CCmdUI* for update handlers
};

typedef BOOL (*AFX_PMSGCALL)(CCmdTarget* target, AFX_MSGCALL& call);

// Kinds of entries, kept in nSig.
enum AfxSig : UINT_PTR {
  AfxSig_end = 0,
  AfxSig_msg,      // a window message (ON_WM_*, ON_MESSAGE)
  AfxSig_cmd,      // WM_COMMAND: commands and control notifications
  AfxSig_cmdui,    // command-enabling request (CCmdUI)
  AfxSig_notify,   // WM_NOTIFY from a control
  AfxSig_reflect,  // a notification reflected back to the control
  AfxSig_thread,   // a thread message (hwnd null)
};

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  UINT_PTR nSig;
  AFX_PMSGCALL pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Messages of the class library.
#define WM_REFLECT_BASE 0xBC00  // entries of notifications sent back to the control
#define WM_CTLCOLOR 0x0019      // the WM_CTLCOLOR* messages in message maps
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_KICKIDLE 0x036A

// Notification codes of WM_COMMAND entries.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (static_cast<UINT>(-1))

// nCtlColor of OnCtlColor
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// What the WM_CTLCOLOR entries receive (lParam of the looked-up message).
struct AFX_CTLCOLOR {
  HWND hWnd;
  HDC hDC;
  UINT nCtlType;
};

#define DECLARE_MESSAGE_MAP()                       \
protected:                                          \
  static const AFX_MSGMAP* GetThisMessageMap();     \
  const AFX_MSGMAP* GetMessageMap() const override; \
                                                    \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap()                                   \
  {                                                                                 \
    typedef theClass ThisClass [[maybe_unused]];                                    \
    typedef baseClass TheBaseClass;                                                 \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                       \
  {                                                                                             \
    0, 0, 0, 0, AfxSig_end, nullptr                                                             \
  }                                                                                             \
  }                                                                                             \
  ;                                                                                             \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                           \
  }

// The object of the entry's class.
#define AFX_THIS (static_cast<ThisClass*>(t_))
#define AFX_ENTRY(msg, code, id, lastId, sig, body) \
  {msg, code, id, lastId, sig, [](CCmdTarget* t_, AFX_MSGCALL& c_) -> BOOL { body }},

// ------------------------------------------------------------- general
// LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) \
  AFX_ENTRY(message, 0, 0, 0, AfxSig_msg, c_.result = (AFX_THIS->*(memberFxn))(c_.wParam, c_.lParam); return TRUE;)
// LRESULT memberFxn(WPARAM, LPARAM), for a thread message of a CWinThread.
#define ON_THREAD_MESSAGE(message, memberFxn) \
  AFX_ENTRY(message, 0, 0, 0, AfxSig_thread, (AFX_THIS->*(memberFxn))(c_.wParam, c_.lParam); return TRUE;)

// void memberFxn()
#define ON_COMMAND(id, memberFxn)                                                                       \
  AFX_ENTRY(WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_cmd, (void)c_; \
            (AFX_THIS->*(memberFxn))(); return TRUE;)
// void memberFxn(UINT id)
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                   \
  AFX_ENTRY(WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSig_cmd, \
            (AFX_THIS->*(memberFxn))(c_.nID);                                                     \
            return TRUE;)
// BOOL memberFxn(UINT id): FALSE lets the next entry have the command.
#define ON_COMMAND_EX(id, memberFxn)                                                          \
  AFX_ENTRY(WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_cmd, \
            return (AFX_THIS->*(memberFxn))(c_.nID);)
// void memberFxn(CCmdUI*)
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                               \
  AFX_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_cmdui, \
            (AFX_THIS->*(memberFxn))(static_cast<CCmdUI*>(c_.pExtra));                                    \
            return TRUE;)
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                                     \
  AFX_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSig_cmdui, \
            (AFX_THIS->*(memberFxn))(static_cast<CCmdUI*>(c_.pExtra));                                        \
            return TRUE;)

// Control notifications through WM_COMMAND: void memberFxn()
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                                    \
  AFX_ENTRY(WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_cmd, \
            (void)c_;                                                                                             \
            (AFX_THIS->*(memberFxn))(); return TRUE;)
// void memberFxn(UINT id)
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                                                          \
  AFX_ENTRY(WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSig_cmd, \
            (AFX_THIS->*(memberFxn))(c_.nID);                                                                         \
            return TRUE;)
// In the control's own map: void memberFxn()
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                                        \
  AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(wNotifyCode), 0, 0, AfxSig_reflect, (void)c_; \
            (AFX_THIS->*(memberFxn))(); return TRUE;)
// BOOL memberFxn(): FALSE passes the notification on to the parent too.
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                                                     \
  AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(wNotifyCode), 0, 0, AfxSig_reflect, (void)c_; \
            return (AFX_THIS->*(memberFxn))();)

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)

// WM_NOTIFY: void memberFxn(NMHDR*, LRESULT*)
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                                       \
  AFX_ENTRY(WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_notify, \
            (AFX_THIS->*(memberFxn))(reinterpret_cast<NMHDR*>(c_.lParam), &c_.result);                              \
            return TRUE;)
// void memberFxn(UINT id, NMHDR*, LRESULT*)
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                                   \
  AFX_ENTRY(WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(idLast),      \
            AfxSig_notify, (AFX_THIS->*(memberFxn))(c_.nID, reinterpret_cast<NMHDR*>(c_.lParam), &c_.result); \
            return TRUE;)
// BOOL memberFxn(UINT id, NMHDR*, LRESULT*): FALSE lets the next entry have it.
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                                                    \
  AFX_ENTRY(WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_notify, \
            return (AFX_THIS->*(memberFxn))(c_.nID, reinterpret_cast<NMHDR*>(c_.lParam), &c_.result);)
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn)                                           \
  AFX_ENTRY(WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(idLast), \
            AfxSig_notify, return (AFX_THIS->*(memberFxn))(c_.nID, reinterpret_cast<NMHDR*>(c_.lParam), &c_.result);)
// In the control's own map: void memberFxn(NMHDR*, LRESULT*)
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                              \
  AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(wNotifyCode), 0, 0, AfxSig_reflect, \
            (AFX_THIS->*(memberFxn))(reinterpret_cast<NMHDR*>(c_.lParam), &c_.result);         \
            return TRUE;)
// BOOL memberFxn(NMHDR*, LRESULT*): FALSE passes it on to the parent too.
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                           \
  AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(wNotifyCode), 0, 0, AfxSig_reflect, \
            return (AFX_THIS->*(memberFxn))(reinterpret_cast<NMHDR*>(c_.lParam), &c_.result);)

// ------------------------------------------------------ window messages
#define AFX_WM(message, body) AFX_ENTRY(message, 0, 0, 0, AfxSig_msg, body)
#define AFX_PT(lp) CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp))

#define ON_WM_CREATE() \
  AFX_WM(WM_CREATE, c_.result = AFX_THIS->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c_.lParam)); return TRUE;)
#define ON_WM_DESTROY() AFX_WM(WM_DESTROY, (void)c_; AFX_THIS->OnDestroy(); return TRUE;)
#define ON_WM_NCDESTROY() AFX_WM(WM_NCDESTROY, (void)c_; AFX_THIS->OnNcDestroy(); return TRUE;)
#define ON_WM_CLOSE() AFX_WM(WM_CLOSE, (void)c_; AFX_THIS->OnClose(); return TRUE;)
#define ON_WM_PAINT() AFX_WM(WM_PAINT, (void)c_; AFX_THIS->OnPaint(); return TRUE;)
#define ON_WM_ERASEBKGND()                                                                                     \
  AFX_WM(WM_ERASEBKGND, c_.result = AFX_THIS->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c_.wParam))); \
         return TRUE;)
#define ON_WM_TIMER() AFX_WM(WM_TIMER, AFX_THIS->OnTimer(static_cast<UINT_PTR>(c_.wParam)); return TRUE;)
#define ON_WM_SIZE()                                                                                                \
  AFX_WM(WM_SIZE, AFX_THIS->OnSize(static_cast<UINT>(c_.wParam), GET_X_LPARAM(c_.lParam), GET_Y_LPARAM(c_.lParam)); \
         return TRUE;)
#define ON_WM_MOVE() AFX_WM(WM_MOVE, AFX_THIS->OnMove(GET_X_LPARAM(c_.lParam), GET_Y_LPARAM(c_.lParam)); return TRUE;)
#define ON_WM_WINDOWPOSCHANGED() \
  AFX_WM(WM_WINDOWPOSCHANGED, AFX_THIS->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(c_.lParam)); return TRUE;)
#define ON_WM_WINDOWPOSCHANGING() \
  AFX_WM(WM_WINDOWPOSCHANGING, AFX_THIS->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(c_.lParam)); return TRUE;)
#define ON_WM_SHOWWINDOW()                                                                                  \
  AFX_WM(WM_SHOWWINDOW, AFX_THIS->OnShowWindow(static_cast<BOOL>(c_.wParam), static_cast<UINT>(c_.lParam)); \
         return TRUE;)
#define ON_WM_ENABLE() AFX_WM(WM_ENABLE, AFX_THIS->OnEnable(static_cast<BOOL>(c_.wParam)); return TRUE;)
#define ON_WM_ACTIVATE()                                                                                           \
  AFX_WM(WM_ACTIVATE, AFX_THIS->OnActivate(LOWORD(c_.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam)), \
                                           HIWORD(c_.wParam));                                                     \
         return TRUE;)
#define ON_WM_SETFOCUS() \
  AFX_WM(WM_SETFOCUS, AFX_THIS->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam))); return TRUE;)
#define ON_WM_KILLFOCUS() \
  AFX_WM(WM_KILLFOCUS, AFX_THIS->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam))); return TRUE;)
#define ON_WM_GETDLGCODE() AFX_WM(WM_GETDLGCODE, c_.result = AFX_THIS->OnGetDlgCode(); return TRUE;)
#define ON_WM_SYSCOMMAND() \
  AFX_WM(WM_SYSCOMMAND, AFX_THIS->OnSysCommand(static_cast<UINT>(c_.wParam), c_.lParam); return TRUE;)

// Keys: void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
#define AFX_KEY(message, fn) \
  AFX_WM(message, AFX_THIS->fn(static_cast<UINT>(c_.wParam), LOWORD(c_.lParam), HIWORD(c_.lParam)); return TRUE;)
#define ON_WM_KEYDOWN() AFX_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_KEY(WM_SYSKEYUP, OnSysKeyUp)

// Mouse: void OnLButtonDown(UINT nFlags, CPoint point)
#define AFX_MOUSE(message, fn) \
  AFX_WM(message, AFX_THIS->fn(static_cast<UINT>(c_.wParam), AFX_PT(c_.lParam)); return TRUE;)
#define ON_WM_MOUSEMOVE() AFX_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE(WM_RBUTTONUP, OnRButtonUp)

// Scrolling: void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
#define ON_WM_HSCROLL()                                                                                       \
  AFX_WM(WM_HSCROLL, AFX_THIS->OnHScroll(LOWORD(c_.wParam), HIWORD(c_.wParam),                                \
                                         static_cast<CScrollBar*>(CWnd::FromHandleOf(                         \
                                             reinterpret_cast<HWND>(c_.lParam), RUNTIME_CLASS(CScrollBar)))); \
         return TRUE;)
#define ON_WM_VSCROLL()                                                                                       \
  AFX_WM(WM_VSCROLL, AFX_THIS->OnVScroll(LOWORD(c_.wParam), HIWORD(c_.wParam),                                \
                                         static_cast<CScrollBar*>(CWnd::FromHandleOf(                         \
                                             reinterpret_cast<HWND>(c_.lParam), RUNTIME_CLASS(CScrollBar)))); \
         return TRUE;)
// In the control's own map: void HScroll(UINT nSBCode, UINT nPos)
#define ON_WM_HSCROLL_REFLECT()                                      \
  AFX_ENTRY(WM_REFLECT_BASE + WM_HSCROLL, 0, 0, 0, AfxSig_reflect,   \
            AFX_THIS->HScroll(LOWORD(c_.wParam), HIWORD(c_.wParam)); \
            return TRUE;)
#define ON_WM_VSCROLL_REFLECT()                                      \
  AFX_ENTRY(WM_REFLECT_BASE + WM_VSCROLL, 0, 0, 0, AfxSig_reflect,   \
            AFX_THIS->VScroll(LOWORD(c_.wParam), HIWORD(c_.wParam)); \
            return TRUE;)

// HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor), for every WM_CTLCOLOR*.
#define ON_WM_CTLCOLOR()                                                                              \
  AFX_WM(WM_CTLCOLOR, {                                                                               \
    auto* cc_ = reinterpret_cast<AFX_CTLCOLOR*>(c_.lParam);                                           \
    c_.result = reinterpret_cast<LRESULT>(                                                            \
        AFX_THIS->OnCtlColor(CDC::FromHandle(cc_->hDC), CWnd::FromHandle(cc_->hWnd), cc_->nCtlType)); \
    return TRUE;                                                                                      \
  })
// In the control's own map: HBRUSH CtlColor(CDC* pDC, UINT nCtlColor); a
// null brush lets the parent choose.
#define ON_WM_CTLCOLOR_REFLECT()                                                  \
  AFX_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, AfxSig_reflect, {             \
    auto* cc_ = reinterpret_cast<AFX_CTLCOLOR*>(c_.lParam);                       \
    HBRUSH brush_ = AFX_THIS->CtlColor(CDC::FromHandle(cc_->hDC), cc_->nCtlType); \
    c_.result = reinterpret_cast<LRESULT>(brush_);                                \
    return brush_ != nullptr;                                                     \
  })

// Owner-drawn controls: void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT)
#define ON_WM_DRAWITEM()                                                                                   \
  AFX_WM(WM_DRAWITEM,                                                                                      \
         AFX_THIS->OnDrawItem(static_cast<int>(c_.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(c_.lParam)); \
         c_.result = TRUE; return TRUE;)
// void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT)
#define ON_WM_MEASUREITEM()                                                                                      \
  AFX_WM(WM_MEASUREITEM,                                                                                         \
         AFX_THIS->OnMeasureItem(static_cast<int>(c_.wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(c_.lParam)); \
         c_.result = TRUE; return TRUE;)
// In the control's own map: void DrawItem(LPDRAWITEMSTRUCT) / MeasureItem(...)
#define ON_WM_DRAWITEM_REFLECT()                                               \
  AFX_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, 0, 0, 0, AfxSig_reflect,            \
            AFX_THIS->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(c_.lParam)); \
            c_.result = TRUE; return TRUE;)
#define ON_WM_MEASUREITEM_REFLECT()                                                  \
  AFX_ENTRY(WM_REFLECT_BASE + WM_MEASUREITEM, 0, 0, 0, AfxSig_reflect,               \
            AFX_THIS->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(c_.lParam)); \
            c_.result = TRUE; return TRUE;)

/*
 * Runs dialogs built from templates, modal or modeless. The Create functions and DoModal meet in
 * CreateDlgIndirect, which hooks this object to the window being made, so HandleInitDialog already
 * runs on it during creation. DoModal disables the owner first, pumps messages until EndDialog
 * ends the loop, then enables the owner again before it destroys the window. OnOK and OnCancel
 * finish through EndDialog, and m_nFlags tells it and DoModal whether a loop is wanted or running.
 */
#include "mfc/CDialog.h"

#include "SafeHwnd.h"
#include "mfc/AfxResource.h"
#include "mfc/CWinThread.h"
#include "win/commctrl.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
END_MESSAGE_MAP()

LPCDLGTEMPLATE AfxLoadDialogTemplate(HINSTANCE hInst, LPCTSTR lpszTemplateName)
{
  HRSRC found = ::FindResourceW(hInst, lpszTemplateName, RT_DIALOG);
  if (found == nullptr)
    return nullptr;
  HGLOBAL data = ::LoadResource(hInst, found);
  return data != nullptr ? static_cast<LPCDLGTEMPLATE>(::LockResource(data)) : nullptr;
}

CDialog::CDialog() = default;

// The id travels as a pointer: MAKEINTRESOURCEW turns 129 into the pointer value 129, so
// m_lpszTemplateName may not point at text and must not be read as a string.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)), m_pParentWnd(pParentWnd), m_nIDHelp(nIDTemplate)
{}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd)
{}

CDialog::~CDialog()
{
  // Destroyed while this class's handlers can still run.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this)
    DestroyWindow();
}

BOOL CDialog::CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst)
{
  if (lpDialogTemplate == nullptr || m_hWnd != nullptr)
    return FALSE;
  m_nModalResult = -1;
  // Set before the window exists, because WM_INITDIALOG arrives inside the create call and
  // OnInitDialog may already call EndDialog, which looks at this flag.
  m_nFlags |= WF_CONTINUEMODAL;
  // Templates may hold common controls.
  ::InitCommonControls();
  AfxHookWindowCreate(this);
  HWND hWnd = ::CreateDialogIndirectParamW(hInst, lpDialogTemplate, SafeHwndOf(pParentWnd), nullptr, 0);
  // Read at once, as the unhooking and cleanup below could overwrite it; put back for the caller
  // on failure.
  DWORD error = GetLastError();
  // An unused hook means no window ever took this object, so the cleanup that normally follows
  // window destruction is run by hand.
  if (!AfxUnhookWindowCreate())
    PostNcDestroy();
  if (hWnd == nullptr) {
    m_nFlags &= ~WF_CONTINUEMODAL;
    // A dialog that failed after its window existed is gone with it.
    if (m_hWnd != nullptr)
      Detach();
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
{
  m_lpszTemplateName = lpszTemplateName;
  if (pParentWnd == nullptr)
    pParentWnd = AfxGetMainWnd();
  m_pParentWnd = pParentWnd;
  HINSTANCE hInst = AfxGetResourceHandle();
  LPCDLGTEMPLATE t = AfxLoadDialogTemplate(hInst, lpszTemplateName);
  if (t == nullptr)
    return FALSE;
  return CreateDlgIndirect(t, pParentWnd, hInst);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
  m_nIDHelp = nIDTemplate;
  return Create(MAKEINTRESOURCEW(nIDTemplate), pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
  if (pParentWnd == nullptr)
    pParentWnd = AfxGetMainWnd();
  m_pParentWnd = pParentWnd;
  return CreateDlgIndirect(lpDialogTemplate, pParentWnd, AfxGetResourceHandle());
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
  m_lpDialogTemplate = lpDialogTemplate;
  // DoModal prefers a template name over a pointer, so the name is cleared to let this template
  // win.
  m_lpszTemplateName = nullptr;
  if (pParentWnd != nullptr)
    m_pParentWnd = pParentWnd;
  return lpDialogTemplate != nullptr;
}

namespace {

// The window a modal dialog is owned by: the given parent's top-level
// window, else the main window's last active pop-up.
HWND SafeOwner(CWnd* pParent)
{
  HWND hWnd = SafeHwndOf(pParent);
  bool given = hWnd != nullptr;
  if (!given)
    hWnd = SafeHwndOf(AfxGetMainWnd());
  // A child window cannot own a dialog, so a button inside a view inside a frame leads up to the
  // frame.
  while (hWnd != nullptr && (::GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD))
    hWnd = ::GetParent(hWnd);
  if (!given && hWnd != nullptr)
    hWnd = ::GetLastActivePopup(hWnd);
  if (hWnd != nullptr && !::IsWindow(hWnd))
    hWnd = nullptr;
  return hWnd;
}

}  // namespace

INT_PTR CDialog::DoModal()
{
  HINSTANCE hInst = AfxGetResourceHandle();
  LPCDLGTEMPLATE t = m_lpDialogTemplate;
  if (m_lpszTemplateName != nullptr)
    t = AfxLoadDialogTemplate(hInst, m_lpszTemplateName);
  if (t == nullptr)
    return -1;
  HWND owner = SafeOwner(m_pParentWnd);
  bool enableOwner = false;
  // Only an owner that was enabled is disabled and later enabled again; one already disabled, say
  // by an outer dialog, stays that way.
  if (owner != nullptr && owner != ::GetDesktopWindow() && ::IsWindowEnabled(owner)) {
    ::EnableWindow(owner, FALSE);
    enableOwner = true;
  }
  if (CreateDlgIndirect(t, FromHandle(owner), hInst)) {
    // OnInitDialog may have ended the dialog already, as it does when UpdateData fails; then the
    // loop is skipped.
    if (m_nFlags & WF_CONTINUEMODAL) {
      DWORD flags = MLF_SHOWONIDLE;
      if (GetStyle() & DS_NOIDLEMSG)
        flags |= MLF_NOIDLEMSG;
      RunModalLoop(flags);
    }
    if (m_hWnd != nullptr)
      SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  }
  // The owner comes back before the dialog goes, so it can be activated.
  if (enableOwner)
    ::EnableWindow(owner, TRUE);
  if (owner != nullptr && ::GetActiveWindow() == m_hWnd)
    ::SetActiveWindow(owner);
  DestroyWindow();
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
    EndModalLoop(nResult);
  ::EndDialog(m_hWnd, nResult);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
  RECT before{};
  ::GetWindowRect(m_hWnd, &before);
  const DWORD styleBefore = GetStyle();
  PreInitDialog();
  const LRESULT result = OnInitDialog();
  CenterIfLeftInPlace(before, styleBefore);
  return result;
}

// The class library centres a hidden top-level dialog that its own
// initialisation left where the template put it, when it has no owner or
// its owner is disabled (a modal dialog's).
void CDialog::CenterIfLeftInPlace(const RECT& before, DWORD styleBefore)
{
  if (m_hWnd == nullptr || !::IsWindow(m_hWnd) || (styleBefore & WS_VISIBLE) != 0 ||
      (GetStyle() & (WS_VISIBLE | WS_CHILD)) != 0)
    return;
  RECT after{};
  ::GetWindowRect(m_hWnd, &after);
  // Only the top left corner counts: a dialog moved from 100,80 to 300,80 stays there, while one
  // that was merely resized is still centred.
  if (after.left != before.left || after.top != before.top)
    return;
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  if (owner != nullptr && ::IsWindowEnabled(owner))
    return;
  CenterWindow();
}

BOOL CDialog::OnInitDialog()
{
  if (!UpdateData(FALSE)) {
    // The members could not be shown: the dialog does not run.
    EndDialog(-1);
    return FALSE;
  }
  return TRUE;
}

void CDialog::OnOK()
{
  // If the control contents cannot be taken into the members, the dialog stays open so the user
  // can correct them.
  if (!UpdateData(TRUE))
    return;
  EndDialog(IDOK);
}

// Skips UpdateData, so edits in the controls are not copied to the members.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
  if (CWnd::PreTranslateMessage(pMsg))
    return TRUE;
  // Escape in a multi-line edit (which keeps it) still cancels the dialog.
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_CANCEL) &&
      (::GetWindowLongW(pMsg->hwnd, GWL_STYLE) & ES_MULTILINE)) {
    // The ES_MULTILINE bit has other meanings in other window classes, so the class name must
    // confirm an edit control.
    WCHAR name[16] = {};
    ::GetClassNameW(pMsg->hwnd, name, 16);
    if (CString(name).CompareNoCase(u"Edit") == 0) {
      HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
      // A disabled Cancel button blocks the key; a dialog without one can still be cancelled.
      if (cancel == nullptr || ::IsWindowEnabled(cancel)) {
        SendMessage(WM_COMMAND, IDCANCEL, 0);
        return TRUE;
      }
    }
  }
  return PreTranslateInput(pMsg);
}

void CDialog::NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0); }

// The final 1 says that wParam is a window handle; with 0, as above, it is a direction.
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
  ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(SafeHwndOf(pWndCtrl)), 1);
}

void CDialog::SetDefID(UINT nID) { ::SendMessageW(m_hWnd, DM_SETDEFID, nID, 0); }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0)); }
void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

/*
 * Shows the entries of a combo box in a popup list and waits in its own message loop for a choice.
 * DoModal creates a modeless window, loops while result is Running and destroys the window
 * afterwards. The handlers only set result: space and double click store the list index in chosen
 * first, while cancelling or tapping the owner gives Left. The combo must be set, since the list
 * is filled from it.
 */
#include "devui/MeasListDialog.h"

#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/StringUtils.h"
#include "devui/TraceToolkitResources.h"

namespace {
constexpr const char* kAssertSource = "MeasListDialog";
constexpr int kRowHeight = 19;
// The loop waits for the list's own messages only; this timer wakes it to
// look for taps on the owner.
constexpr UINT_PTR kTapWatchTimer = 0x4D4C;
constexpr UINT kTapWatchPeriodMs = 50;
}  // namespace

BEGIN_MESSAGE_MAP(CMeasListDialog, CKeyboardControlledDialog)
ON_LBN_DBLCLK(IDC_MEAS_LIST, &CMeasListDialog::OnListDoubleClick)
END_MESSAGE_MAP()

CMeasListDialog::CMeasListDialog(CWnd* owner, CComboBox* combo, int x, int y, int initialSelection, bool offerOther)
    : CKeyboardControlledDialog(IDD_MEAS_LIST, owner),
      owner(owner),
      combo(combo),
      x(x),
      y(y),
      initialSelection(initialSelection),
      offerOther(offerOther)
{}

CMeasListDialog::~CMeasListDialog() = default;

void CMeasListDialog::DoDataExchange(CDataExchange* pDX)
{
  CKeyboardControlledDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_MEAS_LIST, list);
}

void CMeasListDialog::HandleMessage(MSG& msg)
{
  if (PreTranslateMessage(&msg))
    return;
  ::TranslateMessage(&msg);
  ::DispatchMessageW(&msg);
}

INT_PTR CMeasListDialog::DoModal()
{
  result = Running;
  // A window that cannot be created is reported like a list left without a choice.
  if (!Create(IDD_MEAS_LIST, owner))
    return Left;
  ShowWindow(SW_SHOW);
  const HWND window = GetSafeHwnd();
  SetTimer(kTapWatchTimer, kTapWatchPeriodMs, nullptr);
  MSG msg;
  while (result == Running) {
    // The window filter limits this to the list and its children; WM_QUIT still arrives, as 0, and
    // an error gives -1.
    const BOOL got = ::GetMessageW(&msg, window, 0, 0);
    // This loop has taken WM_QUIT from the queue, so it is posted again for the loop outside.
    if (got == 0)
      ::PostQuitMessage(static_cast<int>(msg.wParam));
    if (got <= 0)
      break;
    // The timer message has done its work by ending the wait and is not dispatched.
    if (!(msg.message == WM_TIMER && msg.hwnd == window && msg.wParam == kTapWatchTimer))
      HandleMessage(msg);
    if (result != Running)
      break;
    // A tap on the dialog beneath closes the list and is swallowed. The
    // range takes the list's own double clicks in their order too.
    while (result == Running && ::PeekMessageW(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, PM_REMOVE)) {
      const bool onList = msg.hwnd == window || ::IsChild(window, msg.hwnd);
      // A button release does not count as a tap, so letting go of the press that opened the list
      // cannot close it.
      if (!onList && msg.message != WM_LBUTTONUP && IsOwnerTap(msg.hwnd))
        result = Left;
      else
        HandleMessage(msg);
    }
  }
  KillTimer(kTapWatchTimer);
  ShowWindow(SW_HIDE);
  DestroyWindow();
  // Running is still set when the loop ended through WM_QUIT or an error.
  return result == Running ? Left : result;
}

// Without an owner every other window counts.
bool CMeasListDialog::IsOwnerTap(HWND target) const
{
  const HWND ownerWindow = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
  return ownerWindow == nullptr || target == ownerWindow || ::IsChild(ownerWindow, target);
}

BOOL CMeasListDialog::OnInitDialog()
{
  CKeyboardControlledDialog::OnInitDialog();
  FATAL_ASSERT(combo);
  CreateCommonFont(font, 14, 700);
  list.SetFont(&font);
  const int count = combo->GetCount();
  PlaceWindows(count);
  for (int i = 0; i < count; ++i) {
    CString text;
    combo->GetLBText(i, text);
    list.AddString(text);
  }
  list.SetCurSel(initialSelection);
  if (offerOther)
    list.AddString(LoadResourceString(IDS_MEAS_LIST_OTHER));
  return TRUE;
}

void CMeasListDialog::PlaceWindows(int count)
{
  CRect window;
  GetWindowRect(&window);
  CRect listRect;
  list.GetWindowRect(&listRect);
  int windowHeight = window.Height();
  // -1 means that the list keeps its own size, as with five or more entries.
  int listHeight = -1;
  if (count == 1) {
    windowHeight = 26;
    listHeight = 12;
  } else if (count < 5) {
    // Three entries give a window height of 57 and a list height of 54.
    windowHeight = count * kRowHeight;
    listHeight = count * kRowHeight - 3;
  }
  SetWindowPos(&wndTopMost, x, y, window.Width(), windowHeight, SWP_SHOWWINDOW);
  if (listHeight >= 0)
    list.SetWindowPos(&wndTopMost, 0, 0, listRect.Width(), listHeight, SWP_NOMOVE | SWP_SHOWWINDOW);
}

BOOL CMeasListDialog::OnSpaceKey()
{
  chosen = list.GetCurSel();
  OnOK();
  return TRUE;
}

void CMeasListDialog::OnListDoubleClick() { OnSpaceKey(); }

// Does not call the base version, whose EndDialog belongs to MFC's own modal loop; here the
// changed result ends the loop and DoModal destroys the window.
void CMeasListDialog::OnOK() { result = Chosen; }

void CMeasListDialog::OnCancel() { result = Left; }

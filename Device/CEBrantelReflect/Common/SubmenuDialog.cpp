/*
 * Shows a column of keys over an anchor window and waits until one is pressed or the column is
 * cancelled. AddMenuKey must supply the keys before DoModal, which creates the window and runs its
 * own message loop while result is 0. Keyboard input passes through PreTranslateMessage, which
 * moves currKey and the visible range from firstVisible to endVisible. A click ends in
 * OnKeyCommand, and OnOK or OnCancel then sets result and so ends the loop. The chosen key can be
 * queried afterwards, as the destructor is what deletes the keys.
 */
#include "devui/SubmenuDialog.h"

#include <algorithm>
#include <climits>

#include "devui/FatalAssertion.h"
#include "devui/ToolkitResources.h"

namespace {
constexpr const char* kAssertSource = "SubmenuDialog";
constexpr UINT_PTR kTapWatchTimer = 0x5B4D;
constexpr UINT kTapWatchPeriodMs = 50;
}  // namespace

// Keys get control ids from 1 upwards, so the first two share IDOK and IDCANCEL. This class's map
// is searched before that of CDialog, so their clicks still reach OnKeyCommand.
BEGIN_MESSAGE_MAP(CSubmenuDialog, CDialog)
ON_CONTROL_RANGE(BN_CLICKED, 0, 0xFFFF, &CSubmenuDialog::OnKeyCommand)
END_MESSAGE_MAP()

CSubmenuDialog::CSubmenuDialog(CWnd* anchor, UINT ownKey)
    : CDialog(IDD_SUBMENU, nullptr), anchor(anchor), ownKey(ownKey)
{}

CSubmenuDialog::~CSubmenuDialog()
{
  for (auto& entry : keysList)
    delete entry.first;
}

void CSubmenuDialog::AddMenuKey(std::unique_ptr<CMenuKey> menuKey, bool enabled)
{
  FATAL_ASSERT(menuKey.get());
  FATAL_ASSERT((menuKey->GetSafeHwnd() == NULL) && "Key shouldn't be created");
  // The column owns the key from here on; the key added last becomes the initial one.
  keysList.emplace_back(menuKey.release(), enabled);
  initialKey = static_cast<int>(keysList.size()) - 1;
}

CMenuKey* CSubmenuDialog::GetChosenKey() const
{
  // A negative index becomes a huge size_t, so the one comparison covers both ends.
  const size_t ind = static_cast<size_t>(chosen);
  FATAL_ASSERT(keysList.size() > ind);
  FATAL_ASSERT(keysList[ind].first);
  return keysList[ind].first;
}

UINT CSubmenuDialog::GetChosenCommandId() const { return GetChosenKey()->GetCommandId(); }

void CSubmenuDialog::HandleMessage(MSG& msg)
{
  // MFC's own pump does not run here, so PreTranslateMessage has to be called by hand.
  if (PreTranslateMessage(&msg))
    return;
  ::TranslateMessage(&msg);
  ::DispatchMessageW(&msg);
}

INT_PTR CSubmenuDialog::DoModal()
{
  result = 0;
  const HWND previousFocus = ::GetFocus();
  const HWND previousActive = ::GetActiveWindow();
  if (!Create(IDD_SUBMENU, nullptr))
    return -1;
  ShowWindow(SW_SHOW);
  const HWND column = GetSafeHwnd();
  // The loop waits only for the column's own messages; this timer wakes it
  // now and then to look for taps on other windows.
  SetTimer(kTapWatchTimer, kTapWatchPeriodMs, nullptr);
  MSG msg;
  while (result == 0) {
    // The filter takes in the column and its child windows; WM_QUIT comes through regardless and
    // is posted again below for the outer loop.
    const BOOL got = ::GetMessageW(&msg, column, 0, 0);
    if (got == 0) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      result = IDCANCEL;
      break;
    }
    if (got < 0) {
      result = IDCANCEL;
      break;
    }
    if (!(msg.message == WM_TIMER && msg.hwnd == column && msg.wParam == kTapWatchTimer))
      HandleMessage(msg);
    // A tap on any other window closes the column and is swallowed. One on
    // a key still presses it: the stylus move before it may have been the
    // column's last message, leaving the tap for this look.
    while (result == 0 && ::PeekMessageW(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE)) {
      if (msg.hwnd != column && !::IsChild(column, msg.hwnd)) {
        result = IDCANCEL;
        break;
      }
      HandleMessage(msg);
    }
  }
  KillTimer(kTapWatchTimer);
  ShowWindow(SW_HIDE);
  // CDialog::OnOK and OnCancel just hide a window made with Create, so it is destroyed here.
  DestroyWindow();
  // The column had no owner to hand the activation back to.
  if (previousActive != nullptr && ::IsWindow(previousActive))
    ::SetActiveWindow(previousActive);
  if (previousFocus != nullptr && ::IsWindow(previousFocus))
    ::SetFocus(previousFocus);
  return result;
}

BOOL CSubmenuDialog::OnInitDialog()
{
  CDialog::OnInitDialog();
  FATAL_ASSERT(keysList.size() > 0);
  for (size_t i = 0; i < keysList.size(); ++i) {
    CMenuKey* key = keysList[i].first;
    FATAL_ASSERT(key);
    key->Create(u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, CRect(0, 0, 0, 0), this,
                static_cast<UINT>(i + 1));
    // Parked far outside until LayOut places the visible keys.
    key->SetWindowPos(nullptr, INT_MIN, INT_MIN, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    key->EnableWindow(keysList[i].second ? TRUE : FALSE);
  }
  currKey = initialKey;
  if (!keysList[currKey].second) {
    // A disabled key cannot take the focus; the enabled ones are passed
    // over in order, and the focus ends on the current key below anyway.
    for (auto& entry : keysList)
      if (entry.second)
        entry.first->SetFocus();
  }

  FATAL_ASSERT(keysList[0].first);
  CRect keyRect;
  keysList[0].first->GetWindowRect(&keyRect);
  // Keeps the division below from a zero height.
  const int keyHeight = std::max(1, keyRect.Height());
  const int fitting = ::GetSystemMetrics(SM_CYSCREEN) / keyHeight;
  const int visibleKeysNum = std::min(static_cast<int>(keysList.size()), fitting);
  FATAL_ASSERT(visibleKeysNum);
  // With 10 keys, 8 fitting and currKey 9 the range is 2 to 10, end excluded: the current key sits
  // in the last row.
  firstVisible = currKey - std::min(visibleKeysNum - 1, currKey);
  endVisible = firstVisible + visibleKeysNum;
  LayOut();

  FATAL_ASSERT(static_cast<size_t>(currKey) < keysList.size());
  FATAL_ASSERT(keysList[currKey].first);
  FocusCurrentKey();
  return FALSE;
}

void CSubmenuDialog::LayOut()
{
  const int visibleKeysNum = endVisible - firstVisible;
  FATAL_ASSERT(visibleKeysNum > 0);
  CRect anchorRect;
  if (anchor != nullptr)
    anchor->GetWindowRect(&anchorRect);
  CRect keyRect;
  keysList[0].first->GetWindowRect(&keyRect);
  const int w = keyRect.Width();
  const int h = keyRect.Height();

  int left = anchorRect.left;
  // A column wider than the anchor is aligned to its right edge.
  if (anchorRect.left + w > anchorRect.right)
    left = anchorRect.right - w;
  // With keys as tall as the anchor, the last row lies over it: top 280, height 40 and 3 rows give
  // 200.
  const int top = anchorRect.top - (visibleKeysNum - 1) * anchorRect.Height();
  MoveWindow(left, top, w, visibleKeysNum * h, TRUE);

  for (int k = firstVisible; k < endVisible; ++k) {
    CMenuKey* key = keysList[k].first;
    FATAL_ASSERT(key);
    // Going to the top of the Z order covers a key scrolled out of range, which keeps its old
    // position.
    key->SetWindowPos(&CWnd::wndTop, 0, (k - firstVisible) * h, 0, 0, SWP_NOSIZE);
  }
}

void CSubmenuDialog::FocusCurrentKey() { keysList[currKey].first->SetFocus(); }

int CSubmenuDialog::FocusedKeyIndex() const
{
  const HWND focused = ::GetFocus();
  if (focused == nullptr)
    return -1;
  for (size_t i = 0; i < keysList.size(); ++i)
    if (keysList[i].first->GetSafeHwnd() == focused)
      return static_cast<int>(i);
  return -1;
}

BOOL CSubmenuDialog::PreTranslateMessage(MSG* pMsg)
{
  if (pMsg->message != WM_KEYDOWN)
    return CDialog::PreTranslateMessage(pMsg);
  const UINT key = static_cast<UINT>(pMsg->wParam);
  if (key == ownKey || key == VK_RETURN) {
    // Only a key of the column is pressed: with a disabled initial key the
    // focus may still rest on a window outside it.
    const int index = FocusedKeyIndex();
    if (index >= 0) {
      CMenuKey* focusedKey = keysList[index].first;
      focusedKey->SendMessage(WM_LBUTTONDOWN, 0, 0);
      focusedKey->SendMessage(WM_LBUTTONUP, 0, 0);
    }
    return TRUE;
  }
  switch (key) {
  case VK_ESCAPE:
    OnCancel();
    return TRUE;
  case VK_UP:
  case VK_LEFT:
    if (currKey > 0) {
      --currKey;
      FocusCurrentKey();
      // Range 2 to 10 with currKey now 1 becomes 1 to 9.
      if (currKey < firstVisible) {
        --firstVisible;
        --endVisible;
      }
      LayOut();
    }
    return TRUE;
  case VK_DOWN:
  case VK_RIGHT:
    if (currKey + 1 < static_cast<int>(keysList.size())) {
      ++currKey;
      FocusCurrentKey();
      if (currKey >= endVisible) {
        ++firstVisible;
        ++endVisible;
      }
      LayOut();
    }
    return TRUE;
  default:
    return CDialog::PreTranslateMessage(pMsg);
  }
}

void CSubmenuDialog::OnKeyCommand(UINT ctrlId)
{
  // Undoes the i + 1 used for the control id.
  chosen = static_cast<int>(ctrlId) - 1;
  OnOK();
}

void CSubmenuDialog::OnOK()
{
  result = IDOK;
  accepted = true;
  CDialog::OnOK();
}

void CSubmenuDialog::OnCancel()
{
  result = IDCANCEL;
  accepted = false;
  CDialog::OnCancel();
}

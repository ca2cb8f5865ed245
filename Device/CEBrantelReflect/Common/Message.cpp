/*
 * Provides a plain message box and one that sizes itself to its text and can close after a
 * countdown. The Show functions keep the box on the stack and return when it has closed.
 * CMessageBoxEx sets text and font before LayOut, which measures with that font, and starts its
 * timer last. Each tick lowers the countdown and updates the button, a tap stops it for good, and
 * OnDestroy ends the timer and returns the focus.
 */
#include "devui/Message.h"

#include <algorithm>

#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/ToolkitResources.h"

namespace {
constexpr const char* kAssertSource = "Message";
constexpr int kFontHeightDelta = 14;
constexpr int kFontWeight = 400;
constexpr int kBoxMargin = 30;

CRect ScreenRect() { return CRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)); }

bool LeavesScreen(const CRect& rect)
{
  // Right and bottom lie just outside the rectangle, so a box that ends exactly at the screen
  // width still fits.
  const CRect screen = ScreenRect();
  return rect.left < 0 || rect.top < 0 || rect.right > screen.right || rect.bottom > screen.bottom;
}

// How many lines the words need at the width, which a single long word widens.
struct WrappedText {
  int lines = 1;
  int width = 0;
};

// Fills lines greedily: a word joins the current line while the measured width stays within the
// limit, otherwise it starts the next one. Only blanks separate words here, so a line break stays
// part of its word.
WrappedText WrapWords(CDC& dc, const CString& text, int maxWidth)
{
  WrappedText wrapped{1, maxWidth};
  CString rest = text;
  CString line;
  int wordsOnLine = 0;
  while (!rest.IsEmpty()) {
    const int blank = rest.Find(_T(' '));
    // Drops leading and repeated blanks, including the one left behind after each word.
    if (blank == 0) {
      rest.Delete(0);
      continue;
    }
    const CString word = blank < 0 ? rest : rest.Left(blank);
    rest.Delete(0, word.GetLength());
    const int candidate = dc.GetTextExtent(line + _T(" ") + word).cx;
    if (candidate <= wrapped.width) {
      line += _T(" ");
      line += word;
      ++wordsOnLine;
      continue;
    }
    // Only the first word of the text can get here with an empty line. It takes the limit's place
    // with its own width and stays on line one.
    if (wordsOnLine == 0)
      wrapped.width = dc.GetTextExtent(word).cx;
    else
      ++wrapped.lines;
    line = word;
    wordsOnLine = 1;
  }
  return wrapped;
}
}  // namespace

CSize CalcBoxTextSize(CWnd& window, CFont& font, const CString& text, bool countLineBreaks)
{
  CClientDC dc(&window);
  CFont* previous = dc.SelectObject(&font);
  // Two thirds of the screen width: 160 on a screen 240 wide.
  const WrappedText wrapped = WrapWords(dc, text, (2 * ::GetSystemMetrics(SM_CXSCREEN)) / 3);
  const CSize oneLine = dc.GetTextExtent(text);
  // The font must be out of the device context before its owner can delete it.
  dc.SelectObject(previous);
  CSize size = oneLine;
  // A text that fits on one line keeps its measured width instead of the limit.
  if (wrapped.lines != 1) {
    int lines = wrapped.lines;
    if (countLineBreaks) {
      for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] == _T('\n'))
          ++lines;
    }
    // Three lines of height 16 make 48.
    size = CSize(wrapped.width, lines * oneLine.cy);
  }
  // Leaves a little room beside the text.
  size.cx += 10;
  return size;
}

void CentreRectOn(CRect& rect, const CRect& area)
{
  rect.OffsetRect((area.left + area.right) / 2 - (rect.left + rect.right) / 2,
                  (area.top + area.bottom) / 2 - (rect.top + rect.bottom) / 2);
}

// --- CMessage ---

CMessage::CMessage(CWnd* parent, const CString& text) : CDialog(IDD_MESSAGE, parent), text(text) {}

// The font is a member so it goes with the box, not one per box left behind.
CMessage::~CMessage() = default;

void CMessage::DoDataExchange(CDataExchange* pDX)
{
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_MESSAGE_TEXT, text);
}

BOOL CMessage::OnInitDialog()
{
  CDialog::OnInitDialog();
  CreateCommonFont(font, kFontHeightDelta, kFontWeight);
  if (CWnd* textCtrl = GetDlgItem(IDC_MESSAGE_TEXT))
    textCtrl->SetFont(&font, TRUE);
  return TRUE;
}

INT_PTR ShowMessageText(const CString& text, CWnd* parent)
{
  CMessage box(parent, text);
  return box.DoModal();
}

INT_PTR ShowMessageById(UINT textCode, CWnd* parent)
{
  CString text;
  FATAL_ASSERT(text.LoadString(textCode));
  return ShowMessageText(text, parent);
}

// --- CMessageBoxEx ---

BEGIN_MESSAGE_MAP(CMessageBoxEx, CDialog)
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_KILLFOCUS()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CMessageBoxEx::CMessageBoxEx(const CString& text, const CString& caption, unsigned countdownSeconds, CWnd* parent,
                             bool showOk)
    : CDialog(IDD_MESSAGE_BOX_EX, parent), caption(caption), text(text), countdown(countdownSeconds), showOk(showOk)
{}

BOOL CMessageBoxEx::OnInitDialog()
{
  // Taken before the box is set up, so that OnDestroy can return the focus to this window.
  previousFocusWnd = ::GetFocus();
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_MESSAGE_TEXT, text);
  CreateCommonFont(font, kFontHeightDelta, kFontWeight);
  if (CWnd* textCtrl = GetDlgItem(IDC_MESSAGE_TEXT))
    textCtrl->SetFont(&font, TRUE);
  SetFont(&font, TRUE);
  SetWindowText(caption);
  UpdateOkText();
  LayOut();
  CWnd* ok = GetDlgItem(IDOK);
  if (!showOk && ok)
    ok->ShowWindow(SW_HIDE);
  if (ok)
    ok->SetFont(&font, TRUE);
  // With a countdown of 0 there is no timer, and the box waits for the user.
  if (countdown != 0)
    timerId = SetTimer(kCountdownTimerId, 1000, nullptr);
  return TRUE;
}

void CMessageBoxEx::UpdateOkText()
{
  CString okText = _T("OK");
  if (countdown != 0)
    okText.Format(_T("OK(%u)"), countdown);
  SetDlgItemText(IDOK, okText);
}

void CMessageBoxEx::LayOut()
{
  const CSize textSize = CalcBoxTextSize(*this, font, text, false);
  CWnd* ok = GetDlgItem(IDOK);
  CRect okRect;
  if (ok)
    ok->GetWindowRect(&okRect);

  // Text and button are stacked, so the heights add up while the wider one sets the width. A text
  // of 100 by 16 over a button of 50 by 20 gives 100 by 36, and the margin on each side makes it
  // 160 by 96.
  CRect box(0, 0, std::max<int>(textSize.cx, okRect.Width()), textSize.cy + okRect.Height());
  box.InflateRect(kBoxMargin, kBoxMargin);
  CWnd* parent = GetParent();
  if (parent != nullptr) {
    CRect area;
    parent->GetWindowRect(&area);
    parent->ScreenToClient(&area);
    CentreRectOn(box, area);
  } else {
    CentreRectOn(box, ScreenRect());
  }
  // A box that would cross the screen edge is centred on the screen instead of the parent.
  if (LeavesScreen(box))
    CentreRectOn(box, ScreenRect());
  SetWindowPos(nullptr, box.left, box.top, box.Width(), box.Height(), SWP_NOZORDER);

  if (ok)
    ok->SetWindowPos(nullptr, box.Width() / 2 - okRect.Width() / 2, textSize.cy + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  if (CWnd* textCtrl = GetDlgItem(IDC_MESSAGE_TEXT)) {
    // Halving and doubling rounds the width down to an even number, so 101 becomes 100.
    textCtrl->SetWindowPos(nullptr, box.Width() / 2 - textSize.cx / 2, 10, textSize.cx / 2 * 2, textSize.cy,
                           SWP_NOZORDER);
    // The text is sized to its lines: a vertically centred static would
    // draw a wrapped text on one line, cut at both ends.
    textCtrl->ModifyStyle(SS_CENTERIMAGE, 0);
  }
}

void CMessageBoxEx::StopTimer()
{
  // Both a tap and OnDestroy come here, so a second call must do nothing.
  if (timerId == 0)
    return;
  KillTimer(timerId);
  timerId = 0;
}

void CMessageBoxEx::OnTimer(UINT_PTR id)
{
  if (id != kCountdownTimerId) {
    CDialog::OnTimer(id);
    return;
  }
  // From 3 the button shows 2, then 1, and the third tick closes the box. The test keeps the
  // counter from dropping below 0.
  if (countdown > 0)
    --countdown;
  UpdateOkText();
  if (countdown == 0)
    EndDialog(IDOK);
}

void CMessageBoxEx::OnLButtonDown(UINT flags, CPoint point)
{
  // The timer has to stop as well, since a tick that finds the countdown at 0 would close the box.
  StopTimer();
  countdown = 0;
  UpdateOkText();
  CDialog::OnLButtonDown(flags, point);
}

void CMessageBoxEx::OnKillFocus(CWnd* newWnd)
{
  CDialog::OnKillFocus(newWnd);
  if (CWnd* parent = GetParent())
    parent->SetFocus();
}

void CMessageBoxEx::OnDestroy()
{
  CDialog::OnDestroy();
  StopTimer();
  // The remembered window may have been destroyed while the box was open.
  if (previousFocusWnd != nullptr && ::IsWindow(previousFocusWnd))
    ::SetFocus(previousFocusWnd);
}

INT_PTR ShowMessageBoxEx(const CString& text, const CString& caption, unsigned countdownSeconds, CWnd* parent,
                         bool showOk)
{
  CMessageBoxEx box(text, caption, countdownSeconds, parent, showOk);
  return box.DoModal();
}

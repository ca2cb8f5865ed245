/*
 * Asks a yes-or-no question in a box that is sized to its text. The constructors settle the texts,
 * OnInitDialog sets the font and calls LayOut, and AskQuestion and AskQuestionById turn the dialog
 * result into a bool. Arrow keys move between the two buttons.
 */
#include "devui/QuestionDialog.h"

#include <algorithm>

#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/Message.h"
#include "devui/StringUtils.h"
#include "devui/ToolkitResources.h"

namespace {
constexpr const char* kAssertSource = "QuestionDialog";
// Room right of the Cancel hint: the box's frame and a gap.
constexpr int kHintMargin = 8;

// An empty text selects the default string; StringOrDefault does the same for an id of 0.
CString TextOrDefault(const CString& text, UINT defaultId)
{
  return text.IsEmpty() ? LoadResourceString(defaultId) : text;
}
CString StringOrDefault(UINT id, UINT defaultId) { return LoadResourceString(id != 0 ? id : defaultId); }

// The rectangle is in client coordinates, as MoveWindow expects for a child. A missing control
// gives an empty one, so LayOut can still calculate with it.
CRect ChildRect(CWnd& dialog, int id)
{
  CRect rect;
  if (CWnd* child = dialog.GetDlgItem(id)) {
    child->GetWindowRect(&rect);
    dialog.ScreenToClient(&rect);
  }
  return rect;
}

void PlaceChild(CWnd& dialog, int id, const CRect& rect)
{
  if (CWnd* child = dialog.GetDlgItem(id))
    child->MoveWindow(&rect);
}

// The styles are changed without redrawing, so both buttons are invalidated at the end to show
// which one is now the default.
void SelectButton(CButton* selected, CButton* other)
{
  other->SetButtonStyle(BS_PUSHBUTTON, FALSE);
  selected->SetButtonStyle(BS_DEFPUSHBUTTON, FALSE);
  selected->SetFocus();
  other->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE);
  selected->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE);
}
}  // namespace

CQuestionDialog::CQuestionDialog(const CString& question, const CString& caption, const CString& okText,
                                 const CString& cancelText, CWnd* parent)
    : CKeyboardControlledDialog(IDD_QUESTION, parent),
      question(question),
      caption(caption),
      okText(TextOrDefault(okText, IDS_QUESTION_OK)),
      cancelText(TextOrDefault(cancelText, IDS_QUESTION_CANCEL))
{}

CQuestionDialog::CQuestionDialog(UINT questionId, UINT, UINT okTextId, UINT cancelTextId, CWnd* parent)
    : CKeyboardControlledDialog(IDD_QUESTION, parent),
      question(questionId != 0 ? LoadResourceString(questionId) : CString()),
      okText(StringOrDefault(okTextId, IDS_QUESTION_OK)),
      cancelText(StringOrDefault(cancelTextId, IDS_QUESTION_CANCEL))
{}

CQuestionDialog::~CQuestionDialog() = default;

void CQuestionDialog::DoDataExchange(CDataExchange* pDX)
{
  CKeyboardControlledDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_MESSAGE_TEXT, question);
}

BOOL CQuestionDialog::OnInitDialog()
{
  CKeyboardControlledDialog::OnInitDialog();
  CreateCommonFont(font, 14, 400);
  if (CWnd* ok = GetDlgItem(IDOK)) {
    ok->SetFont(&font, TRUE);
    ok->SetWindowText(okText);
  }
  if (CWnd* cancel = GetDlgItem(IDCANCEL)) {
    cancel->SetFont(&font, TRUE);
    cancel->SetWindowText(cancelText);
  }
  if (CWnd* textCtrl = GetDlgItem(IDC_MESSAGE_TEXT))
    textCtrl->SetFont(&font, TRUE);
  // Needs the font, because the box is sized from the question measured with it.
  LayOut();
  return TRUE;
}

void CQuestionDialog::LayOut()
{
  CWnd* textCtrl = GetDlgItem(IDC_MESSAGE_TEXT);
  const CSize textSize = textCtrl ? CalcBoxTextSize(*textCtrl, font, question, true) : CSize(10, 0);
  const int w = textSize.cx;
  const int h = textSize.cy;
  CRect ok = ChildRect(*this, IDOK);
  CRect cancel = ChildRect(*this, IDCANCEL);

  // Text and button height, then 30 on every side: a 120 by 40 text with buttons 20 high gives a
  // box of 180 by 120.
  CRect box(0, 0, w, h + ok.Height());
  box.InflateRect(30, 30);
  // A short question still gets a box that holds both buttons and the hint
  // beside Cancel, as far as the screen allows.
  const int hintWidth = ChildRect(*this, IDC_QUESTION_CANCEL_HINT).Width();
  const int buttonsRoom =
      std::min(ok.Width() + cancel.Width() + hintWidth + 4 * kHintMargin, ::GetSystemMetrics(SM_CXSCREEN));
  // Half of the missing width is added on each side, rounded up. If 192 is needed and 180 is
  // there, each side grows by 6.
  if (box.Width() < buttonsRoom)
    box.InflateRect((buttonsRoom - box.Width() + 1) / 2, 0);
  box.OffsetRect(::GetSystemMetrics(SM_CXSCREEN) / 2 - (box.left + box.right) / 2,
                 ::GetSystemMetrics(SM_CYSCREEN) / 2 - (box.top + box.bottom) / 2);
  SetWindowPos(nullptr, box.left, box.top, box.Width(), box.Height(), SWP_NOZORDER);
  const int boxWidth = box.Width();

  // OK is centred on a quarter of the box width and Cancel on three quarters, both 20 below the
  // text height. In a box 192 wide, buttons of 60 start at 18 and 114.
  ok.OffsetRect(boxWidth / 4 - ok.Width() / 2 - ok.left, h + 20 - ok.top);
  PlaceChild(*this, IDOK, ok);
  CRect okHint = ok;
  okHint.OffsetRect(ok.Width() + 4, 2);
  PlaceChild(*this, IDC_QUESTION_OK_HINT, okHint);

  cancel.OffsetRect((3 * boxWidth) / 4 - cancel.Width() / 2 - cancel.left, h + 20 - cancel.top);
  CRect cancelHint = cancel;
  cancelHint.OffsetRect(cancel.Width() + 4, 2);
  // The copy has the width of the Cancel button; this gives it the hint's own width, measured
  // before anything moved.
  cancelHint.right = cancelHint.left + hintWidth;
  // Where the hint would leave the box, Cancel and its hint move left
  // together, never onto OK.
  CRect client;
  GetClientRect(&client);
  // The shift is what the hint lacks on the right, limited to the gap that keeps Cancel 4 pixels
  // from OK. With OK ending at 78, Cancel at 114, a hint 40 wide ending at 218 and a client width
  // of 188, the hint lacks 38 but only 32 are free, so Cancel moves to 82.
  const int overflow = std::min(cancelHint.right - (client.right - kHintMargin), cancel.left - (ok.right + 4));
  if (overflow > 0) {
    cancel.OffsetRect(-overflow, 0);
    cancelHint.OffsetRect(-overflow, 0);
  }
  PlaceChild(*this, IDCANCEL, cancel);
  PlaceChild(*this, IDC_QUESTION_CANCEL_HINT, cancelHint);

  PlaceChild(*this, IDC_MESSAGE_TEXT, CRect(boxWidth / 2 - w / 2, 10, boxWidth / 2 + w / 2, 10 + h));
}

BOOL CQuestionDialog::PreTranslateMessage(MSG* pMsg)
{
  // Enter answers yes whichever button has the focus.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    // Handled before the base class because the right arrow makes Cancel the default button, which
    // Enter could otherwise press.
    OnOK();
    return TRUE;
  }
  return CKeyboardControlledDialog::PreTranslateMessage(pMsg);
}

BOOL CQuestionDialog::OnArrowKey(ArrowDirection direction)
{
  auto* okBtn = static_cast<CButton*>(GetDlgItem(IDOK));
  auto* cancelBtn = static_cast<CButton*>(GetDlgItem(IDCANCEL));
  FATAL_ASSERT(okBtn && cancelBtn);
  if (direction == ArrowLeft) {
    SelectButton(okBtn, cancelBtn);
    return TRUE;
  }
  if (direction == ArrowRight) {
    SelectButton(cancelBtn, okBtn);
    return TRUE;
  }
  // Up and down are reported as not handled.
  return FALSE;
}

// Only OK gives true; cancelling and a dialog that could not be opened both count as no. The
// foreground window becomes the parent.
bool AskQuestion(const CString& question, const CString& caption, const CString& okText, const CString& cancelText)
{
  CQuestionDialog dialog(question, caption, okText, cancelText, CWnd::GetForegroundWindow());
  return dialog.DoModal() == IDOK;
}

bool AskQuestionById(UINT questionId, UINT secondId, UINT okTextId, UINT cancelTextId)
{
  CQuestionDialog dialog(questionId, secondId, okTextId, cancelTextId, CWnd::GetForegroundWindow());
  return dialog.DoModal() == IDOK;
}

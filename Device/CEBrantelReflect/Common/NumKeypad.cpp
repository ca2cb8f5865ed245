/*
 * Runs a dialog for entering a number within limits, by spin and arrow keys or digit by digit. In
 * value mode the whole number is selected and arrows step it; in key mode arrows walk over the
 * on-screen keys, whose presses edit the text. The text in valueField is the working state: edits
 * read it, change it and write it back, and value is set from it only when OnOK accepts. Setup has
 * to run before the dialog opens, because OnInitDialog shows what it stored.
 */
#include "devui/NumKeypad.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "devui/Message.h"
#include "devui/StringUtils.h"
#include "devui/ToolkitResources.h"

namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);

// Keys 0-9 are 1029-1038; then the point, the sign and erase.
constexpr std::array<UINT, 13> kKeyIds = {IDC_KEYPAD_0,     IDC_KEYPAD_0 + 1, IDC_KEYPAD_0 + 2, IDC_KEYPAD_0 + 3,
                                          IDC_KEYPAD_0 + 4, IDC_KEYPAD_0 + 5, IDC_KEYPAD_0 + 6, IDC_KEYPAD_0 + 7,
                                          IDC_KEYPAD_0 + 8, IDC_KEYPAD_0 + 9, IDC_KEYPAD_POINT, IDC_KEYPAD_SIGN,
                                          IDC_KEYPAD_ERASE};

constexpr UINT Digit(int d) { return IDC_KEYPAD_0 + d; }

// Left, up, right, down of each key; 0 stays. Up from erase enters value
// mode instead.
const std::map<UINT, std::array<UINT, 4>>& KeyNeighbours()
{
  // OnArrowKey indexes the inner array with the ArrowDirection itself, so the column order must
  // match that enum. From 5, for example, left gives 4, up 8, right 6 and down 2.
  static const std::map<UINT, std::array<UINT, 4>> table = {
      {IDC_KEYPAD_ERASE, {0, 0, 0, Digit(7)}},
      {Digit(7), {0, IDC_KEYPAD_ERASE, Digit(8), Digit(4)}},
      {Digit(8), {Digit(7), IDC_KEYPAD_ERASE, Digit(9), Digit(5)}},
      {Digit(9), {Digit(8), IDC_KEYPAD_ERASE, 0, Digit(6)}},
      {Digit(4), {0, Digit(7), Digit(5), Digit(1)}},
      {Digit(5), {Digit(4), Digit(8), Digit(6), Digit(2)}},
      {Digit(6), {Digit(5), Digit(9), 0, Digit(3)}},
      {Digit(1), {0, Digit(4), Digit(2), IDC_KEYPAD_SIGN}},
      {Digit(2), {Digit(1), Digit(5), Digit(3), Digit(0)}},
      {Digit(3), {Digit(2), Digit(6), 0, IDC_KEYPAD_POINT}},
      {IDC_KEYPAD_SIGN, {0, Digit(1), Digit(0), 0}},
      {Digit(0), {IDC_KEYPAD_SIGN, Digit(2), IDC_KEYPAD_POINT, 0}},
      {IDC_KEYPAD_POINT, {Digit(0), Digit(3), 0, 0}},
  };
  return table;
}

}  // namespace

BEGIN_MESSAGE_MAP(CNumKeypad, CKeyboardControlledDialog)
ON_CONTROL_RANGE(BN_CLICKED, IDC_KEYPAD_0, IDC_KEYPAD_0 + 9, &CNumKeypad::OnDigitKey)
ON_BN_CLICKED(IDC_KEYPAD_POINT, &CNumKeypad::OnDecimalPointKey)
ON_BN_CLICKED(IDC_KEYPAD_SIGN, &CNumKeypad::OnSignKey)
ON_BN_CLICKED(IDC_KEYPAD_ERASE, &CNumKeypad::OnEraseKey)
ON_NOTIFY(UDN_DELTAPOS, IDC_KEYPAD_SPIN, &CNumKeypad::OnSpin)
END_MESSAGE_MAP()

CNumKeypad::CNumKeypad(CWnd* parent) : CKeyboardControlledDialog(IDD_NUM_KEYPAD, parent) {}

void CNumKeypad::Setup(const CString& newPrompt, double newValue, int8_t newDigits, double newLower, double newUpper)
{
  prompt = newPrompt;
  value = newValue;
  digits = newDigits;
  lower = newLower;
  upper = newUpper;
}

void CNumKeypad::DoDataExchange(CDataExchange* pDX)
{
  CKeyboardControlledDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_KEYPAD_INDICATOR, indicator);
  DDX_Control(pDX, IDC_KEYPAD_VALUE, valueField);
  // Keys and ids are paired by index, so keys must not be longer than kKeyIds and has to keep its
  // order.
  for (size_t i = 0; i < keys.size(); ++i)
    DDX_Control(pDX, kKeyIds[i], keys[i]);
  DDX_Control(pDX, IDC_KEYPAD_HINT, hint);
}

BOOL CNumKeypad::OnInitDialog()
{
  SetWindowText(LoadResourceString(IDS_KEYPAD_CAPTION));
  valueMode = true;
  CKeyboardControlledDialog::OnInitDialog();
  SetDlgItemText(IDC_KEYPAD_TITLE, LoadResourceString(IDS_KEYPAD_TITLE));
  SetDlgItemText(IDC_KEYPAD_HINT, LoadResourceString(IDS_KEYPAD_VALUE_HINT));
  SetDlgItemText(IDC_KEYPAD_ERASE, LoadResourceString(IDS_KEYPAD_ERASE));
  SetDlgItemText(IDC_KEYPAD_KEY_HINT, LoadResourceString(IDS_KEYPAD_KEY_HINT));
  if (CWnd* ok = GetDlgItem(IDOK))
    ok->SetWindowText(LoadResourceString(IDS_KEYPAD_OK));
  if (CWnd* cancel = GetDlgItem(IDCANCEL))
    cancel->SetWindowText(LoadResourceString(IDS_QUESTION_CANCEL));
  if (CWnd* spin = GetDlgItem(IDC_KEYPAD_SPIN)) {
    // The low word is the upper limit 32767, the high word the lower limit -32767. With the upper
    // one larger, the up arrow reports a positive delta, which OnSpin relies on. The spin's own
    // position is never used as the value.
    spin->SendMessage(UDM_SETRANGE, 0, MAKELPARAM(0x7FFF, 0x8001));
    spin->SendMessage(UDM_SETPOS, 0, MAKELPARAM(0, 0));
  }
  ShowValue(value);
  SetDlgItemText(IDC_KEYPAD_PROMPT, prompt);
  // Comes after ShowValue because it selects the text that is in the field by then.
  SetMode(true);
  FitToScreenHeight();
  // FALSE keeps the focus that SetMode has just put on the value; TRUE would let the dialog
  // manager choose a control.
  return FALSE;
}

void CNumKeypad::FitToScreenHeight()
{
  CRect window;
  GetWindowRect(&window);
  const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  // Only a window taller than the screen is laid out again: it keeps its width, is centred across
  // and takes the full height. A 200 wide window on a 240 wide screen starts at x = 20.
  if (window.Height() <= screenHeight)
    return;
  layouter.Init(this);
  const int left = (::GetSystemMetrics(SM_CXSCREEN) - window.Width()) / 2;
  layouter.SetRect(CRect(left, 0, left + window.Width(), screenHeight));
}

CString CNumKeypad::ValueText() const
{
  CString text;
  valueField.GetWindowText(text);
  return text;
}

void CNumKeypad::SetValueText(const CString& text)
{
  valueField.SetWindowText(text);
  // In key mode the caret goes behind the last character, since a position past the end is cut to
  // the text length, and the end of a long number stays in view.
  if (!valueMode) {
    valueField.SetSel(0xFFFF, 0xFFFF);
    valueField.SendMessage(EM_SCROLLCARET, 0, 0);
  }
}

void CNumKeypad::ShowValue(double x)
{
  CString text;
  text.Format(u"%.*lf", static_cast<int>(digits), x);
  valueField.SetWindowText(text);
}

// Text that cannot be converted or holds no number counts as 0. Reading stops at the first
// character that does not fit, so "12." gives 12.
double CNumKeypad::ParseValue() const
{
  double x = 0;
  const auto narrow = CStringToStdString(ValueText());
  if (narrow)
    std::sscanf(narrow->c_str(), "%lf", &x);
  return x;
}

// Gives -1 without a point, 0 for "12." and 2 for "12.34". The -1 matters when digits is 0:
// EnterDigit then still accepts whole digits but none after a point.
int CNumKeypad::DecimalsTyped() const
{
  const CString text = ValueText();
  const int point = text.Find(u'.');
  return point < 0 ? -1 : text.GetLength() - point - 1;
}

// The spin counts as part of the value. The parent check rules out a control of another window
// that happens to have the same id.
bool CNumKeypad::FocusOnValue() const
{
  const HWND focus = ::GetFocus();
  if (focus == nullptr)
    return false;
  const int id = ::GetDlgCtrlID(focus);
  return ::GetParent(focus) == m_hWnd && (id == IDC_KEYPAD_SPIN || id == IDC_KEYPAD_VALUE);
}

void CNumKeypad::SelectWholeValue()
{
  valueField.SetFocus();
  valueField.SetSel(0, -1);
  valueField.SendMessage(EM_SCROLLCARET, 0, 0);
}

void CNumKeypad::SetMode(bool newValueMode)
{
  valueMode = newValueMode;
  if (valueMode) {
    indicator.SetBackgroundColor(kBlue);
    SelectWholeValue();
  } else {
    indicator.SetBackgroundColor(::GetSysColor(COLOR_BTNFACE));
    // The focus moves to erase only if it was on the value, so a key that was just pressed keeps
    // it.
    if (FocusOnValue())
      GetDlgItem(IDC_KEYPAD_ERASE)->SetFocus();
    valueField.SetSel(0xFFFF, 0xFFFF);
    valueField.SendMessage(EM_SCROLLCARET, 0, 0);
  }
  if (CWnd* keyHint = GetDlgItem(IDC_KEYPAD_KEY_HINT))
    keyHint->ShowWindow(valueMode ? SW_HIDE : SW_SHOW);
  hint.ShowWindow(valueMode ? SW_SHOW : SW_HIDE);
}

void CNumKeypad::EnterDigit(int digit)
{
  // The digit is appended to what is shown, so with digits 2 a field showing "2.50" takes no more
  // until something is erased.
  if (DecimalsTyped() >= digits)
    return;
  CString text = ValueText();
  const TCHAR typed = static_cast<TCHAR>(u'0' + digit);
  // A lone zero is replaced, not extended: typing 5 turns "0" into "5" and "-0" into "-5", while
  // "0." becomes "0.5".
  if (text == u"0")
    text = CString(typed);
  else if (text == u"-0")
    text = CString(u"-") + typed;
  else
    text += typed;
  SetValueText(text);
}

void CNumKeypad::EnterDecimalPoint()
{
  CString text = ValueText();
  if (text.Find(u'.') >= 0)
    return;
  SetValueText(text + u".");
}

// Works on the text, so "0" becomes "-0" and the sign can be set before the first digit.
void CNumKeypad::ToggleSign()
{
  CString text = ValueText();
  if (!text.IsEmpty() && text[0] == u'-')
    text.Delete(0);
  else
    text.Insert(0, u'-');
  SetValueText(text);
}

// The field never becomes empty here: "7" turns into "0" and "-7" into "-0". Erasing "-0" leaves
// it as it is, so the sign goes away only through the sign key.
void CNumKeypad::EraseCharacter()
{
  CString text = ValueText();
  if (text.GetLength() <= 1)
    text = u"0";
  else if (text.GetLength() == 2 && text[0] == u'-')
    text = u"-0";
  else
    text.Delete(text.GetLength() - 1);
  SetValueText(text);
}

void CNumKeypad::Step(bool up)
{
  const double x = ParseValue();
  // One unit of the last decimal shown: 0.01 for digits 2, so 1.25 steps to 1.26. A step that
  // would end outside the limits leaves the text unchanged.
  const double step = 1 / std::pow(10.0, digits);
  const double next = up ? x + step : x - step;
  if (lower <= next && next <= upper)
    ShowValue(next);
  SelectWholeValue();
}

// The subtraction needs the ids of the ten digit keys to be consecutive, as the range in the
// message map does too.
void CNumKeypad::OnDigitKey(UINT id)
{
  SetMode(false);
  EnterDigit(static_cast<int>(id - IDC_KEYPAD_0));
}

void CNumKeypad::OnDecimalPointKey()
{
  SetMode(false);
  EnterDecimalPoint();
}

void CNumKeypad::OnSignKey()
{
  SetMode(false);
  ToggleSign();
}

void CNumKeypad::OnEraseKey()
{
  SetMode(false);
  EraseCharacter();
}

void CNumKeypad::OnSpin(NMHDR* header, LRESULT* result)
{
  const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
  SetMode(true);
  Step(updown->iDelta > 0);
  *result = 0;
}

BOOL CNumKeypad::OnEnterKey()
{
  CWnd* focus = GetFocus();
  // On a key, Enter imitates a click, so the key's own handler runs. On the value, or with no
  // focus at all, it switches the mode.
  if (focus != nullptr && !FocusOnValue()) {
    focus->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    focus->SendMessage(WM_LBUTTONUP, 0, 0);
  } else {
    SetMode(!valueMode);
  }
  return TRUE;
}

// The keypad has no OK button: Space accepts while the value itself has the
// focus; on a key it presses the key as a button does.
BOOL CNumKeypad::OnSpaceKey()
{
  if (!FocusOnValue())
    return FALSE;
  OnOK();
  return TRUE;
}

BOOL CNumKeypad::OnEscapeKey()
{
  OnCancel();
  return TRUE;
}

BOOL CNumKeypad::OnArrowKey(ArrowDirection direction)
{
  if (valueMode && FocusOnValue()) {
    Step(direction == ArrowUp || direction == ArrowRight);
    return TRUE;
  }
  const HWND focus = ::GetFocus();
  // Focus outside this dialog's direct children gives id 0, which is not in the table, so the
  // arrow then puts the focus on erase.
  const UINT id = focus != nullptr && ::GetParent(focus) == m_hWnd ? ::GetDlgCtrlID(focus) : 0;
  const auto& table = KeyNeighbours();
  const auto found = table.find(id);
  if (found == table.end()) {
    GetDlgItem(IDC_KEYPAD_ERASE)->SetFocus();
    return TRUE;
  }
  if (id == IDC_KEYPAD_ERASE && direction == ArrowUp) {
    SetMode(true);
    return TRUE;
  }
  const UINT next = found->second[direction];
  if (next != 0)
    GetDlgItem(next)->SetFocus();
  return TRUE;
}

// A value outside the limits shows the allowed range and leaves the dialog open with value
// untouched. The limits themselves are accepted.
void CNumKeypad::OnOK()
{
  const double x = ParseValue();
  if (lower <= x && x <= upper) {
    value = x;
    EndDialog(IDOK);
    return;
  }
  CString message;
  message.Format(u"%s %.*lf - %.*lf.", LoadResourceString(IDS_VALUE_RANGE).GetString(), static_cast<int>(digits), lower,
                 static_cast<int>(digits), upper);
  ShowMessageText(message, this);
}

/*
 * Edits one number with the arrow keys: left and right move a one-character selection, up and down
 * turn the selected digit. Setup stores the value and its range before the dialog runs, and the
 * text is shown at a fixed width so that leading digits can be turned too. The range is not
 * enforced while digits are turned; OnOK parses the text and checks it. ChangeValue wraps the
 * whole exchange in one call.
 */
#include "devui/ChangeValueDialog.h"

#include <cmath>
#include <cstdio>

#include "devui/FontCreator.h"
#include "devui/Message.h"
#include "devui/StringUtils.h"
#include "devui/ToolkitResources.h"

namespace {

bool DiffersInSign(double minimum, double maximum) { return (minimum >= 0) != (maximum >= 0); }

int IntegerPlaces(double minimum, double maximum)
{
  // The larger magnitude decides: 99.99 gives 2 places, 100 gives 3, and anything below 10 gives
  // 1.
  const double m = std::max(std::fabs(minimum), std::fabs(maximum));
  // log10 of 0 is minus infinity: one place then.
  const double k = std::floor(std::log10(m) + 1);
  return k < 2 ? 1 : static_cast<int>(k);
}

}  // namespace

CString FormatFixedWidthValue(double value, int digits, double minimum, double maximum, bool editWidth)
{
  const bool bothSigns = DiffersInSign(minimum, maximum);
  const int integerPlaces = IntegerPlaces(minimum, maximum);
  // For a range of -10 to 10 with one digit the width is 1 + 1 + 2, plus 1 for the point: 5.5 is
  // shown as +05.5.
  const int signPlaces = bothSigns || value < 0 ? 1 : 0;
  int width = digits + signPlaces + integerPlaces;
  if (editWidth)
    width = (minimum == 0 && maximum == 999 && digits == 0) ? 3 : width + 1;
  else if (digits > 0)
    width += 1;
  CString text;
  text.Format(bothSigns ? u"%+0*.*lf" : u"%0*.*lf", width, digits, value);
  return text;
}

// Parses the whole leading number as "%lf" does; false when there is none.
bool ReadDouble(const CString& text, double& number)
{
  const auto narrow = CStringToStdString(text);
  // The whole text, or typing after the shown value would go unseen: the
  // number read from its beginning would be taken.
  int used = 0;
  // %n is not counted in the result, so 1 means that a number was read. For "1.5x" used is 3 and
  // the x makes the text fail; trailing spaces pass.
  if (!narrow || std::sscanf(narrow->c_str(), "%lf%n", &number, &used) != 1)
    return false;
  return narrow->find_first_not_of(" ", static_cast<size_t>(used)) == std::string::npos;
}

CChangeValueDialog::CChangeValueDialog(CWnd* parent) : CKeyboardControlledDialog(IDD_CHANGE_VALUE, parent) {}

void CChangeValueDialog::Setup(const CString& newPrompt, double newValue, int8_t newDigits, double newMinimum,
                               double newMaximum)
{
  prompt = newPrompt;
  value = newValue;
  digits = newDigits;
  minimum = newMinimum;
  maximum = newMaximum;
}

void CChangeValueDialog::DoDataExchange(CDataExchange* pDX)
{
  CKeyboardControlledDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CHANGE_VALUE_EDIT, edit);
}

BOOL CChangeValueDialog::OnInitDialog()
{
  CKeyboardControlledDialog::OnInitDialog();
  CreateCommonFont(font, 14, 700);
  // The control keeps only the font's handle, so the font has to be a member that lives as long as
  // the dialog.
  edit.SetFont(&font);
  edit.SetFocus();
  const CString text = FormatFixedWidthValue(value, digits, minimum, maximum, false);
  edit.SetWindowText(text);
  SelectCharacter(text.GetLength() - 1);
  SetDlgItemText(IDC_CHANGE_VALUE_PROMPT, prompt);
  return FALSE;
}

bool CChangeValueDialog::BothSignsAllowed() const { return DiffersInSign(minimum, maximum); }

int CChangeValueDialog::SelectionStart() const
{
  int start = 0;
  int end = 0;
  edit.GetSel(start, end);
  return start;
}

void CChangeValueDialog::SelectCharacter(int index)
{
  edit.SetSel(index, index + 1);
  edit.SendMessage(EM_SCROLLCARET, 0, 0);
}

void CChangeValueDialog::TurnSelected(int step)
{
  CString text;
  edit.GetWindowText(text);
  const int at = SelectionStart();
  if (at < 0 || at >= text.GetLength())
    return;
  const TCHAR c = text[at];
  if (c == u'.')
    return;
  // A sign flips whichever way it is turned.
  if (c == u'-' || c == u'+') {
    text.SetAt(at, c == u'-' ? u'+' : u'-');
  } else if (c >= u'0' && c <= u'9') {
    // Adding 10 keeps the remainder from going negative: 0 turned down gives 9 % 10 = 9, and 9
    // turned up gives 20 % 10 = 0. Nothing carries over to the next digit.
    const int digit = (c - u'0' + step + 10) % 10;
    text.SetAt(at, static_cast<TCHAR>(u'0' + digit));
  } else {
    return;
  }
  edit.SetWindowText(text);
  SelectCharacter(at);
}

void CChangeValueDialog::MoveSelectionRight()
{
  CString text;
  edit.GetWindowText(text);
  int at = SelectionStart();
  if (at >= text.GetLength() - 1)
    return;
  ++at;
  // In "12.5" the step from index 1 lands on the point and goes on to index 3.
  if (text[at] == u'.')
    ++at;
  SelectCharacter(at);
}

void CChangeValueDialog::MoveSelectionLeft()
{
  CString text;
  edit.GetWindowText(text);
  const int was = SelectionStart();
  if (was <= 0) {
    SelectCharacter(was);
    return;
  }
  int at = was - 1;
  if (text[at] == u'.' && at > 0)
    --at;
  // With a range of one sign the sign cannot be selected: in "-5.0" a step left from index 1 stays
  // there.
  if ((text[at] == u'+' || text[at] == u'-') && !BothSignsAllowed())
    at = was;
  SelectCharacter(at);
}

BOOL CChangeValueDialog::OnArrowKey(ArrowDirection direction)
{
  switch (direction) {
  case ArrowUp:
    TurnSelected(+1);
    break;
  case ArrowDown:
    TurnSelected(-1);
    break;
  case ArrowRight:
    MoveSelectionRight();
    break;
  case ArrowLeft:
    MoveSelectionLeft();
    break;
  }
  return TRUE;
}

BOOL CChangeValueDialog::OnSpaceKey()
{
  OnOK();
  return TRUE;
}

BOOL CChangeValueDialog::OnEscapeKey()
{
  OnCancel();
  return TRUE;
}

BOOL CChangeValueDialog::OnStylusDown(const MSG&)
{
  OnOK();
  return TRUE;
}

void CChangeValueDialog::OnOK()
{
  CString text;
  edit.GetWindowText(text);
  int start = 0;
  int end = 0;
  // Kept so that the selection can be put back after the message has taken the focus.
  edit.GetSel(start, end);
  double number = 0;
  if (ReadDouble(text, number) && minimum <= number && number <= maximum) {
    value = number;
    EndDialog(IDOK);
    return;
  }
  CString message;
  message.Format(u"%s\n%.*lf...%.*lf.", LoadResourceString(IDS_VALUE_RANGE).GetString(), static_cast<int>(digits),
                 minimum, static_cast<int>(digits), maximum);
  ShowMessageText(message, this);
  edit.SetFocus();
  edit.SetSel(start, end);
  edit.SendMessage(EM_SCROLLCARET, 0, 0);
}

double ChangeValue(CWnd* parent, const CString& prompt, double value, int8_t digits, double minimum, double maximum)
{
  CChangeValueDialog dialog(parent);
  dialog.Setup(prompt, value, digits, minimum, maximum);
  // On cancel the value is still the one Setup stored, so the caller gets its own number back and
  // cannot tell cancelling from no change.
  dialog.DoModal();
  return dialog.GetValue();
}

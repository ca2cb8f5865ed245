/*
 * Edits a copy of an integer with the arrow keys and shows it after each press.
 */
#include "ValueDialog.h"

#include "resource.h"

CValueDialog::CValueDialog(int value, CWnd* parent) : CKeyboardControlledDialog(IDD_VALUE_DIALOG, parent), value_(value)
{
  InitModalIndirect(AfxLoadDialogTemplate(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDD_VALUE_DIALOG)), parent);
}

BOOL CValueDialog::OnInitDialog()
{
  CKeyboardControlledDialog::OnInitDialog();
  ShowValue();
  return TRUE;
}

void CValueDialog::ShowValue()
{
  CString text;
  text.Format(u"%d", value_);
  SetDlgItemText(IDC_VALUE_TEXT, text);
}

// Escape does not undo the changes: GetValue returns the changed number even after IDCANCEL, so
// the caller must look at the DoModal result first.
BOOL CValueDialog::OnArrowKey(ArrowDirection direction)
{
  if (direction == ArrowUp)
    ++value_;
  if (direction == ArrowDown)
    --value_;
  ShowValue();
  return TRUE;
}

BOOL CValueDialog::OnEnterKey()
{
  EndDialog(IDOK);
  return TRUE;
}

BOOL CValueDialog::OnEscapeKey()
{
  EndDialog(IDCANCEL);
  return TRUE;
}

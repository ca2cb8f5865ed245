/*
 * Runs a modal dialog of four focus-drawing controls, each attached to its template control in
 * OnInitDialog. Arrow keys walk the tab order and Escape ends the dialog with IDCANCEL.
 */
#include "FocusDemoDialog.h"

#include "resource.h"

CFocusDemoDialog::CFocusDemoDialog(CWnd* parent) : CKeyboardControlledDialog(IDD_FOCUS_DEMO, parent)
{
  InitModalIndirect(AfxLoadDialogTemplate(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDD_FOCUS_DEMO)), parent);
}

BOOL CFocusDemoDialog::OnInitDialog()
{
  CKeyboardControlledDialog::OnInitDialog();
  checkbox_.SubclassDlgItem(IDC_FOCUS_CHECK, this);
  switch_.SubclassDlgItem(IDC_FOCUS_SWITCH, this);
  switch_.checkable = true;
  spin_.SubclassDlgItem(IDC_FOCUS_SPIN, this);
  spin_.SetRange(0, 9);
  spin_.SetPos(5);
  edit_.SubclassDlgItem(IDC_FOCUS_EDIT, this);
  checkbox_.SetFocus();
  // FALSE keeps the focus on the check box; TRUE would let the dialog manager choose the control.
  return FALSE;
}

BOOL CFocusDemoDialog::OnArrowKey(ArrowDirection direction)
{
  if (direction == ArrowUp || direction == ArrowLeft)
    PrevDlgCtrl();
  else
    NextDlgCtrl();
  return TRUE;
}

BOOL CFocusDemoDialog::OnEscapeKey()
{
  EndDialog(IDCANCEL);
  return TRUE;
}

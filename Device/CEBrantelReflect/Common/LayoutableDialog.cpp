/*
 * A keyboard-controlled dialog that initialises its layouter in OnInitDialog.
 */
#include "devui/LayoutableDialog.h"

IMPLEMENT_DYNAMIC(CLayoutableDialog, CKeyboardControlledDialog)

BOOL CLayoutableDialog::OnInitDialog()
{
  CDialog::OnInitDialog();
  layouter.Init(this);
  return FALSE;
}

/*
 * Lets the user edit a copy of the PIN, which comes back through Pin() once OnOK has read the edit
 * field.
 */
#include "PinDlg.h"

#include "ControlPanelResources.h"
#include "devui/StringUtils.h"

CPinDlg::CPinDlg(const CString& pin, CWnd* parent) : CDialog(IDD_PIN, parent), pin_(pin) {}

BOOL CPinDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  SetWindowText(LoadResourceString(IDS_BT_PIN_CAPTION));
  SetDlgItemText(IDC_PIN_EDIT, pin_);
  CWnd* edit = GetDlgItem(IDC_PIN_EDIT);
  edit->SetFocus();
  edit->SendMessage(EM_SETSEL, 0, -1);
  // FALSE keeps the focus set here; with TRUE the dialog manager would choose the control itself.
  return FALSE;
}

void CPinDlg::OnOK()
{
  GetDlgItemText(IDC_PIN_EDIT, pin_);
  CDialog::OnOK();
}

BOOL CPinDlg::PreTranslateMessage(MSG* pMsg)
{
  // Space confirms, as the instrument's keyboard has no Enter near the digits.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_SPACE) {
    OnOK();
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

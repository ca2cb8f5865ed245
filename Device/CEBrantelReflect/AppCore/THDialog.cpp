/*
 * Offers four text lines in a list and keeps the index of the chosen one in resultIndex. OK and
 * the Space key accept the selection, a stylus press cancels.
 */
#include "appcore/THDialog.h"

#include "devui/FontCreator.h"
#include "devui/StringUtils.h"

CTHDialog::CTHDialog(CWnd* parent, const CString& text1, const CString& text2, const CString& text3,
                     const CString& text4)
    : CKeyboardControlledDialog(IDD, parent), texts{text1, text2, text3, text4}
{}

CTHDialog::~CTHDialog() = default;

void CTHDialog::DoDataExchange(CDataExchange* pDX)
{
  CKeyboardControlledDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TH_LIST, list);
}

BOOL CTHDialog::OnInitDialog()
{
  CKeyboardControlledDialog::OnInitDialog();
  CreateCommonFont(font, 14, 400);
  if (CWnd* group = GetDlgItem(IDC_TH_GROUP)) {
    group->SetWindowText(LoadResourceString(IDS_TI_TAB_ANALYSIS));
    group->SetFont(&font, TRUE);
  }
  for (const CString& text : texts)
    list.AddString(text);
  list.SetFont(&font, TRUE);
  // A press at the list's corner, as a tap would, before the RT line is
  // offered first.
  list.SetFocus();
  list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
  list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(0, 0));
  // Index 1 is the second text. It has to follow the simulated press, which can move the selection
  // itself.
  list.SetCurSel(1);
  // FALSE keeps the focus set above; TRUE would let the dialog move it to its first control.
  return FALSE;
}

void CTHDialog::OnOK()
{
  // Read while the list window still exists; with nothing selected it is LB_ERR.
  resultIndex = list.GetCurSel();
  EndDialog(IDOK);
}

BOOL CTHDialog::OnSpaceKey()
{
  OnOK();
  return TRUE;
}

BOOL CTHDialog::OnStylusDown(const MSG&)
{
  OnCancel();
  return TRUE;
}

/*
 * Shows the colour controls in one modal dialog. OnInitDialog attaches each member to its control,
 * gives it colours and state, and puts the focus on the plain button. After that the base class's
 * key hooks move the focus, step the combo or close the dialog, and a click on the framed button
 * advances the progress bar.
 */
#include "ColorDemoDialog.h"

#include "resource.h"

BEGIN_MESSAGE_MAP(CColorDemoDialog, CKeyboardControlledDialog)
ON_BN_CLICKED(IDC_COLOR_BUTTON, &CColorDemoDialog::OnProgress)
END_MESSAGE_MAP()

CColorDemoDialog::CColorDemoDialog(CWnd* parent) : CKeyboardControlledDialog(IDD_COLOR_DEMO, parent)
{
  // Loaded through the instance handle because CDemoProgramStart points the resource handle at the
  // language library.
  InitModalIndirect(AfxLoadDialogTemplate(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDD_COLOR_DEMO)), parent);
}

BOOL CColorDemoDialog::OnInitDialog()
{
  CKeyboardControlledDialog::OnInitDialog();
  // The members must be attached before the calls below that send messages to their windows.
  edit_.SubclassDlgItem(IDC_COLOR_EDIT, this);
  static_.SubclassDlgItem(IDC_COLOR_STATIC, this);
  combo_.SubclassDlgItem(IDC_COLOR_COMBO, this);
  button_.SubclassDlgItem(IDC_COLOR_BUTTON, this);
  plain_.SubclassDlgItem(IDC_COLOR_SET_PLAIN, this);
  checked_.SubclassDlgItem(IDC_COLOR_SET_CHECKED, this);
  highlighted_.SubclassDlgItem(IDC_COLOR_SET_HIGHLIGHTED, this);
  disabled_.SubclassDlgItem(IDC_COLOR_SET_DISABLED, this);
  progress_.SubclassDlgItem(IDC_COLOR_PROGRESS, this);
  edit_.SetBackgroundColor(RGB(255, 255, 255));
  edit_.SetTextColor(RGB(0, 0, 160));
  static_.SetBackgroundColor(RGB(0, 0, 255));
  static_.SetTextColor(RGB(255, 255, 255));
  for (const char16_t* item : {u"1310 nm", u"1550 nm", u"1625 nm"})
    combo_.AddString(item);
  combo_.SetCurSel(1);
  button_.frameColor = RGB(0, 128, 0);
  plain_.buttonColor = RGB(0, 0, 0);
  checked_.checked = true;
  highlighted_.highlighted = true;
  disabled_.framed = true;
  disabled_.buttonColor = RGB(255, 0, 0);
  disabled_.EnableWindow(FALSE);
  progress_.barColor = RGB(255, 0, 0);
  progress_.backgroundColor = RGB(255, 255, 255);
  progress_.percent = 50;
  plain_.SetFocus();
  // FALSE keeps the focus set above; TRUE would let Windows choose the control.
  return FALSE;
}

void CColorDemoDialog::OnProgress()
{
  // Steps 50, 75, 100, then back to 0.
  progress_.percent = progress_.percent >= 100 ? 0 : progress_.percent + 25;
  progress_.Invalidate(FALSE);
}

BOOL CColorDemoDialog::OnArrowKey(ArrowDirection direction)
{
  if (direction == ArrowUp || direction == ArrowLeft)
    PrevDlgCtrl();
  else
    NextDlgCtrl();
  return TRUE;
}

// Space on the combo chooses its next value: the list never drops down.
BOOL CColorDemoDialog::OnSpaceKey()
{
  if (GetFocus() != &combo_)
    return FALSE;
  // With three items, index 1 goes to 2 and then wraps to 0.
  combo_.SetCurSel((combo_.GetCurSel() + 1) % combo_.GetCount());
  return TRUE;
}

BOOL CColorDemoDialog::OnEscapeKey()
{
  EndDialog(IDCANCEL);
  return TRUE;
}

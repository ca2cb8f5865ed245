/*
 * A dialog with a menu bar along its bottom edge and a caption refreshed by a timer. OnInitDialog
 * fills the bar and hands it to the layouter; keys added later belong to the bar and come back as
 * plain pointers.
 */
#include "devui/MenuDialog.h"

#include "devui/MenuKeyFactory.h"
#include "devui/ToolkitResources.h"

IMPLEMENT_DYNAMIC(CMenuDialog, CLayoutableDialog)

BEGIN_MESSAGE_MAP(CMenuDialog, CLayoutableDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CMenuDialog::~CMenuDialog() = default;

void CMenuDialog::DoDataExchange(CDataExchange* pDX)
{
  CLayoutableDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_MENU_CTRL_PLACEHOLDER, menuCtrl);
}

BOOL CMenuDialog::OnInitDialog()
{
  CDialog::OnInitDialog();
  layouter.Init(this);
  // Has to follow CDialog::OnInitDialog, whose data exchange attaches menuCtrl to its window.
  menuCtrl.SetKeys(CreateMenuKeys());
  captionTimer_ = SetTimer(kCaptionTimerId, 1000);
  UpdateCaption();
  LayoutOptions options;
  CRect barRect;
  menuCtrl.GetWindowRect(&barRect);
  // The height limit together with the bottom offset makes the bar move down with the edge instead
  // of growing.
  options.Set(MaxHeight, barRect.Height());
  options.Set(BottomOffset, 1);
  layouter.AddControl(menuCtrl, options);
  return FALSE;
}

void CMenuDialog::OnTimer(UINT_PTR nIDEvent)
{
  if (nIDEvent == kCaptionTimerId) {
    UpdateCaption();
    // The first tick comes after one second; from then on the timer is restarted with two.
    KillTimer(captionTimer_);
    captionTimer_ = SetTimer(kCaptionTimerId, 2000);
  }
  CLayoutableDialog::OnTimer(nIDEvent);
}

BOOL CMenuDialog::PressSlot(size_t slot)
{
  menuCtrl.PressKey(slot);
  return TRUE;
}

CMenuKey* CMenuDialog::AddTextMenuKey(UINT commandId, const CString& text)
{
  return menuCtrl.AddKey(CreateTextMenuKey(commandId, text));
}

CMenuKey* CMenuDialog::AddStandardMenuKey(UINT commandId, UINT textBitmapId)
{
  return menuCtrl.AddKey(CreateStandardMenuKey(commandId, textBitmapId));
}

/*
 * Gives a dialog a battery bar in the place of a placeholder control. OnInitDialog creates the
 * bar, fits it over the placeholder, calls SetupControls, moves the dialog to 0, 0 and hands the
 * bar to the layouter with its present height as the maximum.
 */
#include "devui/BaseDialog.h"

#include "devui/FatalAssertion.h"
#include "devui/ToolkitResources.h"

namespace {
constexpr const char* kAssertSource = "BaseDialog";
}

IMPLEMENT_DYNAMIC(CBaseDialog, CMenuDialog)

CBaseDialog::CBaseDialog(UINT templateId, CWnd* parent)
    : CMenuDialog(templateId, parent), batteryBar_(std::make_unique<CBattaryBar>())
{}

CBaseDialog::~CBaseDialog()
{
  // The bar's window goes while its object is still whole, before the base class destructors run.
  if (batteryBar_->m_hWnd != nullptr)
    batteryBar_->DestroyWindow();
  batteryBar_.reset();
}

BOOL CBaseDialog::OnInitDialog()
{
  CMenuDialog::OnInitDialog();
  CBattaryBar& batteryBar = *batteryBar_;
  FATAL_ASSERT(batteryBar.Create(this, IDD_BATTARY_BAR, CBRS_NOALIGN, IDD_BATTARY_BAR));
  PlaceBatteryBar();
  SetupControls();
  MoveToOrigin();
  LayoutOptions options;
  CRect barRect;
  batteryBar.GetWindowRect(&barRect);
  options.Set(MaxHeight, barRect.Height());
  layouter.AddControl(batteryBar, options);
  // FALSE tells Windows not to set the default focus, so the setup's choice stands.
  return FALSE;
}

void CBaseDialog::PlaceBatteryBar()
{
  CWnd* batteryBarPlaceholder = GetDlgItem(IDC_BATTERY_BAR_PLACEHOLDER);
  FATAL_ASSERT(batteryBarPlaceholder && "Did you forget to add IDC_BATTERY_BAR_PLACEHOLDER to dialog in editor ?");
  CRect rect;
  batteryBarPlaceholder->GetWindowRect(&rect);
  // MoveWindow takes a child's position in client coordinates, while GetWindowRect gives screen
  // ones.
  ScreenToClient(&rect);
  batteryBar_->MoveWindow(&rect, TRUE);
  // Raised above the placeholder, which stays in the dialog at the same place; the flags make the
  // zeros irrelevant.
  batteryBar_->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  batteryBar_->SendMessage(WM_PAINT);
}

void CBaseDialog::SetBatteryBarFileName(const CString& text)
{
  if (batteryBar_->m_hWnd != nullptr)
    batteryBar_->SetFileName(text);
}

void CBaseDialog::GetBatteryBarRect(CRect& rect) const { batteryBar_->GetWindowRect(&rect); }

bool CBaseDialog::IsBatteryBarVisible() const
{
  return batteryBar_->m_hWnd != nullptr && batteryBar_->IsWindowVisible();
}

void CBaseDialog::SetBatteryBarSeparator(bool separator) { batteryBar_->SetLeftSeparator(separator); }

void CBaseDialog::MoveToOrigin()
{
  CRect window;
  GetWindowRect(&window);
  MoveWindow(0, 0, window.Width(), window.Height(), TRUE);
}

/*
 * Shows a warning box whose bar places the measured power between the detector's warning threshold
 * and its scale top. The button sets a new threshold derived from the current power, and a hidden
 * key combination stops the detector and hides the box. A detector must be set before
 * UpdateProgress or the button is used.
 */
#include "appcore/FbDetectMessage.h"

#include <cmath>

#include "appcore/LiveFBDetect.h"
#include "devui/FatalAssertion.h"
#include "devui/StringUtils.h"

namespace {
constexpr const char* kAssertSource = "FbDetectMessage.cpp";
// The hidden shortcut: two keys held together.
const std::vector<UINT> kServiceShortcut = {VK_F1, VK_F4};
}  // namespace

GFBDetectMessage::GFBDetectMessage(CWnd* parent) : CKeyboardControlledDialog(IDD_FB_DETECT_MESSAGE, parent)
{
  progressBar_.barColor = RGB(255, 0, 0);
  progressBar_.backgroundColor = RGB(255, 255, 255);
  progressBar_.percent = 50;
  serviceKeys_.SetCombination(kServiceShortcut);
}

void GFBDetectMessage::DoDataExchange(CDataExchange* pDX)
{
  CKeyboardControlledDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FB_DETECT_BAR, progressBar_);
}

BOOL GFBDetectMessage::OnInitDialog()
{
  CKeyboardControlledDialog::OnInitDialog();
  progressBar_.percent = 0;
  progressBar_.Invalidate();
  SetDlgItemText(IDC_FB_DETECT_DISCONNECTED, LoadResourceString(IDS_FB_DISCONNECTED));
  SetDlgItemText(IDC_FB_DETECT_TEXT, LoadResourceString(IDS_FB_WARNING));
  return TRUE;
}

int GFBDetectMessage::ProgressPosition(double power, double warningThreshold, double scaleTop)
{
  // The limits are in thousandths of the power's unit. With limits 2000 and 10000 the scale runs
  // from 2 to 10, and a power of 4 gives 25.
  const double bottom = warningThreshold * 0.001;
  const double top = scaleTop * 0.001;
  // An empty or reversed scale: any light shown is above the threshold.
  if (!(top > bottom))
    return 100;
  const double position = std::trunc((power - bottom) / (top - bottom) * 100);
  // Written as a negation so that a NaN also ends as 0; the cast below then sees only values from
  // 1 to 99.
  if (!(position > 0))
    return 0;
  return position >= 100 ? 100 : static_cast<int>(position);
}

void GFBDetectMessage::UpdateProgress(double power)
{
  FATAL_ASSERT_TEXT(detector_ != nullptr, "detector");
  const int pos = ProgressPosition(power, detector_->warningThreshold, detector_->scaleTop);
  FATAL_ASSERT(pos >= 0 && pos <= 100);
  progressBar_.percent = pos;
  // The value is kept even when the bar has no window yet; only the repaint is left out.
  if (progressBar_.GetSafeHwnd() != nullptr)
    progressBar_.Invalidate();
}

BOOL GFBDetectMessage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == IDC_FB_DETECT_DISCONNECTED && HIWORD(wParam) == BN_CLICKED) {
    OnFiberDisconnected();
    return TRUE;
  }
  return CKeyboardControlledDialog::OnCommand(wParam, lParam);
}

void GFBDetectMessage::OnFiberDisconnected()
{
  FATAL_ASSERT_TEXT(detector_ != nullptr, "detector");
  detector_->SetWarningThreshold(ThresholdAbove(detector_->power));
}

BOOL GFBDetectMessage::OnKeyDownPreview(UINT key)
{
  // Every key is fed to the tracker, and FALSE lets keys that do not complete the combination go
  // on as usual.
  serviceKeys_.OnKeyDown(key);
  if (!serviceKeys_.IsCombinationPressed())
    return FALSE;
  // Cleared so that the next key does not find the combination still pressed.
  serviceKeys_.Reset();
  if (detector_ != nullptr)
    detector_->RequestStop();
  ShowWindow(SW_HIDE);
  // The focus goes back to the remembered window once, and then the pointer is dropped.
  if (focusWindow_ != nullptr && focusWindow_->GetSafeHwnd() != nullptr)
    focusWindow_->SetFocus();
  focusWindow_ = nullptr;
  return TRUE;
}

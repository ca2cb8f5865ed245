// The live-fibre warning: a text, a red bar of how far the power at the
// port lies above the warning threshold, and a button that takes the
// present light as the new threshold. A hidden two-key shortcut stops the
// detector.
#pragma once

#include "appcore/CoreResources.h"
#include "devui/ColorControls.h"
#include "devui/KeyboardControlledDialog.h"
#include "devui/KeysCombinationCatcher.h"

class LiveFBDetect;

class GFBDetectMessage : public CKeyboardControlledDialog {
public:
  explicit GFBDetectMessage(CWnd* parent);

  // The detector the window works on; not owned.
  void SetDetector(LiveFBDetect* detector) { detector_ = detector; }
  // Remembered when the warning is shown; the focus goes back there.
  void SetFocusWindow(CWnd* window) { focusWindow_ = window; }
  CWnd* GetFocusWindow() const { return focusWindow_; }
  void UpdateProgress(double power);
  int GetProgressPosition() const { return progressBar_.percent; }

  // The bar position for a power between the warning threshold THP and the
  // top of the scale THE (both 0.001 dBm): 0..100; full when the scale is
  // empty or reversed.
  static int ProgressPosition(double power, double warningThreshold, double scaleTop);
  // The threshold the disconnected button sets for the present power, dBm.
  static double ThresholdAbove(double power) { return power >= 0 ? power * 1.1 : power * 0.9; }

protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnKeyDownPreview(UINT key) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
  void OnFiberDisconnected();

  CWnd* focusWindow_ = nullptr;
  CColorProgressBar progressBar_;
  KeysCombinationCatcher serviceKeys_;
  LiveFBDetect* detector_ = nullptr;
};

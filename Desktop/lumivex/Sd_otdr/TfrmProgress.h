// The small always-on-top window of the automatic measurement setup: a bar
// while the setup runs and, after a setup that found a bad fibre
// connection, a warning that hides itself after four seconds.
#pragma once

#include "TSetupProgress.h"
#include "vcl/ComCtrls.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"
#include "vcl/TProgressBar.h"
#include "vcl/TTimer.h"

class TfrmProgress : public vcl::TForm, public TSetupProgress {
public:
  explicit TfrmProgress(vcl::TComponent* Owner);

  void AdvanceSetup(int steps) override;
  void EndSetup(bool badConnection) override;
  void HideSetup() override;
  void ShowKeptWarning() override;

  void LoadStrings();
  void FormActivate(vcl::TObject* Sender);
  void CloseTimerTimer(vcl::TObject* Sender);

  vcl::TLabel* lblBadConnection;
  vcl::TProgressBar* ProgressBar;
  vcl::TTimer* CloseTimer;
  // 0 setup mode, 1 warning mode.
  int Warning = 0;
};

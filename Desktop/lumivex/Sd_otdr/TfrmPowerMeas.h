// The optical power window: the warning when light from outside reaches
// the OTDR port, the power readings (one or two photodiode wavelengths, or
// the linear field in service mode) and the zero-level calibration.
#pragma once

#include <atomic>

#include "vcl/TButton.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"
#include "vcl/TPanel.h"
#include "vcl/TStaticText.h"
#include "vcl/TTimer.h"

class TUnitOTDR;

class TfrmPowerMeas : public vcl::TForm {
public:
  explicit TfrmPowerMeas(vcl::TComponent* Owner);

  void LoadStrings();
  void SetWavelengthCaptions(const TUnitOTDR& unit);
  void ShowValue(int value, int mode, bool over);
  void ShowWarningLabels(bool hide);
  void SetCloseDelay(unsigned ms);

  void FormShow(vcl::TObject* Sender);
  void FormHide(vcl::TObject* Sender);
  void btnZeroLevelClick(vcl::TObject* Sender);
  void btnDoCalibrZeroClick(vcl::TObject* Sender);
  void btnCancelCalibrationClick(vcl::TObject* Sender);
  void btnOkClick(vcl::TObject* Sender);
  void tmrFormCloseTimer(vcl::TObject* Sender);

  vcl::TPanel* panIndicators;
  vcl::TPanel* panCalibration;
  vcl::TLabel* lblMeasStop1;
  vcl::TLabel* lblMeasStop;
  vcl::TLabel* lblMeasStop2;
  vcl::TLabel* lblMeasStop3;
  vcl::TLabel* lblMeasStop4;
  vcl::TPanel* panSingle;
  vcl::TStaticText* stxtPowerSM;
  vcl::TLabel* lblDBunit;
  vcl::TPanel* panDouble;
  vcl::TStaticText* stxtPowerMM0;
  vcl::TStaticText* stxtPowerMM1;
  vcl::TLabel* lblWL0;
  vcl::TLabel* lblWL1;
  vcl::TLabel* lblOR;
  vcl::TLabel* lbldBm;
  vcl::TPanel* panLinear;
  vcl::TStaticText* stxtPowerLin;
  vcl::TButton* btnOk;
  vcl::TButton* btnZeroLevel;
  vcl::TLabel* lblCalibrationCap;
  vcl::TLabel* lblCalibrationHint;
  vcl::TButton* btnDoCalibrZero;
  vcl::TButton* btnCancelCalibration;
  vcl::TTimer* tmrFormClose;

  int LastValue = 0;
  // Read by the polling thread while the window's handlers change them.
  std::atomic<bool> ServiceMode{false};
  std::atomic<bool> CalibrateRequest{false};
  bool DualDisplay = true;
};

// The power meter's full screen: the reading in dBm and in watts, the
// wavelength, the reference level and the reading relative to it, and the
// light source's state. F1 wavelength, F2 zero calibration, F3 reference
// level, F4 lasers; Home+Enter+F3 manual calibration, Home+Enter+F4 service.
#pragma once

#include "PMDialog.h"
#include "devui/ColorControls.h"
#include "devui/KeysCombinationCatcher.h"
#include "devui/MessageSource.h"

class LightSource;
class QdOPMMeter;

class COPMDialog : public CPMDialog {
public:
  static constexpr UINT kWavelengthCommand = 544;
  static constexpr UINT kCalibrationCommand = 545;
  static constexpr UINT kReferenceCommand = 525;
  static constexpr UINT kLightSourceCommand = 510;

  COPMDialog(QdOPMMeter* opmMeter, LightSource* lightSource, CWnd* parent);
  ~COPMDialog() override;

  MenuKeys CreateMenuKeys() override;
  void SetupControls() override;
  BOOL OnKeyDownPreview(UINT key) override;
  // Enter alone does nothing here (it belongs to the key combinations).
  BOOL OnEnterKey() override { return TRUE; }

  // The display of one reading (the meter's notification).
  LRESULT OnMeterReading(WPARAM wParam, LPARAM lParam);
  void UpdatePowerDisplay(float nW, double dBm);
  void UpdateReferenceDisplay(double dBm);

  void CycleLaser(size_t laserIndex);
  void UpdateLaserOnMessage();
  void StopDevices();
  static bool IsReferenceLevelOn();
  static void SetReferenceLevelOn(bool on);

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnDestroy();
  void OnWavelengthKey(NMHDR*, LRESULT* result);
  void OnCalibrationKey(NMHDR*, LRESULT* result);
  void OnReferenceKey(NMHDR*, LRESULT* result);
  void OnLightSourceKey(NMHDR*, LRESULT* result);
  DECLARE_MESSAGE_MAP()

private:
  void ShowNoMeterMessage();
  void ShowLaserOnMessage(bool show, const CString& text);
  bool HasLightSource() const;
  void EnableMenuKeys();
  void WriteTexts();
  void RunZeroCalibration();
  void RunManualCalibration();
  void RunServiceMenu();
  void ReloadFactoryCalibration();
  void EnterReferenceLevel();
  void ShowControl(UINT id, bool show);

  CColorStatic relativeStatic;
  CColorStatic dbmStatic;
  CColorStatic wattsStatic;
  CBitmap laserSign;
  CFont largeFont;
  CFont mediumFont;
  CFont smallFont;
  CString referenceText;
  CString relativeText;
  CString dbmText;
  CString wattsText;
  CString wavelengthText;
  QdOPMMeter* opmMeter;
  LightSource* lightSource;
  MessageSubscriptionList meterSubscription;
  KeysCombinationCatcher calibrationCombination;
  KeysCombinationCatcher serviceCombination;
  CMenuKey* wavelengthKey = nullptr;
  CMenuKey* calibrationKey = nullptr;
  CMenuKey* referenceKey = nullptr;
  CMenuKey* lightSourceKey = nullptr;
};

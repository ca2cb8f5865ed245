// How traces are shown and whether the instrument beeps after a
// measurement: the zoom coefficient, inverted colours, the grid scale, zoom
// to the last event and the beep. Leaving the dialog, also by Escape, keeps
// the choices.
#pragma once

#include <vector>

#include "appcore/OptionsResources.h"
#include "devui/FocusFrameCheckbox.h"
#include "devui/KeyboardControlledDialog.h"

class CCEMorvikReflectConfig;

class CTraceViewParametersDialog : public CKeyboardControlledDialog {
  DECLARE_DYNAMIC(CTraceViewParametersDialog)
public:
  enum { IDD = IDD_TRACE_VIEW_PARAMETERS };

  // Fatal without a parent ("parent").
  CTraceViewParametersDialog(CWnd* parent, CCEMorvikReflectConfig& config);
  ~CTraceViewParametersDialog() override;

  BOOL OnEscapeKey() override;
  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnSpaceKey() override;

  CComboBox& GetZoomCoeffComboBox() { return zoomCoeffComboBox; }
  CFocusFrameCheckbox& GetInvertCheckbox() { return invertCheckbox; }
  CFocusFrameCheckbox& GetScaleCheckbox() { return scaleCheckbox; }
  CFocusFrameCheckbox& GetEndEventCheckbox() { return endEventCheckbox; }
  CFocusFrameCheckbox& GetBeepCheckbox() { return beepCheckbox; }

protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

private:
  void LoadValues();
  void SetControlTexts();
  void Save();

  std::vector<int> zoomCoeff;
  CComboBox zoomCoeffComboBox;
  CFocusFrameCheckbox invertCheckbox;
  CFocusFrameCheckbox scaleCheckbox;
  CFocusFrameCheckbox endEventCheckbox;
  CFocusFrameCheckbox beepCheckbox;
  CFont font;
  CCEMorvikReflectConfig& config;
};

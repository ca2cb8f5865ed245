// The demo's plot pieces: a range box whose list is the measurement list
// (Space or a tap opens it at the box), and below it the plot's grid and
// scales over the chosen distance range. Escape leaves.
#pragma once

#include <memory>

#include "devui/KeyboardControlledDialog.h"
#include "devui/PlotScales.h"
#include "sor/TLenUnit.h"

class CPlotDemoDialog : public CKeyboardControlledDialog {
public:
  CPlotDemoDialog(CWnd* parent, CAppConfig& config);
  ~CPlotDemoDialog() override;

  BOOL OnSpaceKey() override;
  BOOL OnEscapeKey() override;
  BOOL OnStylusDown(const MSG& msg) override;

protected:
  BOOL OnInitDialog() override;
  void OnPaint();
  DECLARE_MESSAGE_MAP()

private:
  void OpenList();

  CAppConfig& config_;
  CComboBox ranges_;
  CPen gridPen_;
  TLenUnit lengthUnit_;
  std::unique_ptr<CPlotScales> scales_;
};

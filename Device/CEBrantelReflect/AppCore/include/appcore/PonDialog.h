// Page 3 of the other-parameters screen: PON testing (measuring through a
// passive splitter) on or off, and the splitter's ratio 1xN. The on/off
// state lasts for the run of the program only; the ratio is a setting.
#pragma once

#include "appcore/OtherParametersDialogTabDialog.h"
#include "devui/ColorControls.h"
#include "devui/FocusFrameCheckbox.h"

class CCEMorvikReflectConfig;

class CPonDialog : public COtherParametersDialogTabDialog {
  DECLARE_DYNAMIC(CPonDialog)
public:
  static constexpr int kRatios[] = {2, 4, 8, 16, 32, 64, 128};

  CPonDialog(COtherParametersDialog* owner, CCEMorvikReflectConfig& config);

  void Apply() override;
  void SetupTexts() override;
  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnSpaceKey() override;

  CFocusFrameCheckbox& GetPonCheckbox() { return ponCheckbox; }
  CColorCombo& GetSplitterCombo() { return splitterCombo; }

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  DECLARE_MESSAGE_MAP()

private:
  CCEMorvikReflectConfig& config;
  CFocusFrameCheckbox ponCheckbox;
  CColorCombo splitterCombo;
  CFont boldFont;
};

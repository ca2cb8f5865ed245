// The demo's colour controls: a coloured edit, static and combo, a framed
// button, set buttons (plain, checked, highlighted, disabled and framed)
// and a progress bar. Arrows move the focus; a tap on the combo or Space on
// it steps its value; Escape leaves.
#pragma once

#include "devui/ColorControls.h"
#include "devui/KeyboardControlledDialog.h"

class CColorDemoDialog : public CKeyboardControlledDialog {
public:
  explicit CColorDemoDialog(CWnd* parent);

  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnEscapeKey() override;
  BOOL OnSpaceKey() override;

protected:
  BOOL OnInitDialog() override;
  void OnProgress();
  DECLARE_MESSAGE_MAP()

private:
  CColorEdit edit_;
  CColorStatic static_;
  CColorCombo combo_;
  CColorButton button_;
  CColorSetButton plain_;
  CColorSetButton checked_;
  CColorSetButton highlighted_;
  CColorSetButton disabled_;
  CColorProgressBar progress_;
};

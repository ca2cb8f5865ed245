// The demo's focus-frame controls: arrows move the focus, Space switches
// the check box and the button, the spin's arrows take taps; Escape leaves.
#pragma once

#include "devui/CheckableFocusFrameButton.h"
#include "devui/FixedCaretEdit.h"
#include "devui/FocusFrameCheckbox.h"
#include "devui/FocusFrameSpinBtn.h"
#include "devui/KeyboardControlledDialog.h"

class CFocusDemoDialog : public CKeyboardControlledDialog {
public:
  explicit CFocusDemoDialog(CWnd* parent);

  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnEscapeKey() override;

protected:
  BOOL OnInitDialog() override;

private:
  CFocusFrameCheckbox checkbox_;
  CCheckableFocusFrameButton switch_;
  CFocusFrameSpinBtn spin_;
  CFixedCaretEdit edit_;
};

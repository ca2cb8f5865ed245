// A keyboard-controlled dialog that lays its controls out for the screen.
#pragma once

#include "devui/BrantelLayouter.h"
#include "devui/KeyboardControlledDialog.h"

class CLayoutableDialog : public CKeyboardControlledDialog {
  DECLARE_DYNAMIC(CLayoutableDialog)
public:
  CLayoutableDialog(UINT templateId, CWnd* parent) : CKeyboardControlledDialog(templateId, parent) {}
  // Every child registered with default options; no default focus.
  BOOL OnInitDialog() override;

protected:
  BrantelLayouter layouter;
};

// The demo's input dialog: Up and Down change the value, Enter takes it,
// Escape (the C key) leaves it as it was.
#pragma once

#include "devui/KeyboardControlledDialog.h"

class CValueDialog : public CKeyboardControlledDialog {
public:
  CValueDialog(int value, CWnd* parent);
  int GetValue() const { return value_; }

  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnEnterKey() override;
  BOOL OnEscapeKey() override;

protected:
  BOOL OnInitDialog() override;

private:
  void ShowValue();
  int value_;
};

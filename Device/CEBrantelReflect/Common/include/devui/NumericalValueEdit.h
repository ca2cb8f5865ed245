// A form's number field: shows the value within its limits and precision
// and opens the value dialog on a tap or Space.
#pragma once

#include "devui/IndirectInputEdit.h"

class CNumericalValueEdit : public CIndirectInputEdit {
  DECLARE_DYNAMIC(CNumericalValueEdit)
public:
  void SetDialogParent(CWnd* parent) { dialogParent = parent; }
  void SetPrompt(const CString& text) { prompt = text; }
  void SetLimits(double newMinimum, double newMaximum);
  void SetPrecision(int newDigits) { digits = newDigits; }
  void SetFixedWidth(bool on) { fixedWidth = on; }

  // Clamped to the limits, then shown.
  void SetValue(double newValue);
  double GetValue() const { return value; }
  // The text SetValue shows.
  CString FormatValue(double shown) const;

  void RequestInput() override;

private:
  CWnd* dialogParent = nullptr;
  CString prompt;
  double value = 0;
  double minimum = 0;
  double maximum = 0;
  int digits = 0;
  bool fixedWidth = false;
};

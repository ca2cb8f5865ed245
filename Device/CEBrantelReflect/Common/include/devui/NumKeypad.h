// Entry of one decimal number on a phone-style keypad, by the hardware keys
// or the stylus. In value mode the arrows and the spin step the value by
// one unit of its last place; in keypad mode the arrows walk the keys and
// the keys edit the text. SEL switches the modes (or presses the focused
// key), C cancels, OK accepts within the limits.
#pragma once

#include <afxcmn.h>

#include <array>
#include <cstdint>

#include "devui/BrantelLayouter.h"
#include "devui/ColorControls.h"
#include "devui/KeyboardControlledDialog.h"

class CNumKeypad : public CKeyboardControlledDialog {
public:
  explicit CNumKeypad(CWnd* parent);

  void Setup(const CString& prompt, double value, int8_t digits, double lower, double upper);
  double GetValue() const { return value; }
  bool IsValueMode() const { return valueMode; }

  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnEscapeKey() override;
  BOOL OnEnterKey() override;
  BOOL OnSpaceKey() override;

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnDigitKey(UINT id);
  void OnDecimalPointKey();
  void OnSignKey();
  void OnEraseKey();
  void OnSpin(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

private:
  CString ValueText() const;
  void SetValueText(const CString& text);
  void ShowValue(double x);
  double ParseValue() const;
  int DecimalsTyped() const;
  void SetMode(bool newValueMode);
  void EnterDigit(int digit);
  void EnterDecimalPoint();
  void ToggleSign();
  void EraseCharacter();
  void Step(bool up);
  void SelectWholeValue();
  bool FocusOnValue() const;
  // The template is taller than the instrument's screen in its font: the
  // keypad is fitted to the screen's height, its controls scaled with it.
  void FitToScreenHeight();

  double upper = 0;
  double lower = 0;
  int8_t digits = 0;
  double value = 0;
  CString prompt;
  CColorStatic indicator;
  CColorEdit valueField;
  std::array<CColorSetButton, 13> keys;
  CColorStatic hint;
  bool valueMode = true;
  BrantelLayouter layouter;
};

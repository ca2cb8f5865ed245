// A number field with up/down buttons: the value is the field's text read
// as a number of ValueType. The arrows (buttons, Up/Down keys) step it by
// Increment and then run OnTopClick/OnBottomClick; typing accepts only the
// characters of a number ('.' and ',' both type the decimal separator).
// MinValue and MaxValue hold what the user enters (stepping, and the text
// typed when the field is left); equal limits mean none. A value the
// program sets is shown as it is.
#pragma once

#include "vcl/TCustomEdit.h"
#include "vcl/TRxSpinButton.h"

namespace vcl {

enum TValueType { vtInteger, vtFloat, vtHex };

class TRxSpinEdit : public TCustomEdit {
public:
  explicit TRxSpinEdit(TComponent* AOwner);

  // The text as a number (MinValue when it is not one).
  double Value() const;
  void SetValue(double NewValue);
  // The value truncated toward zero.
  int AsInteger() const;
  void SetAsInteger(int NewValue) { SetValue(NewValue); }
  double MinValue() const { return minValue_; }
  void SetMinValue(double Value) { minValue_ = Value; }
  double MaxValue() const { return maxValue_; }
  void SetMaxValue(double Value) { maxValue_ = Value; }
  double Increment() const { return increment_; }
  void SetIncrement(double Value) { increment_ = Value; }
  // Places after the decimal separator (vtFloat).
  int Decimal() const { return decimal_; }
  void SetDecimal(int Value);
  TValueType ValueType() const { return valueType_; }
  void SetValueType(TValueType Value);
  TSpinButtonKind ButtonKind() const { return button_->Kind(); }
  void SetButtonKind(TSpinButtonKind Value);
  // The Up and Down keys step the value.
  bool ArrowKeys = true;
  // Typing into the field (the buttons work either way).
  bool EditorEnabled = true;
  TRxSpinButton* Button() const { return button_; }

  // Within the limits (when they differ).
  double CheckValue(double NewValue) const;
  // The text of a value in this field's type and decimals.
  UnicodeString ValueText(double NewValue) const;

  void UpClick();
  void DownClick();

  TNotifyEvent OnTopClick;
  TNotifyEvent OnBottomClick;

protected:
  void CreateWnd() override;
  void Resize() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(WCHAR& Key) override;
  void DoExit() override;
  virtual bool IsValidChar(WCHAR Key);

private:
  void PlaceButton();
  bool TryValue(double& out) const;

  TRxSpinButton* button_ = nullptr;
  double minValue_ = 0;
  double maxValue_ = 0;
  double increment_ = 1.0;
  int decimal_ = 2;
  TValueType valueType_ = vtInteger;
};

}  // namespace vcl

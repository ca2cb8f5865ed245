// The small number editor: the value shown with a fixed number of places,
// one character selected, Up and Down turning it, Left and Right moving the
// selection; Space, Enter or a tap accept within the limits, C leaves.
#pragma once

#include <afxwin.h>

#include <cstdint>

#include "devui/KeyboardControlledDialog.h"

// The value in as many places as the limits need: a sign place when both
// signs are allowed (or the value is negative), the integer places of the
// larger limit, the decimals. The edit field's form adds one place, except
// for whole numbers from 0 to 999.
CString FormatFixedWidthValue(double value, int digits, double minimum, double maximum, bool editWidth);

class CChangeValueDialog : public CKeyboardControlledDialog {
public:
  explicit CChangeValueDialog(CWnd* parent);

  void Setup(const CString& prompt, double value, int8_t digits, double minimum, double maximum);
  double GetValue() const { return value; }

  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnSpaceKey() override;
  BOOL OnEscapeKey() override;
  BOOL OnStylusDown(const MSG& msg) override;

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

private:
  bool BothSignsAllowed() const;
  int SelectionStart() const;
  void SelectCharacter(int index);
  void TurnSelected(int step);
  void MoveSelectionRight();
  void MoveSelectionLeft();

  CEdit edit;
  double maximum = 0;
  double minimum = 0;
  int8_t digits = 0;
  double value = 0;
  CString prompt;
  CFont font;
};

// The accepted value after OK, the given one after Cancel.
double ChangeValue(CWnd* parent, const CString& prompt, double value, int8_t digits, double minimum, double maximum);

// The root of the instrument's dialogs: the hardware keys (F1-F4, arrows,
// Space, Escape, Enter, Tab) and the stylus become virtual operations, and a
// process-wide list of live dialogs lets the application dismiss every
// transient one at once.
#pragma once

#include <afxwin.h>

#include <vector>

enum ArrowDirection { ArrowLeft = 0, ArrowUp = 1, ArrowRight = 2, ArrowDown = 3 };

class CKeyboardControlledDialog : public CDialog {
  DECLARE_DYNAMIC(CKeyboardControlledDialog)
public:
  CKeyboardControlledDialog(UINT templateId, CWnd* parent);
  ~CKeyboardControlledDialog() override;

  // Long-lived windows leave the list so EscapeAllDialogs never closes them.
  void StopKeyboardControl();
  // Escape to every listed dialog, oldest first.
  static void EscapeAllDialogs();
  // The live dialogs, oldest first (not owned).
  static const std::vector<CWnd*>& KeyboardControlledDialogs();

  BOOL PreTranslateMessage(MSG* pMsg) override;

  // TRUE: the input was handled and is consumed.
  virtual BOOL OnF1Key() { return FALSE; }
  virtual BOOL OnF2Key() { return FALSE; }
  virtual BOOL OnF3Key() { return FALSE; }
  virtual BOOL OnF4Key() { return FALSE; }
  virtual BOOL OnArrowKey(ArrowDirection) { return FALSE; }
  virtual BOOL OnSpaceKey() { return FALSE; }
  virtual BOOL OnEscapeKey() { return FALSE; }
  virtual BOOL OnEnterKey() { return FALSE; }
  virtual BOOL OnTabKey() { return FALSE; }
  virtual BOOL OnStylusUp(const MSG&) { return FALSE; }
  virtual BOOL OnStylusDown(const MSG&) { return FALSE; }
  // Every key-down, before anything else.
  virtual BOOL OnKeyDownPreview(UINT) { return FALSE; }
  virtual BOOL OnKeyUp(UINT) { return FALSE; }

private:
  // The operation a key-down selects; FALSE for the other keys.
  BOOL RouteKeyDown(UINT key);
  static void RemoveFromList(CWnd* dialog);

  bool registered_ = false;
};

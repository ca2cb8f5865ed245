// The common base of the other-parameters screen's pages: a child dialog
// without soft keys of its own that stores its values on Apply and hands
// the keys it does not use (F1-F4, Tab, Enter, Escape) to its screen.
#pragma once

#include <optional>

#include "devui/LayoutableDialog.h"

class COtherParametersDialog;

class COtherParametersDialogTabDialog : public CLayoutableDialog {
  DECLARE_DYNAMIC(COtherParametersDialogTabDialog)
public:
  // The owner must not be null; the first control gets the focus whenever
  // the page does.
  COtherParametersDialogTabDialog(UINT templateId, COtherParametersDialog* owner, UINT firstFocusId);

  // Stores the page's values.
  virtual void Apply() = 0;
  // Sets the page's fonts and texts; the end of the page's initialisation.
  virtual void SetupTexts() = 0;

  BOOL OnF1Key() override;
  BOOL OnF2Key() override;
  BOOL OnF3Key() override;
  BOOL OnF4Key() override;
  BOOL OnTabKey() override;
  BOOL OnEnterKey() override;
  BOOL OnEscapeKey() override;

  UINT GetFirstFocusId() const { return firstFocusId; }

  // A control's text read as a number the way the C library reads one from
  // the start of a text (white space skipped, the rest after the number
  // ignored); none when the text does not start with a number.
  static std::optional<double> ReadNumber(const CWnd& control);

  // The measurement key goes past the page to the screen, which ends its
  // modal loop.
  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  BOOL OnInitDialog() override;
  void OnSetFocus(CWnd* pOldWnd);
  void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  DECLARE_MESSAGE_MAP()

protected:
  // The id of the control that has the focus, 0 when it is none of the
  // page's.
  UINT FocusedControlId() const;
  // Gives the control the focus when it exists and is enabled.
  bool FocusControl(UINT id);
  bool IsControlEnabled(UINT id) const;

  COtherParametersDialog* owner;

private:
  UINT firstFocusId;
};

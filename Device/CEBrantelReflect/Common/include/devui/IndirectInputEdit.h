// An edit field that is never typed into: a tap, or Space while it has the
// focus, asks a dialog for the value (RequestInput), and the arrows go on to
// the dialog to move the focus.
#pragma once

#include <afxwin.h>

class CIndirectInputEdit : public CEdit {
  DECLARE_DYNAMIC(CIndirectInputEdit)
public:
  ~CIndirectInputEdit() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Obtains a new value through a dialog and puts it into the field.
  virtual void RequestInput() = 0;

protected:
  void PreSubclassWindow() override;
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

private:
  CBrush backgroundBrush;
  COLORREF brushColour_ = 0;
};

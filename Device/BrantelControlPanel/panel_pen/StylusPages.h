// The two pages of panel_pen: the double tap (template 200) and the
// touch-screen calibration (template 190).
#pragma once

#include <afxwin.h>

#include <memory>

#include "DoubleTap.h"

class CDoubleTapPage : public CDialog {
public:
  explicit CDoubleTapPage(CWnd* parent);
  const DoubleTapState* State() const { return state_.get(); }

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override {}
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnTimer(UINT_PTR nIDEvent);
  void OnSize(UINT nType, int cx, int cy);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

private:
  void Show();
  std::unique_ptr<DoubleTapState> state_;
};

class CCalibrationPage : public CDialog {
public:
  explicit CCalibrationPage(CWnd* parent);

protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnCalibrate();
  void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};

// Escape on a page confirms the dialog, as Enter on it would, whatever
// control of the page has the focus.
bool ForwardEscapeAsConfirm(CWnd& page, const MSG* message);

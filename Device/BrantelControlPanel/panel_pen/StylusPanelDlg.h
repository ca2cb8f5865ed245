// The dialog of panel_pen (template 103): a tab control with the double-tap
// and the calibration pages.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include "StylusPages.h"

class CStylusPanelDlg : public CDialog {
public:
  explicit CStylusPanelDlg(CWnd* parent = nullptr);

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnSize(UINT nType, int cx, int cy);
  void OnTabChange(NMHDR* header, LRESULT* result);
  void OnShowWindow(BOOL bShow, UINT nStatus);
  DECLARE_MESSAGE_MAP()

private:
  void ShowPage(int index);

  CTabCtrl tabs_;
  CCalibrationPage calibration_;
  CDoubleTapPage doubleTap_;
  CRect pageArea_;
};

// The PIN dialog of btpairing (template 105).
#pragma once

#include <afxwin.h>

// Edits its own copy of the PIN; the caller takes Pin() only after DoModal returns IDOK.
class CPinDlg : public CDialog {
public:
  CPinDlg(const CString& pin, CWnd* parent);
  const CString& Pin() const { return pin_; }

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

private:
  CString pin_;
};

// The mode indicator: a small child window over the trace view in which the
// trace plot names the active marker or the zoom mode (text control
// IDC_POP_MODE_TEXT). It has no handlers of its own; the trace view creates
// it with Create(CPopModeDialog::IDD, parent) and places it.
#pragma once

#include <afxwin.h>

#include "appcore/TraceViewResources.h"

class CPopModeDialog : public CDialog {
  DECLARE_DYNAMIC(CPopModeDialog)
public:
  enum { IDD = IDD_POP_MODE };
  static constexpr int kTextControl = IDC_POP_MODE_TEXT;

  explicit CPopModeDialog(CWnd* parent = nullptr);
  ~CPopModeDialog() override;
};

// The base of the application's full-screen dialogs: the battery bar names
// the current trace file, and the measure key ends the dialog.
#pragma once

#include "BaseDialog.h"

class CReflectDialog : public CBaseDialog {
  DECLARE_DYNAMIC(CReflectDialog)
public:
  CReflectDialog(UINT templateId, CWnd* parent) : CBaseDialog(templateId, parent) {}

  void UpdateCaption() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
};

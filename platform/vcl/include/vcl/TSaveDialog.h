// The classic save dialog: the open dialog shown for saving (ofOverwritePrompt
// asks before an existing file is replaced).
#pragma once

#include "vcl/TOpenDialog.h"

namespace vcl {

class TSaveDialog : public TOpenDialog {
public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}
  using TCommonDialog::Execute;
  bool Execute(HWND ParentWnd) override { return Run(ParentWnd, true); }
};

}  // namespace vcl

// The printer set-up dialog. The settings chosen (printer, orientation,
// paper) are kept for the process, so the next dialog starts from them.
#pragma once

#include "vcl/TCommonDialog.h"
#include "vcl/UnicodeString.h"

namespace vcl {

struct TPrinterSettings {
  UnicodeString Device;
  short Orientation = 0;  // DMORIENT_*
  short PaperSize = 0;    // DMPAPER_*
};

class TPrinterSetupDialog : public TCommonDialog {
public:
  explicit TPrinterSetupDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
  using TCommonDialog::Execute;
  bool Execute(HWND ParentWnd) override;

  // The settings in force (the defaults until a dialog was accepted).
  static TPrinterSettings CurrentSettings();
};

}  // namespace vcl

// The temperature thresholds form: three thresholds of Thermo.ini
// [THRESHOLDS], each switched on or off and with or without its line.
#pragma once

#include <string>

#include "vcl/TBitBtn.h"
#include "vcl/TCheckBox.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"
#include "vcl/TRxSpinEdit.h"

class TfrmThermoTH : public vcl::TForm {
public:
  explicit TfrmThermoTH(vcl::TComponent* owner);

  void FormShow(vcl::TObject* sender);
  void btnOkClick(vcl::TObject* sender);
  // Another file than the program's own (tests).
  void SetIniPath(const std::string& path) { iniPath = path; }

  vcl::TLabel* lblThreshold;
  vcl::TLabel* lblLine;
  vcl::TCheckBox* cbxEnableTH[3];
  vcl::TRxSpinEdit* EditThermoTH[3];
  vcl::TCheckBox* cbxDrawTHLine[3];
  vcl::TBitBtn* btnOk;
  vcl::TBitBtn* btnCancel;

private:
  std::string iniPath;
};

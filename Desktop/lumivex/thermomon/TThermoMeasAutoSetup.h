// The setup of the repeated temperature measurement: template file,
// repetition mode and pause, temperature trace after each measurement,
// automatic saving. Edits the preference record on OK only.
#pragma once

#include "Sd_prefs/TRefPreferences.h"
#include "vcl/TButton.h"
#include "vcl/TCheckBox.h"
#include "vcl/TEdit.h"
#include "vcl/TForm.h"
#include "vcl/TGroupBox.h"
#include "vcl/TLabel.h"
#include "vcl/TRadioButton.h"
#include "vcl/TRxSpinEdit.h"

class TThermoMeasAutoSetup : public vcl::TForm {
public:
  TThermoMeasAutoSetup(vcl::TComponent* owner, TRefPreferences* preferences);

  void UpdateTemplateControls();
  void UpdateSaveControls();
  void UpdateMeasControls();
  void EditThermoTemplateChange(vcl::TObject* sender);
  void btnBrowseForTemplateClick(vcl::TObject* sender);
  void btnBrowseForAutoSaveFolderClick(vcl::TObject* sender);
  void btnOKClick(vcl::TObject* sender);
  int Mode() const { return mode; }

  vcl::TGroupBox* gbTemplate;
  vcl::TCheckBox* cbxTemplateAutoOpen;
  vcl::TEdit* EditThermoTemplate;
  vcl::TButton* btnBrowseForTemplate;
  vcl::TGroupBox* gbMeas;
  vcl::TRadioButton* rbNo;
  vcl::TRadioButton* rbContinuously;
  vcl::TRadioButton* rbInterval;
  vcl::TRxSpinEdit* EditAutoMeasInterval;
  vcl::TCheckBox* cbxCreateThermoSeries;
  vcl::TGroupBox* gbSave;
  vcl::TCheckBox* cbxAutoSave;
  vcl::TEdit* EditAutoSaveFolder;
  vcl::TButton* btnBrowseForAutoSaveFolder;
  vcl::TLabel* lblAutoSaveFileName;
  vcl::TEdit* EditAutoSaveFileName;
  vcl::TButton* btnOK;
  vcl::TButton* btnCancel;

private:
  TRefPreferences* preferences;
  int mode = 0;
  int shownSeconds = 0;  // what the spin edit showed at the start
};

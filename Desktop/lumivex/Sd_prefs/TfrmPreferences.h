// The preferences dialog: edits a copy of the user preferences on five
// pages and stores it on OK; registers the file associations, makes the
// desktop shortcut and forgets the saved cloud credentials at once.
#pragma once

#include "TRefPreferences.h"
#include "vcl/TButton.h"
#include "vcl/TCheckBox.h"
#include "vcl/TCheckListBox.h"
#include "vcl/TComboBox.h"
#include "vcl/TEdit.h"
#include "vcl/TForm.h"
#include "vcl/TGroupBox.h"
#include "vcl/TLabel.h"
#include "vcl/TPageControl.h"
#include "vcl/TTabSheet.h"
#include "vcl/TTrackBar.h"

// The form owns its controls through the component tree, so the pointers below are plain and there
// is no destructor to free them.
class TfrmPreferences : public vcl::TForm {
public:
  // The preferences of that program folder (with its final '\').
  TfrmPreferences(vcl::TComponent* Owner, const vcl::UnicodeString& programFolder);

  // Gives the dialog's own object, not a snapshot: Reset and OK change what the caller sees
  // through this reference, and it is valid only as long as the form.
  TRefPreferences& Preferences() { return prefs_; }

  void FormShow(vcl::TObject* Sender);
  void Ok(vcl::TObject* Sender);
  void Reset(vcl::TObject* Sender);
  void cbxSaveAsExClick(vcl::TObject* Sender);
  void cbxShowGridClick(vcl::TObject* Sender);
  void btnRegExtNowClick(vcl::TObject* Sender);
  void btnCreateShortcutClick(vcl::TObject* Sender);
  void btnClearDataClick(vcl::TObject* Sender);
  // LoadStrings must run before ShowPreferences, which selects items by position or name, and
  // StorePreferences needs both to have run.
  void LoadStrings();
  void ShowPreferences();
  void StorePreferences();

  // Set by CreateControls in the constructor and not changed afterwards by the dialog's methods,
  // which use them without null checks.
  vcl::TPageControl* pgcRefInfo;
  vcl::TTabSheet* tbsGeneral;
  vcl::TTabSheet* tbsRef;
  vcl::TTabSheet* tbsStartExit;
  vcl::TTabSheet* tbsWindows;
  vcl::TTabSheet* tbsWeb;
  vcl::TButton* btnOk;
  vcl::TButton* btnCancel;
  vcl::TButton* btnReset;

  vcl::TLabel* lblDistanceUnit;
  vcl::TComboBox* cbxDistanceUnit;
  vcl::TLabel* lblLanguageFile;
  vcl::TComboBox* cbxLanguageFile;
  vcl::TCheckBox* cbxFileAutonumbering;
  vcl::TCheckBox* cbxSaveAsEx;
  // Enabled only while cbxSaveAsEx is both checked and enabled.
  vcl::TCheckBox* cbxSaveAsExNewOnly;
  vcl::TLabel* lblSaveAsExSetupFile;
  vcl::TComboBox* cbxSaveAsExSetupFile;
  vcl::TCheckBox* cbxDoFilter;
  vcl::TCheckBox* cbxDoAuto;
  vcl::TCheckBox* cbxCopyDescript;
  vcl::TCheckBox* cbxDoAutoZoom;
  vcl::TCheckBox* cbxMaximizeNew;
  vcl::TCheckBox* cbxDoBeep;
  vcl::TCheckBox* cbxMoveOnClick;
  // Not part of prefs_: its state is the reverse of an entry in ref_user.ini.
  vcl::TCheckBox* cbxNotifyLinkedSorOpening;
  // This box and the next one are backed by Thermo.ini instead of prefs_.
  vcl::TCheckBox* cbxThermoAutoFlat;
  vcl::TCheckBox* cbxThermoAutoFilter;

  vcl::TCheckBox* cbxShowGrid;
  vcl::TCheckBox* cbxShowEventBar;
  vcl::TCheckBox* cbxShowEventInfo;
  vcl::TCheckBox* cbxAutoScrollV;
  // Depends on cbxShowGrid, which unchecks and disables it when the grid is turned off.
  vcl::TCheckBox* cbxShowGridMarks;
  vcl::TLabel* lblZoomMode;
  vcl::TComboBox* cbxZoomMode;
  vcl::TGroupBox* grbMarker;
  vcl::TLabel* lblMarkerSpeedLo;
  vcl::TTrackBar* trbMarkerSpeedLo;
  vcl::TLabel* lblMarkerSpeedHi;
  vcl::TTrackBar* trbMarkerSpeedHi;
  vcl::TLabel* lblAccelDelay;
  vcl::TTrackBar* trbAccelDelay;
  vcl::TLabel* lblSlowerLo;
  vcl::TLabel* lblFasterLo;
  vcl::TLabel* lblSlowerHi;
  vcl::TLabel* lblFasterHi;
  vcl::TLabel* lblLess;
  vcl::TLabel* lblMore;

  vcl::TGroupBox* grbStart;
  vcl::TGroupBox* grbExit;
  vcl::TCheckBox* cbxCheckDevice;
  vcl::TCheckBox* cbxConfirmExit;
  vcl::TCheckBox* cbxRemindSave;
  vcl::TCheckBox* cbxKeepPosSize;
  vcl::TCheckBox* cbxKeepWorkDir;

  vcl::TCheckBox* cbxRegExtOnStart;
  vcl::TCheckBox* cbxEnableFilesDrop;
  vcl::TButton* btnRegExtNow;
  vcl::TButton* btnCreateShortcut;
  vcl::TCheckListBox* clbFilesExt;

  vcl::TGroupBox* grbServer;
  vcl::TLabel* lblServerAddr;
  vcl::TLabel* lblHttps;
  // Display only, like the port field: both are disabled when created.
  vcl::TEdit* ServerAddrEdit;
  vcl::TLabel* lblServerPort;
  vcl::TEdit* ServerPortEdit;
  vcl::TGroupBox* grbUser;
  vcl::TButton* btnClearData;
  vcl::TCheckBox* cbxUploadAfterMeasure;

private:
  void CreateControls();
  vcl::UnicodeString RefUserIni() const;
  vcl::UnicodeString ThermoIni() const;

  // Base for the ini paths and file searches, joined to them without adding a separator.
  vcl::UnicodeString folder_;
  // The working copy; it reaches storage only through Write in Ok.
  TRefPreferences prefs_;
};

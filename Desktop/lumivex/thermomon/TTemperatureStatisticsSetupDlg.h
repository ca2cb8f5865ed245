// The choice of the temperature traces for the statistics: a folder's
// temperature traces with their maximum and its time, picked in a two-list
// selector; OK hands copies of the chosen ones, sorted by time, to the
// caller.
#pragma once

#include <vector>

#include "Sd_prefs/TRefPreferences.h"
#include "TRefFileProperties.h"
#include "vcl/TButton.h"
#include "vcl/TEdit.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"
#include "vcl/TListBox.h"
#include "vcl/TSpeedButton.h"

using TRefFilePropertiesList = std::vector<TRefFileProperties*>;

class TTemperatureStatisticsSetupDlg : public vcl::TForm {
public:
  // result: the caller's list, written by OK only; its records are then the
  // caller's to delete.
  TTemperatureStatisticsSetupDlg(vcl::TComponent* owner, TRefFilePropertiesList* result, TRefPreferences* preferences);
  ~TTemperatureStatisticsSetupDlg() override;

  void FormActivate(vcl::TObject* sender);
  void btnBrowseClick(vcl::TObject* sender);
  void LoadFolder();
  int ScanFolder();
  void FillAvailableList();
  void ClearAvailable();
  void ClearSelected();
  void OKBtnClick(vcl::TObject* sender);
  void CollectSelection();

  static int GetFirstSelection(vcl::TListBox* list);
  static void MoveSelected(vcl::TListBox* list, vcl::TStrings* items);
  void SetItem(vcl::TListBox* list, int index);
  void SetButtons();
  void IncludeBtnClick(vcl::TObject* sender);
  void ExcludeBtnClick(vcl::TObject* sender);
  void IncAllBtnClick(vcl::TObject* sender);
  void ExcAllBtnClick(vcl::TObject* sender);

  const vcl::UnicodeString& Folder() const { return folder; }
  void SetFolder(const vcl::UnicodeString& f);
  const TRefFilePropertiesList& Available() const { return available; }

  vcl::TLabel* lblRefFolder;
  vcl::TEdit* EditRefFolder;
  vcl::TButton* btnBrowse;
  vcl::TLabel* SrcLabel;
  vcl::TListBox* SrcList;
  vcl::TLabel* DstLabel;
  vcl::TListBox* DstList;
  vcl::TSpeedButton* IncludeBtn;
  vcl::TSpeedButton* IncAllBtn;
  vcl::TSpeedButton* ExcludeBtn;
  vcl::TSpeedButton* ExAllBtn;
  vcl::TButton* OKBtn;
  vcl::TButton* CancelBtn;

private:
  static void SortByTime(TRefFilePropertiesList& list);

  vcl::UnicodeString folder;
  TRefPreferences* preferences;
  TRefFilePropertiesList available;  // owned
  TRefFilePropertiesList selected;   // handed to the caller by OK
  TRefFilePropertiesList* result;
};

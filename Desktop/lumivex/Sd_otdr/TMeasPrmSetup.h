// The ribbon page on which the user sets up the measurements of the
// connected instrument: the lasers that take part and, for the current
// laser, range, cursors, resolution, pulse, averaging, refresh, group index,
// backscatter and the hardware options. One parameter set per laser, read
// from the laser file and written back with the module's parameter file.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Ribbonpagehandler/TRibbonPageHandler.h"
#include "TArrayParameters.h"
#include "TChoiceList.h"
#include "vcl/TComboBox.h"
#include "vcl/TCustomAction.h"
#include "vcl/TRibbonGroup.h"
#include "vcl/TRxSpinEdit.h"

class TOTDR;
class TUnitOTDR;
struct TLaserRecord;

// A ribbon combo box as a list of the parameter rules.
class TComboParamList : public TChoiceList {
public:
  explicit TComboParamList(vcl::TComboBox* box = nullptr) : Box(box) {}

  void ClearItems() override;
  void AddItem(const std::string& text) override;
  int ItemCount() const override;
  std::string ItemText(int i) const override;
  void ReplaceItem(int i, const std::string& text) override;
  int SelectedIndex() const override;
  void SelectIndex(int i) override;
  std::string ShownText() const override;
  void ShowText(const std::string& text) override;
  void EnableList(bool enabled) override;

  vcl::TComboBox* Box;
};

class TMeasPrmSetup : public TRibbonPageHandler {
public:
  static constexpr int MaxLaserActions = 6;

  explicit TMeasPrmSetup(TOTDR* instrument);
  ~TMeasPrmSetup() override;

  // Page operations: show, apply, nothing, clear.
  void Activate() override;
  void Deactivate() override;
  void Refresh() override {}
  void Reset() override { Clear(); }

  void Load();
  // The instrument of a new connection (null while there is none).
  void SetInstrument(TOTDR* instrument) { Instrument = instrument; }
  // 0 saved, else the first failed write's result; nothing saved is -1.
  int Save();
  void Clear();

  void SetLaserCombo(vcl::TComboBox* box);
  void SetBCEdit(vcl::TRxSpinEdit* edit);
  void SetGIEdit(vcl::TRxSpinEdit* edit);
  void SetLmaxCombo(vcl::TComboBox* box);
  void SetL1Combo(vcl::TComboBox* box);
  void SetL2Combo(vcl::TComboBox* box);
  void SetLresCombo(vcl::TComboBox* box);
  void SetPulseCombo(vcl::TComboBox* box);
  void SetTimeCombo(vcl::TComboBox* box);
  void SetCommonGroup(vcl::TRibbonGroup* group);
  void SetRefreshTimeCombo(vcl::TComboBox* box);
  void SetHighResAction(vcl::TCustomAction* action);
  void SetLowPowerAction(vcl::TCustomAction* action);
  void SetTimeAsParameterAction(vcl::TCustomAction* action);
  void SetManualAction(vcl::TCustomAction* action);
  void SetAutoAction(vcl::TCustomAction* action);
  void SetApplyToAllAction(vcl::TCustomAction* action);
  void AddLaserAction(vcl::TCustomAction* action);
  void ResetLaserActions();
  void ClearLaserActions() { ResetLaserActions(); }

  // Change handlers (public for the page's controls and for tests).
  void LaserListChange();
  void BCChange();
  void GIChange();
  void LmaxChange();
  void CursorChange(int which);
  void LresChange();
  void PulseChange();
  void TimeAsParameterChange();
  void CountChange();
  void TimeChange();
  void RefreshChange();
  void OptionsChange();
  void LaserToggled(int laser);
  void ApplyToAll();
  void AutoChange();

  lumivex::TArrayParameters* Laser(int i) const;
  int LaserCount() const { return static_cast<int>(Sets.size()); }
  int CurrentLaser() const { return Current; }
  int SelectedCount() const { return Selected; }
  vcl::TComboBox* CountCombo() const { return CountList.Box; }

  // Boxes: the "too small distance" warning and the write error.
  static std::function<void(const vcl::UnicodeString& text, const vcl::UnicodeString& caption, unsigned flags)> ShowBox;

private:
  TUnitOTDR& Unit() const;
  const TLaserRecord& LaserRecord(int i) const;
  void FillPage(int k);
  void FillRanges();
  void FillAveraging();
  void ShowOptions();
  void ShowAuto();
  void CheckLaserGroup(int a);
  void SynchroniseGroup(int k);
  void ChooseUnitLaser();

  TOTDR* Instrument;
  std::vector<std::unique_ptr<lumivex::TArrayParameters>> Sets;
  std::vector<std::vector<int>> ResolutionMaps;
  int Selected = 0;
  int Current = 0;
  bool Loading = false;

  vcl::TComboBox* cbxUnit = nullptr;
  vcl::TRxSpinEdit* EditBC = nullptr;
  vcl::TRxSpinEdit* EditGI = nullptr;
  TComboParamList RangeList;
  TComboParamList L1List;
  TComboParamList L2List;
  TComboParamList ResolutionList;
  TComboParamList PulseList;
  TComboParamList TimeList;
  TComboParamList CountList;
  TComboParamList RefreshList;
  vcl::TCustomAction* actHighRes = nullptr;
  vcl::TCustomAction* actLowPower = nullptr;
  vcl::TCustomAction* actTimeAsParameter = nullptr;
  vcl::TCustomAction* actManual = nullptr;
  vcl::TCustomAction* actAuto = nullptr;
  vcl::TCustomAction* actApplyToAll = nullptr;
  std::vector<vcl::TCustomAction*> LaserActions;
};

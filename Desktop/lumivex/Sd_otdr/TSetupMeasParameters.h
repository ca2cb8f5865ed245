// The measurement parameters page without a window: emulated lists, edits
// and checks filled by the page's rules, settings taken from a trace file,
// and the module's parameter file written. The temperature automation
// applies its template traces with it.
#pragma once

#include <memory>
#include <vector>

#include "TArrayParameters.h"
#include "TComboBoxEmul.h"

class TOTDR;
class TSorData;
struct TMeasProgress;
class TUnitOTDR;

class TSetupMeasParameters {
public:
  // SetFromTrace's answers besides 0.
  static constexpr int WrongKind = 880;
  static constexpr int NoSuchLaser = 879;
  static constexpr int NotOffered = 878;

  explicit TSetupMeasParameters(TOTDR* instrument);
  ~TSetupMeasParameters();

  void Prepare() {}
  void FillLists();
  // progress: the module's fields of a trace it measured; null for a file's.
  int SetFromTrace(const TSorData& trace, const TMeasProgress* progress = nullptr);
  // The parameter file's save result (0 written); unless mode is 1 the
  // laser file and the thresholds follow.
  int Apply(int mode);

  // One per control.
  void LaserChange();
  void BCChange();
  void GIChange();
  void LengthChange(TComboBoxEmul& list);
  void PulseChange();
  void AveragingChange(int tag);
  void ResolutionChange();
  void OptionsChange();
  void AutoScaleChange();

  TComboBoxEmul cbxLmax;
  TComboBoxEmul cbxL1;
  TComboBoxEmul cbxL2;
  TComboBoxEmul cbxLres;
  TComboBoxEmul cbxPulse;
  TComboBoxEmul cbxUnit;
  TComboBoxEmul cbxRefreshTime;
  TComboBoxEmul cbxAvr;
  TComboBoxEmul cbxTime;
  TComboBoxEmul cbxScale;
  TSpinEditEmul EditBC;
  TSpinEditEmul EditGI;
  uint8_t TimeFlag = 0;
  TCheckBoxEmul chkWLFlag;
  TCheckBoxEmul chkHighRes;
  TCheckBoxEmul chkLowPower;
  TCheckBoxEmul chkAutoScale;
  std::unique_ptr<lumivex::TArrayParameters> Parameters;
  TOTDR* Instrument;
  std::vector<int> ResolutionMap;

private:
  TUnitOTDR& Unit() const;
  void ReadLaserSection();
  void FillCursorsAndBelow(int change);
  void FillAveraging();
  int TakeAveraging(const TSorData& trace, const TMeasProgress* progress);
};

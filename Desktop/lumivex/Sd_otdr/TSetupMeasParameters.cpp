/*
 * Keeps a set of measurement parameters and the emulated controls that show it in step. FillLists
 * fills the controls from the set, while the Change methods write a control back and refill the
 * lists that depend on it. SetFromTrace drives these same methods to take over the settings of a
 * trace, and it must go from laser to range to pulse, averaging, cursors and resolution, because
 * earlier choices rebuild the later lists. Apply finally copies the set into a record and writes
 * it for the module.
 */
#include "TSetupMeasParameters.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "TMeasPrmRules.h"
#include "TMeasTrace.h"
#include "TParametersMF.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TOTDR.h"
#include "analysis/TTH.h"
#include "otdr_unit/TUnitOTDR.h"
#include "sor/TSorData.h"

namespace {

void AddAll(TComboBoxEmul& list, std::initializer_list<const char*> items)
{
  for (const char* item : items)
    list.Add(item);
}

const TLaserRecord& LaserOf(const TUnitOTDR& unit)
{
  // The static empty record outlives the call, so a reference can be returned even when the active
  // laser has no record.
  static const TLaserRecord none;
  const TLaserRecord* laser = unit.Laser(unit.ActiveLaser);
  return laser != nullptr ? *laser : none;
}

const TMeasProgress* ProgressOf(const TMeasProgress* progress)
{
  // A Kind of 0 counts as no progress at all, so callers need to test only the pointer.
  return progress != nullptr && progress->Kind != 0 ? progress : nullptr;
}

}  // namespace

TSetupMeasParameters::TSetupMeasParameters(TOTDR* instrument) : Instrument(instrument)
{
  // The tags tell the shared handlers which list has changed: LengthChange takes 1 and 2 as the
  // cursors and 0 as the range, and AveragingChange takes 1 as counts and 2 as times.
  cbxL1.Tag = 1;
  cbxL2.Tag = 2;
  cbxLres.Tag = 3;
  cbxUnit.Tag = -1;
  cbxAvr.Tag = 1;
  AddAll(cbxAvr, {"1", "2", "4", "8", "16", "32", "64", "128", "256", "512", "1024"});
  cbxTime.Tag = 2;
  AddAll(cbxTime, {"00:05", "00:15", "00:30", "01:00", "03:00", "10:00", "30:00"});
  AddAll(cbxScale, {"17", "256", "1024", "4096"});
  Parameters = std::make_unique<lumivex::TArrayParameters>(instrument->Model, instrument->ParamDescriptionFile.c_str());
}

TSetupMeasParameters::~TSetupMeasParameters() = default;

TUnitOTDR& TSetupMeasParameters::Unit() const { return *Instrument->Unit; }

void TSetupMeasParameters::ReadLaserSection()
{
  // The section is looked up by the active laser's name, so ActiveLaser must be set before this
  // call.
  Parameters->ReadLaserFile(Instrument->LaserFile.c_str(), Unit().GetActiveLaserName().c_str());
}

void TSetupMeasParameters::FillLists()
{
  lumivex::TArrayParameters& set = *Parameters;
  TUnitOTDR& unit = Unit();
  cbxUnit.Clear();
  for (int32_t i = 0; i < unit.LaserTableSize(); ++i)
    cbxUnit.Add(unit.GetLaserName(i).c_str());
  cbxUnit.Enabled = unit.LaserTableSize() > 1 ? 1 : 0;
  cbxUnit.SetItemIndex(unit.ActiveLaser);

  // The set holds scaled integers: a GroupIndex of 146800 shows as 1.468, and a BackscatterCoef of
  // 81000 shows as -81.
  EditGI = {set.GroupIndex * 0.00001, 0.00001, 2.0, 1.0};
  EditBC = {set.BackscatterCoef * -0.001, 0.1, -40, -90};
  MeasPrmRules::FillRanges(cbxLmax, set, LaserOf(unit));
  chkAutoScale.Checked = 0;
  chkWLFlag.Checked = set.WLFlag != 0 ? 1 : 0;
  // TimeFlag must be set before the cursors are filled, because that call ends in FillAveraging,
  // which reads it.
  TimeFlag = set.TimeMode != 0 ? 1 : 0;
  FillCursorsAndBelow(MeasPrmRules::BothCursors);
  MeasPrmRules::FillRefresh(cbxRefreshTime, set);
  chkHighRes.Checked = MeasPrmRules::HighResolution(set) ? 1 : 0;
  chkLowPower.Checked = set.GetFlag("lowPower", 0) != 0 ? 1 : 0;
}

void TSetupMeasParameters::FillCursorsAndBelow(int change)
{
  lumivex::TArrayParameters& set = *Parameters;
  MeasPrmRules::FillCursors(cbxL1, cbxL2, set, static_cast<MeasPrmRules::TCursorChange>(change));
  // ResolutionMap is rebuilt together with cbxLres: item i of the list stands for the mode in
  // ResolutionMap[i], so neither may be refilled alone.
  MeasPrmRules::FillResolutions(cbxLres, set, ResolutionMap);
  MeasPrmRules::FillPulses(cbxPulse, set, LaserOf(Unit()));
  FillAveraging();
}

void TSetupMeasParameters::FillAveraging()
{
  MeasPrmRules::TAveragingLists lists;
  lists.Counts = &cbxAvr;
  lists.Times = &cbxTime;
  lists.TimeMode = TimeFlag != 0;
  MeasPrmRules::FillAveraging(lists, *Parameters, Unit(), Instrument);
}

void TSetupMeasParameters::LaserChange()
{
  if (cbxUnit.ItemIndex < 0)
    return;
  Unit().ActiveLaser = static_cast<int16_t>(cbxUnit.ItemIndex);
  // The new laser's values are read into the set before FillLists, which would otherwise show
  // those of the previous laser.
  ReadLaserSection();
  FillLists();
}

void TSetupMeasParameters::BCChange() { Parameters->BackscatterCoef = MeasPrmRules::BackscatterOfValue(EditBC.Value); }

void TSetupMeasParameters::GIChange()
{
  Parameters->GroupIndex = MeasPrmRules::GroupIndexOfEdit(EditGI.Value);
  // The resolutions are worked out from the set, so a new group index needs a new list and map.
  MeasPrmRules::FillResolutions(cbxLres, *Parameters, ResolutionMap);
}

void TSetupMeasParameters::LengthChange(TComboBoxEmul& list)
{
  lumivex::TArrayParameters& set = *Parameters;
  // The range is taken by its index in the list, but the cursors are taken from their text, so any
  // length can be entered. A new range also rebuilds the pulses and the averaging, which a cursor
  // does not.
  if (list.Tag == 0) {
    MeasPrmRules::ChangeRange(set, list.ItemIndex);
    FillCursorsAndBelow(MeasPrmRules::BothCursors);
  } else {
    const double km = MeasPrmRules::LengthFromText(list.Text.c_str());
    (list.Tag == 1 ? set.L1 : set.L2) = km;
    MeasPrmRules::FillCursors(cbxL1, cbxL2, set, list.Tag == 1 ? MeasPrmRules::L1Changed : MeasPrmRules::L2Changed);
    MeasPrmRules::FillResolutions(cbxLres, set, ResolutionMap);
  }
  // The former mode may be missing from the refilled list, so the first resolution is selected and
  // its mode stored. With an empty map the mode stays as it is.
  cbxLres.SetItemIndex(0);
  if (!ResolutionMap.empty())
    set.Mode = static_cast<int16_t>(ResolutionMap[0]);
}

void TSetupMeasParameters::PulseChange()
{
  if (cbxPulse.ItemIndex >= 0)
    Parameters->Pulse = static_cast<int16_t>(cbxPulse.ItemIndex);
}

void TSetupMeasParameters::AveragingChange(int tag)
{
  lumivex::TArrayParameters& set = *Parameters;
  // An index of -1 means nothing is selected, and the stored value is then kept. The lists are
  // refilled in either case.
  if (tag == 1 && cbxAvr.ItemIndex >= 0)
    set.Avr = static_cast<int16_t>(cbxAvr.ItemIndex);
  if (tag == 2 && cbxTime.ItemIndex >= 0)
    set.Time = static_cast<int16_t>(cbxTime.ItemIndex);
  FillAveraging();
}

void TSetupMeasParameters::ResolutionChange()
{
  const int i = cbxLres.ItemIndex;
  if (i >= 0 && i < static_cast<int>(ResolutionMap.size()))
    Parameters->Mode = static_cast<int16_t>(ResolutionMap[static_cast<size_t>(i)]);
  FillAveraging();
}

void TSetupMeasParameters::OptionsChange()
{
  MeasPrmRules::WriteOptions(*Parameters, chkHighRes.Checked != 0, chkLowPower.Checked != 0, true);
}

void TSetupMeasParameters::AutoScaleChange()
{
  // Only ticking the box computes a scale; clearing it leaves the present text.
  if (chkAutoScale.Checked == 0)
    return;
  char text[32];
  std::snprintf(text, sizeof text, "%d", Parameters->CalcDefaultSAVR());
  cbxScale.Text = text;
}

// Returns 0 when all settings were taken over. WrongKind and NoSuchLaser come back before anything
// is changed, whereas NotOffered can come after the laser and some of the settings have already
// been replaced.
int TSetupMeasParameters::SetFromTrace(const TSorData& trace, const TMeasProgress* fields)
{
  const auto* zrv = trace.ZRVParameters.get();
  if (zrv != nullptr && zrv->IsFast())
    return WrongKind;
  TUnitOTDR& unit = Unit();
  int laser = -1;
  // The search stops at the first laser whose NW equals that of the trace.
  for (int32_t i = 0; i < unit.LaserTableSize() && laser < 0; ++i)
    if (unit.Laser(i)->NW == trace.GeneralParameters->NW)
      laser = i;
  if (laser < 0)
    return NoSuchLaser;
  unit.ActiveLaser = static_cast<int16_t>(laser);
  ReadLaserSection();
  FillLists();
  lumivex::TArrayParameters& set = *Parameters;
  const TMeasProgress* progress = ProgressOf(fields);

  const double uo = trace.GeneralParameters->UO;
  const double rangeKm = ::TraceTimeToKm(trace, trace.FixedParameters->AR);
  // The nearest range on offer is enough, as the trace's length need not match a list text
  // exactly. LengthChange then refills the pulse list, so the pulse can be selected only after it.
  if (cbxLmax.SelectNearest(MeasPrmRules::LengthText(rangeKm).c_str(), TComboBoxEmul::Numbers) == 0)
    return NotOffered;
  LengthChange(cbxLmax);

  char pulse[32];
  std::snprintf(pulse, sizeof pulse, "%d", static_cast<int>(trace.GetPulseWidthAtTime(trace.GetStartTime())));
  if (cbxPulse.SelectText(pulse) == 0)
    return NotOffered;
  PulseChange();

  TimeFlag = zrv != nullptr && zrv->IsTimeMode() ? 1 : 0;
  if (TimeFlag != 0) {
    // Times come in tenths of a second: 1800 gives 180 seconds and the text "03:00". The module's
    // own time is preferred to the AT of the trace when it is above 0.
    const int tenths =
        progress != nullptr && progress->TimeTenths > 0 ? progress->TimeTenths : trace.FixedParameters->AT;
    const int seconds = tenths / 10;
    char time[32];
    std::snprintf(time, sizeof time, "%02d:%02d", seconds / 60, seconds % 60);
    FillAveraging();
    // When no time can be selected, the flag is cleared and the block below takes the averaging by
    // count instead.
    if (cbxTime.SelectNearest(time, TComboBoxEmul::Times) == 0)
      TimeFlag = 0;
    else
      AveragingChange(2);
  }
  if (TimeFlag == 0) {
    const int result = TakeAveraging(trace, progress);
    if (result != 0)
      return result;
  }

  // The cursors follow the range because changing the range refills both of them.
  const double l1 = ::TraceTimeToKm(trace, trace.GetStartTime());
  const double l2 = ::TraceTimeToKm(trace, trace.GetEndTime());
  cbxL1.Text = MeasPrmRules::LengthText(l1).c_str();
  LengthChange(cbxL1);
  cbxL2.Text = MeasPrmRules::LengthText(l2).c_str();
  LengthChange(cbxL2);

  // The module's own sampling is preferred. Without it the first DS entry is used, and if there is
  // none either, the value stays 0.
  double samplingKm = progress != nullptr && progress->SamplingKm > 0 ? progress->SamplingKm : 0;
  if (samplingKm <= 0 && !trace.FixedParameters->DS.empty())
    samplingKm = ::TraceTimeToKm(trace, trace.FixedParameters->DS[0] * 1e-4 + uo);
  char sampling[32];
  // Two significant digits are kept, so 0.638 is looked up as 0.64.
  std::snprintf(sampling, sizeof sampling, "%.2lg", MeasPrmRules::SmallUnit(samplingKm));
  if (cbxLres.SelectNearest(sampling, TComboBoxEmul::Numbers) == 0)
    return NotOffered;
  ResolutionChange();

  // The group index is written directly, since GIChange would refill the resolution list after its
  // item has been chosen.
  set.GroupIndex = trace.FixedParameters->GI;
  EditGI.Value = set.GroupIndex * 0.00001;
  // A BC of 810 becomes -81 in the edit, and BCChange converts that to the scale of the set.
  EditBC.Value = trace.FixedParameters->BC * -0.1;
  BCChange();
  chkHighRes.Checked = zrv != nullptr && zrv->IsHighResolution() ? 1 : 0;
  chkLowPower.Checked = zrv != nullptr && zrv->IsLowPower() ? 1 : 0;
  OptionsChange();
  chkAutoScale.Checked = 0;
  FillAveraging();
  return 0;
}

// The averaging count of a trace measured by count.
int TSetupMeasParameters::TakeAveraging(const TSorData& trace, const TMeasProgress* progress)
{
  int count = 0;
  if (progress != nullptr && progress->Count > 0)
    count = progress->Count;
  else {
    const auto* zrv = trace.ZRVParameters.get();
    // NAV is divided by the AVMM of the first mode when there is one: 1024 with an AVMM of 64
    // gives 16. An AVMM of 0 would divide by zero, so NAV is then used as it is.
    const int perStep = zrv != nullptr && !zrv->Modes.empty() ? zrv->Modes[0].AVMM : 0;
    count = perStep > 0 ? trace.FixedParameters->NAV / perStep : trace.FixedParameters->NAV;
  }
  // TimeFlag is 0 by now, so this fills the lists for averaging by count before an item is looked
  // up.
  FillAveraging();
  char text[32];
  std::snprintf(text, sizeof text, "%d", count);
  if (cbxAvr.SelectText(text) == 0)
    return NotOffered;
  AveragingChange(1);
  return 0;
}

int TSetupMeasParameters::Apply(int mode)
{
  TUnitOTDR& unit = Unit();
  lumivex::TParametersMF record;
  record.Assign(*Parameters, unit);
  // The automation must not go on to measure with the previous file.
  const int result = record.WriteToFile(Instrument->MeasParamFile.c_str());
  if (result != 0) {
    LogError('M', "parameter file not written:", Instrument->MeasParamFile.c_str());
    return result;
  }
  // Mode 1 stops after the parameter file. Otherwise the settings are also saved for the active
  // laser, and the thresholds are called up under the same laser name.
  if (mode == 1)
    return 0;
  const TString laser = unit.GetActiveLaserName();
  Parameters->SaveLaserFile(Instrument->LaserFile.c_str(), unit.ID.c_str(), laser.c_str());
  if (Instrument->Thresholds != nullptr)
    Instrument->Thresholds->ReadWrite(laser.c_str(), 'r');
  return 0;
}

/*
 * Presents the measurement settings as selectable lists and turns selections back into settings.
 * SetParam picks a row and calls a change handler, which updates Settings and rebuilds what
 * depends on it; GetParamText reads the lists. The laser limits ranges and pulses, range and
 * markers decide the accepted modes, and mode and range fix the time of one averaging step, so
 * changes must run in that direction. Resolution row 0 is AUTO and row i stands for
 * AcceptedModes[i - 1]. TakeFromTrace and the preset loader fill the same state from stored data,
 * and WriteModuleFile writes it out.
 */
#include "otdrcore/TMeasParamLists.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "otdr_unit/TParametersMF.h"
#include "otdr_unit/TUnitOTDR.h"
#include "otdr_unit/TruncToInt.h"
#include "otdrcore/EngineLog.h"
#include "otdrcore/TInstrument.h"
#include "otdrcore/ThresholdSection.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"

namespace {

// Rows present before the first rebuild. UpdateAveraging rebuilds the list of the current mode and
// replaces just the first row of the other.
constexpr const char* kCreationAverages[] = {"1", "2", "4", "8", "16", "32", "64", "128", "256", "512", "1024"};
constexpr const char* kCreationTimes[] = {"00:05", "00:15", "00:30", "01:00", "03:00", "10:00", "30:00"};
constexpr const char* kScaleAVRItems[] = {"17", "256", "1024", "4096"};
constexpr const char* kPresetSection = "XMxxxx";

// The attribute lets the compiler check the arguments against the format. Results beyond 511
// characters are cut.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

std::string MinutesSeconds(long minutes, long seconds) { return Format("%02ld:%02ld", minutes, seconds); }

// A laser name kept within the engine's name buffer.
TString BoundedName(const TString& name)
{
  if (static_cast<size_t>(name.Length()) <= TMeasParamLists::LaserNameLimit)
    return name;
  return TString(name.c_str(), static_cast<int32_t>(TMeasParamLists::LaserNameLimit));
}

}  // namespace

TMeasParamLists::TMeasParamLists(TInstrument* instrument, TLenUnit* lenUnit) : Instrument(instrument), LenUnit(lenUnit)
{
  // Settings must exist before any handler runs. The laser, range, marker, resolution and pulse
  // lists stay empty until a rebuild such as the one in Reload.
  CreateSettings();
  for (const char* item : kCreationAverages)
    AveragesList.Add(item);
  for (const char* item : kCreationTimes)
    TimeList.Add(item);
  for (const char* item : kScaleAVRItems)
    ScaleAVRList.Add(item);
  AcceptedCount = 0;
}

TMeasParamLists::~TMeasParamLists() = default;

void TMeasParamLists::CreateSettings()
{
  // Without an instrument the settings are built for model 0 and no settings file is read.
  const int32_t model = Instrument != nullptr ? Instrument->ModelCode : 0;
  Settings = std::make_unique<TArrayParameters>(model);
  if (Instrument != nullptr)
    Settings->ReadSettingsFile(Instrument->SettingsFilePath.c_str());
}

// Looked up on each call because TInstrument::InitModel replaces the Unit object; a pointer kept
// across a reconnect would dangle.
TUnitOTDR* TMeasParamLists::Unit() const { return Instrument != nullptr ? Instrument->Unit.get() : nullptr; }

TLenUnit& TMeasParamLists::Units()
{
  if (LenUnit != nullptr)
    return *LenUnit;
  // Without the host's object lengths are shown in km.
  if (!ownUnit_)
    ownUnit_ = std::make_unique<TLenUnit>();
  return *ownUnit_;
}

std::string TMeasParamLists::FormatKm(double km)
{
  char text[64];
  Units().FormatLength(text, sizeof text, km, false);
  return text;
}

std::string TMeasParamLists::FormatShort(double value)
{
  char text[64];
  Units().FormatNumber(text, sizeof text, value);
  return text;
}

const TLaserRecord* TMeasParamLists::ActiveLaser() const
{
  const TUnitOTDR* unit = Unit();
  if (unit == nullptr || unit->LaserTableSize() == 0)
    return nullptr;
  return unit->Laser(unit->ActiveLaser);
}

// With recreate set, Settings is built anew for the instrument's current ModelCode before the
// laser's values are read into it. A failed read is logged and the lists are still rebuilt from
// what Settings holds.
void TMeasParamLists::Reload(bool recreate)
{
  if (recreate && Settings)
    CreateSettings();
  TUnitOTDR* unit = Unit();
  if (unit == nullptr)
    return;
  TString name = BoundedName(unit->GetActiveLaserName());
  const TString path = Instrument != nullptr ? GetLaserFilePath(*Instrument) : TString();
  if (Settings->ReadLaser(path.c_str(), unit->ID.c_str(), name) == 0) {
    LogError('D', "InitOTDR", (TString("Not Loaded ") + path).c_str());
  }
  // The name as ReadLaser leaves it is bounded once more and then decides the active laser, which
  // RebuildAll needs for its limits.
  name = BoundedName(name);
  unit->SelectLaserByName(name.c_str());
  RebuildAll();
}

// Rebuilds the lists from Settings in order of dependence: laser, ranges, markers, resolutions,
// pulses, averaging. Manual averaging scale is switched off on the way.
void TMeasParamLists::RebuildAll()
{
  TUnitOTDR* unit = Unit();
  TArrayParameters& t = *Settings;
  LaserList.Clear();
  if (unit != nullptr) {
    for (int32_t i = 0; i < unit->LaserTableSize(); ++i)
      LaserList.Add(unit->GetLaserName(i).c_str());
    if (unit->ActiveLaser >= 0)
      LaserList.Select(unit->ActiveLaser);
  }
  // Stored as an integer in steps of 0.00001, so 146800 gives 1.468.
  GroupIndexValue = t.GroupIndex * 0.00001;
  RangeList.Clear();
  const TLaserRecord* laser = ActiveLaser();
  for (const TRangeRecord& r : t.Ranges) {
    // Stopping instead of skipping keeps list rows equal to indexes in t.Ranges, which t.Range
    // relies on. It expects the ranges in ascending order of Label.
    if (laser != nullptr && r.Label > laser->Lmax)
      break;
    RangeList.Add(FormatShort(Units().FromKm(r.Label)));
  }
  if (t.Range >= 0)
    RangeList.Select(t.Range);
  BackscatterValue = t.BackscatterCoef * -0.001;
  ManualScaleAVR = 0;
  UpdateAveraging();
  LaserChosen = t.WLFlag != 0;
  BuildMarkerLists(0);
  BuildResolutionList();
  BuildPulseList();
  // The first UpdateAveraging call ran under the previous mode; averaging is worked out again once
  // TimeModeOn matches the settings.
  TimeModeOn = t.TimeMode != 0;
  UpdateAveraging();
  BuildFastTimeList();
  ReadFilterFlags();
}

void TMeasParamLists::OnLaserChanged()
{
  TUnitOTDR* unit = Unit();
  if (unit != nullptr && LaserList.Selected >= 0) {
    // ActiveLaser has to be set first, because GetActiveLaserName below uses it to name the
    // section to load.
    unit->ActiveLaser = static_cast<int16_t>(LaserList.Selected);
    const TString path = GetLaserFilePath(*Instrument);
    Settings->LoadLaserSection(path.c_str(), BoundedName(unit->GetActiveLaserName()).c_str());
  }
  RebuildAll();
}

// Kind 0 is a new range, 1 a new L1 and 2 a new L2. Marker text is in the display unit and is
// converted to km; text that is not a number counts as 0.
void TMeasParamLists::OnRangeOrMarkerChanged(int32_t kind)
{
  TArrayParameters& t = *Settings;
  if (kind == 0) {
    t.Range = static_cast<int16_t>(RangeList.Selected);
    // A new range starts with the markers at its two ends, set before RebuildAll builds the marker
    // lists from them.
    t.L1 = 0;
    t.L2 = t.CurrentRange().Label;
    RebuildAll();
  } else {
    TParamList& list = kind == 1 ? L1List : L2List;
    double value = 0.0;
    if (std::sscanf(list.SelectedText.c_str(), "%lf", &value) != 1)
      value = 0.0;
    (kind == 1 ? t.L1 : t.L2) = Units().ToKm(value);
    BuildMarkerLists(kind);
    BuildResolutionList();
  }
  // The accepted modes may have changed, so a hand-picked resolution gives way to AUTO.
  ResolutionList.Select(0);
  t.AutoResolution = 1;
  ChooseAutoResolution();
}

// The argument names the marker just edited: its list stays and the other one is rebuilt, while 0
// rebuilds both. If the markers cross, the edited one goes back to its end of the range. With L1
// at 5 and a range of 20, entering 3 for L2 gives 20.
void TMeasParamLists::BuildMarkerLists(int32_t which)
{
  TArrayParameters& t = *Settings;
  const TRangeRecord& r = t.CurrentRange();
  if (t.L1 < 0)
    t.L1 = 0;
  if (t.L2 > r.Label)
    t.L2 = r.Label;
  if (which != 1) {
    if (t.L1 >= t.L2) {
      t.L2 = r.Label;
      L2List.SelectedText = FormatKm(t.L2);
    }
    L1List.Clear();
    L1List.SelectedText = FormatKm(t.L1);
  }
  if (which != 2) {
    if (t.L1 >= t.L2) {
      t.L1 = 0;
      L1List.SelectedText = FormatKm(t.L1);
    }
    L2List.Clear();
    L2List.SelectedText = FormatKm(t.L2);
  }
  // A range without steps offers its two ends.
  const int32_t steps = r.Diskret > 0 ? r.Diskret : 1;
  // Strict comparisons keep L1 below L2. With Label 20, 4 steps and markers at 0 and 20, L1 is
  // offered 0, 5, 10 and 15, and L2 is offered 5, 10, 15 and 20.
  for (int32_t i = 0; i <= steps; ++i) {
    const double position = static_cast<double>(i) / steps * r.Label;
    if (which != 1 && position < t.L2)
      L1List.Add(FormatKm(position));
    if (which != 2 && position > t.L1)
      L2List.Add(FormatKm(position));
  }
}

// A mode fits if the range lies between Lmin and Lmax, or if the markers leave out enough of the
// range. The factor 10000 brings km to the unit of Value. With x 200000, Lmax 190000, L1 2, L2 15,
// OffsEnd 30000 and OffsBeg 10000, the limit is 190000 - 15000 + 30000 + 10000 = 215000, so the
// mode is accepted although x exceeds Lmax.
void TMeasParamLists::BuildResolutionList()
{
  TArrayParameters& t = *Settings;
  const double x = t.CurrentRange().Value;
  ResolutionList.Clear();
  AcceptedCount = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(t.Modes.size()); ++i) {
    const TModeRecord& m = t.Modes[static_cast<size_t>(i)];
    const bool accepted =
        x >= m.Lmin && (x <= m.Lmax || x <= m.Lmax - 0.075 * x + std::min(x - t.L2 * 10000, m.OffsEnd) +
                                                std::min(t.L1 * 10000, m.OffsBeg));
    if (accepted && AcceptedCount < MaxAccepted)
      AcceptedModes[AcceptedCount++] = i;
  }
  // At most three modes are offered: the first, the middle and the last. Six accepted modes leave
  // the entries 0, 3 and 5.
  if (AcceptedCount > 3) {
    const int32_t first = AcceptedModes[0];
    const int32_t middle = AcceptedModes[AcceptedCount / 2];
    const int32_t last = AcceptedModes[AcceptedCount - 1];
    AcceptedModes[0] = first;
    AcceptedModes[1] = middle;
    AcceptedModes[2] = last;
    AcceptedCount = 3;
  }
  ResolutionList.Add("AUTO");
  for (int32_t i = 0; i < AcceptedCount; ++i) {
    const TModeRecord& m = t.ModeAt(AcceptedModes[i]);
    // Point spacing in km; a mode without X or Serial counts them as 1.
    const double serial = m.Serial != 0 ? m.Serial : 1;
    const double xs = m.X != 0 ? m.X : 1;
    // The last factor is half the speed of light in km per ns. A sampling step of 10 ns with
    // Serial and X at 1 and a group index of 1.468 gives about 0.00102 km.
    const double km = m.Takt * t.NomTakt / serial / xs / (t.GroupIndex * 0.00001) * 0.00014989625;
    ResolutionList.Add(FormatShort(Units().ToSmallUnit(km)));
  }
  if (t.AutoResolution) {
    ResolutionList.Select(0);
  } else {
    // A manual mode that is no longer accepted is replaced by the first accepted one.
    int32_t item = 1;
    for (int32_t i = 0; i < AcceptedCount; ++i) {
      if (AcceptedModes[i] == t.Mode) {
        item = i + 1;
        break;
      }
    }
    ResolutionList.Select(item);
  }
  // Both branches end in UpdateAveraging, because the mode's Serial enters the time of one
  // averaging step.
  if (ResolutionList.Selected <= 0) {
    t.AutoResolution = 1;
    ChooseAutoResolution();
  } else {
    t.AutoResolution = 0;
    t.Mode = static_cast<int16_t>(AcceptedModes[ResolutionList.Selected - 1]);
    UpdateAveraging();
  }
}

void TMeasParamLists::OnResolutionChanged()
{
  TArrayParameters& t = *Settings;
  const int32_t item = ResolutionList.Selected;
  // Row 0 and rows without an accepted mode behind them both mean AUTO.
  if (item <= 0 || item - 1 >= AcceptedCount) {
    t.AutoResolution = 1;
    ChooseAutoResolution();
    return;
  }
  t.AutoResolution = 0;
  t.Mode = static_cast<int16_t>(AcceptedModes[item - 1]);
  UpdateAveraging();
}

bool TMeasParamLists::FlagOn(const char* key) const
{
  // A key with an empty value counts as on.
  if (!Settings->FlagSection)
    return false;
  const TIniKey* k = Settings->FlagSection->FindKey(key);
  if (k == nullptr)
    return false;
  if (k->GetValue() == nullptr || k->GetValue()[0] == '\0')
    return true;
  return k->GetInt(0) != 0;
}

// Unlike FlagOn, this gives an empty value no special meaning; the number read from the key
// decides.
bool TMeasParamLists::FlagNonZero(const char* key) const
{
  if (!Settings->FlagSection)
    return false;
  const TIniKey* k = Settings->FlagSection->FindKey(key);
  return k != nullptr && k->GetInt(0) != 0;
}

// Later rules override earlier ones. The base choice is the sole mode or the second of two or
// three; a pulse below 12 with no filter on a range below 21 takes the first, and a range above 80
// takes the last. With three modes, a pulse of 10 and no filter, range 10 picks entry 0 and range
// 100 picks entry 2. With no accepted mode, Mode stays as it was.
void TMeasParamLists::ChooseAutoResolution()
{
  TArrayParameters& t = *Settings;
  const int32_t n = AcceptedCount;
  if (n == 1)
    t.Mode = static_cast<int16_t>(AcceptedModes[0]);
  if (n == 2 || n == 3)
    t.Mode = static_cast<int16_t>(AcceptedModes[1]);
  const bool filterOn = FlagOn("HW_Filter") || FlagOn("HW_Filter2");
  if (n > 0 && t.CurrentPulse().Value < 12.0 && !filterOn && t.CurrentRange().Label < 21.0)
    t.Mode = static_cast<int16_t>(AcceptedModes[0]);
  if (n > 0 && t.CurrentRange().Label > 80.0)
    t.Mode = static_cast<int16_t>(AcceptedModes[n - 1]);
  UpdateAveraging();
}

void TMeasParamLists::BuildPulseList()
{
  TArrayParameters& t = *Settings;
  PulseList.Clear();
  const TLaserRecord* laser = ActiveLaser();
  if (laser != nullptr) {
    const int32_t k = t.CountPulses(laser->Tmax, laser->Qmin, false);
    for (int32_t i = 0; i < k; ++i)
      PulseList.Add(Format("%d", TruncToInt(t.PulseAt(i).Label)));
    // The list holds the first k pulses, so a pulse chosen under another laser is pulled back to
    // the last one. With k at 0 this gives -1, which the next check leaves unselected.
    if (t.Pulse >= k)
      t.Pulse = static_cast<int16_t>(k - 1);
  }
  if (t.Pulse >= 0)
    PulseList.Select(t.Pulse);
  if (PulseList.Selected < 0 && PulseList.Count > 0)
    PulseList.Select(PulseList.Count - 1);
}

void TMeasParamLists::OnPulseChanged()
{
  Settings->Pulse = static_cast<int16_t>(PulseList.Selected);
  // The pulse width is one of the inputs of the automatic choice; a manual mode does not depend on
  // it.
  if (Settings->AutoResolution)
    ChooseAutoResolution();
}

// Passes the module a snapshot of the current settings, with value serving as both input and
// result. Zero means no answer, also when no module is bound, and callers then use their own
// formula. The record lives just for this call.
int32_t TMeasParamLists::ModuleService(int32_t code, int32_t& value)
{
  if (Instrument == nullptr || Instrument->MD_ServiceFunction == nullptr || Unit() == nullptr)
    return 0;
  TParametersMF record;
  record.Assign(*Settings, *Unit());
  return Instrument->MD_ServiceFunction(Instrument->Device, code, &value, &record);
}

// In time mode the count follows from the chosen time, otherwise the time follows from the chosen
// count. With Serial 1, range value 200000 and ScaleAVR 1024, one step takes 0.22528 s: 30 s gives
// 133 averages, and 128 averages give 28.8 s, shown as 00:28.
void TMeasParamLists::UpdateAveraging()
{
  TArrayParameters& t = *Settings;
  int32_t scale = t.CalcDefaultSAVR();
  int manual = 0;
  // The manual scale counts only while its text reads as a number; otherwise the default stays.
  if (ManualScaleAVR && std::sscanf(ScaleAVRList.SelectedText.c_str(), "%d", &manual) == 1)
    scale = manual;
  t.ScaleAVR = static_cast<int16_t>(scale);
  // Seconds of one shot series.
  const double t1 = t.CurrentMode().Serial * t.CurrentRange().Value * t.ScaleAVR * 1.1e-9;
  // Takes the last entry as the largest, so AvrValues must be in ascending order. The count
  // computed in time mode is capped by it.
  const int32_t largest = t.AvrValues.empty() ? 1 : t.AvrValues.back();
  if (TimeModeOn) {
    // Times up to 8 s beyond the longest possible measurement are still offered. With a step of
    // 0.22528 s and 100 averages the limit is about 30.5 s, so 30 s stays and 60 s goes.
    const double longest = t1 * largest + 8.0;
    TimeList.Clear();
    for (int16_t seconds : t.TimeValues)
      if (seconds <= longest)
        TimeList.Add(MinutesSeconds(seconds / 60, seconds % 60));
    if (t.Time > TimeList.Count - 1)
      t.Time = static_cast<int16_t>(TimeList.Count - 1);
    TimeList.Select(t.Time);
    t.SetTimeText(TimeList.SelectedText.c_str());
    long minutes = 0;
    long secs = 0;
    if (std::sscanf(t.TimeText, "%02ld:%02ld", &minutes, &secs) != 2)
      minutes = secs = 0;
    int32_t value = static_cast<int32_t>(minutes * 60 + secs);
    const double s = value;
    // Service 16 receives seconds and returns a count. The fallback rounds to the nearest count,
    // and the result is then held between 1 and largest.
    int32_t n = ModuleService(16, value) != 0 ? value : TruncToInt(s / t1 + 0.5);
    if (n > largest)
      n = largest;
    if (n < 1)
      n = 1;
    t.AvrInUse = t.AvrComputed = static_cast<int16_t>(n);
    AveragesList.Select(0);
    if (AveragesList.Count > 0) {
      AveragesList.Replace(0, Format("%d", n));
      AveragesList.Select(0);
    }
  } else {
    // Time mode leaves t.Avr alone and this branch leaves t.Time alone, so switching the mode back
    // finds the earlier choice.
    AveragesList.Clear();
    for (int16_t count : t.AvrValues)
      AveragesList.Add(Format("%d", count));
    AveragesList.Select(t.Avr);
    t.AvrInUse = TArrayParameters::ValueAt(t.AvrValues, AveragesList.Selected);
    int32_t value = 0;
    // Service 8 returns milliseconds, and the fallback is scaled to match.
    const int32_t ms = ModuleService(8, value) != 0 ? value : TruncToInt(t.AvrInUse * t1 * 1000.0);
    const double s = ms * 0.001;
    const std::string text = MinutesSeconds(TruncToInt(s / 60), TruncToInt(s) % 60);
    if (TimeList.Count > 0)
      TimeList.Replace(0, text);
    t.SetTimeText(text.c_str());
    TimeList.Select(0);
  }
}

// Kind 1 takes over the averages row and 2 the time row; the other quantity is then recomputed by
// UpdateAveraging.
void TMeasParamLists::OnAveragingChanged(int32_t kind)
{
  if (kind == 1)
    Settings->Avr = static_cast<int16_t>(AveragesList.Selected);
  if (kind == 2)
    Settings->Time = static_cast<int16_t>(TimeList.Selected);
  UpdateAveraging();
}

void TMeasParamLists::BuildFastTimeList()
{
  TArrayParameters& t = *Settings;
  FastList.Clear();
  // Values are milliseconds shown in seconds, so 1500 appears as 1.5.
  for (int16_t ms : t.FastValues)
    FastList.Add(Format("%3.1lf", ms * 0.001));
  if (t.Fast > FastList.Count - 1)
    t.Fast = static_cast<int16_t>(FastList.Count - 1);
  FastList.Select(t.Fast);
}

// FiltersOff is the inverse of the stored flags: it becomes 0 as soon as one of the two filter
// keys is nonzero.
void TMeasParamLists::ReadFilterFlags()
{
  if (FlagNonZero("HW_Filter")) {
    FiltersOff = 0;
  } else {
    FiltersOff = FlagNonZero("HW_Filter2") ? 0 : 1;
  }
  LowPower = FlagNonZero("lowPower") ? 1 : 0;
}

// Updates only keys that already exist and adds none. Both filter keys get the same value, so
// switching filters on sets whichever of the two are present.
void TMeasParamLists::WriteFilterFlags()
{
  if (TIniSection* flags = Settings->FlagSection.get()) {
    if (TIniKey* k = flags->FindKey("HW_Filter"))
      k->SetInt(FiltersOff != 1);
    if (TIniKey* k = flags->FindKey("HW_Filter2"))
      k->SetInt(FiltersOff != 1);
    if (TIniKey* k = flags->FindKey("lowPower"))
      k->SetInt(LowPower);
  }
  // The filter flags take part in the automatic choice, so it is made again.
  if (Settings->AutoResolution)
    ChooseAutoResolution();
}

void TMeasParamLists::OnGroupIndexChanged()
{
  Settings->GroupIndex = GroupIndexOfValue(GroupIndexValue);
  // Point spacing depends on the group index, so the shown resolutions change; a manual mode that
  // is still accepted stays selected.
  BuildResolutionList();
}

void TMeasParamLists::OnScaleModeChanged()
{
  // Manual mode starts from the default scale, so switching it on does not change the measurement
  // until a value is entered.
  if (ManualScaleAVR)
    ScaleAVRList.SelectedText = Format("%d", Settings->CalcDefaultSAVR());
  UpdateAveraging();
}

// Codes 1 to 8 and 14 mostly return a whole list, 20 to 27 and 33 the selected text with its row.
// A number of -1 means there is none to report, or no row is selected.
TMeasParamLists::ParamText TMeasParamLists::GetParamText(int32_t p)
{
  auto whole = [](const TParamList& l) { return ParamText{l.Text(), -1}; };
  auto selected = [](const TParamList& l) { return ParamText{l.SelectedText, l.Selected}; };
  auto flag = [](uint8_t on, bool withNumber) { return ParamText{on ? "1" : "0", withNumber ? (on ? 1 : 0) : -1}; };
  switch (p) {
  case 1:
    return whole(LaserList);
  case 2:
    return whole(RangeList);
  case 3:
    return whole(L1List);
  case 4:
    return whole(L2List);
  case 5:
    return whole(ResolutionList);
  case 6:
    return whole(PulseList);
  case 7:
    // In time mode the count is a computed value and not a choice, so its text is returned without
    // the list. Code 8 does the reverse for the time.
    return TimeModeOn ? ParamText{AveragesList.SelectedText, -1} : whole(AveragesList);
  case 8:
    return TimeModeOn ? whole(TimeList) : ParamText{TimeList.SelectedText, -1};
  case 9:
  case 28:
    return flag(TimeModeOn, true);
  case 10:
  case 29:
    return ParamText{Format("%.*f", 5, GroupIndexValue), -1};
  case 11:
  case 30:
    return ParamText{Format("%.*f", 2, BackscatterValue), -1};
  case 12:
  case 31:
    return flag(FiltersOff, false);
  case 13:
  case 32:
    return flag(LowPower, false);
  case 14:
    return whole(FastList);
  case 15:
  case 34:
    return flag(LaserChosen, false);
  case 20:
    return selected(LaserList);
  case 21:
    return selected(RangeList);
  case 22:
    return selected(L1List);
  case 23:
    return selected(L2List);
  case 24:
    return selected(ResolutionList);
  case 25:
    return selected(PulseList);
  case 26:
    return selected(AveragesList);
  case 27:
    return selected(TimeList);
  case 33:
    return selected(FastList);
  case 75: {
    const TLaserRecord* laser = ActiveLaser();
    const int32_t lmax = laser != nullptr ? laser->Lmax : 0;
    return ParamText{Format("%d", lmax), lmax};
  }
  case 76: {
    const TLaserRecord* laser = ActiveLaser();
    const int32_t k = laser != nullptr ? Settings->CountPulses(laser->Tmax, laser->Qmin, true) : 0;
    // No usable pulse: nothing to report.
    if (k <= 0)
      return ParamText{"", -1};
    const double label = Settings->PulseAt(k - 1).Label;
    return ParamText{Format("%lf", label), TruncToInt(label)};
  }
  case 79:
  case 97:
    return flag(ManualScaleAVR, false);
  case 80:
    return whole(ScaleAVRList);
  case 98:
    return selected(ScaleAVRList);
  default:
    return ParamText{"Unknown parameter", -1};
  }
}

// The index counts from 0 while the cases use the numbers of GetParamText, so index 0 is case 1.
// Unknown numbers are ignored.
void TMeasParamLists::SetParam(int32_t index, int32_t v)
{
  TArrayParameters& t = *Settings;
  // A negative row keeps the current selection, but the change handler still runs.
  auto select = [v](TParamList& list) {
    if (v >= 0)
      list.Select(v);
  };
  switch (index + 1) {
  case 1:
  case 20:
    select(LaserList);
    OnLaserChanged();
    break;
  case 2:
  case 21:
    select(RangeList);
    OnRangeOrMarkerChanged(0);
    break;
  case 3:
  case 22:
    select(L1List);
    OnRangeOrMarkerChanged(1);
    break;
  case 4:
  case 23:
    select(L2List);
    OnRangeOrMarkerChanged(2);
    break;
  case 5:
  case 24:
    select(ResolutionList);
    OnResolutionChanged();
    break;
  case 6:
  case 25:
    select(PulseList);
    OnPulseChanged();
    break;
  case 7:
  case 26:
    select(AveragesList);
    OnAveragingChanged(1);
    break;
  case 8:
  case 27:
    select(TimeList);
    OnAveragingChanged(2);
    break;
  case 9:
  case 28:
    TimeModeOn = v != 0;
    t.TimeMode = TimeModeOn;
    UpdateAveraging();
    break;
  case 10:
  case 29:
    // In steps of 0.00001, so 146800 sets 1.468.
    GroupIndexValue = v * 0.00001;
    OnGroupIndexChanged();
    break;
  case 11:
  case 30:
    // In hundredths, so -8000 sets -80.00.
    BackscatterValue = v * 0.01;
    t.BackscatterCoef = BackscatterCoefOfDb(BackscatterValue);
    break;
  case 12:
  case 31:
    FiltersOff = v != 0;
    WriteFilterFlags();
    break;
  case 13:
  case 32:
    LowPower = v != 0;
    WriteFilterFlags();
    break;
  case 14:
  case 33:
    select(FastList);
    t.Fast = static_cast<int16_t>(FastList.Selected);
    break;
  case 15:
  case 34:
    LaserChosen = v != 0;
    t.WLFlag = LaserChosen;
    break;
  case 17:
  case 36:
    // The position comes in steps of 0.00001 km, so 150000 is 1.5 km. It passes through the
    // display text, which the handler converts back to km.
    L1List.SelectedText = FormatKm(v * 0.00001);
    OnRangeOrMarkerChanged(1);
    break;
  case 18:
  case 37:
    L2List.SelectedText = FormatKm(v * 0.00001);
    OnRangeOrMarkerChanged(2);
    break;
  case 72:
  case 92:
    RangeList.SelectNearest(Format("%d", v), 2);
    OnRangeOrMarkerChanged(0);
    break;
  case 73:
  case 93:
    PulseList.SelectNearest(Format("%d", v), 2);
    OnPulseChanged();
    break;
  case 74:
  case 94:
    AveragesList.SelectNearest(Format("%d", v), 2);
    OnAveragingChanged(1);
    break;
  case 77:
  case 95:
    TimeList.SelectNearest(Format("%d", v), 3);
    OnAveragingChanged(2);
    break;
  case 79:
  case 97:
    ManualScaleAVR = v != 0;
    OnScaleModeChanged();
    break;
  case 80:
  case 98:
    select(ScaleAVRList);
    UpdateAveraging();
    break;
  case 81:
  case 99:
    // Held between 15 and 4096, so 10 becomes 15 and 5000 becomes 4096. UpdateAveraging uses the
    // text only while ManualScaleAVR is on.
    ScaleAVRList.SelectedText = Format("%d", v < 15 ? 15 : (v > 4096 ? 4096 : v));
    UpdateAveraging();
    break;
  default:
    break;
  }
}

// The laser index is checked before the kind, so a bad index gives its own message even for an
// unknown kind.
std::string TMeasParamLists::GetLaserText(int32_t kind, int32_t laser) const
{
  const TUnitOTDR* unit = Unit();
  if (unit == nullptr || laser < 0 || laser >= unit->LaserTableSize())
    return "Laser Indxex out Of Range";
  if (kind == 78 || kind == 96)
    return unit->Laser(laser)->CN.c_str();
  return "Unknown parameter";
}

// Mode 1 writes just the measurement file. Other modes also save the laser's settings under its
// bounded name and reload Thresholds, if present, from the section of that name.
void TMeasParamLists::WriteModuleFile(int32_t mode)
{
  TUnitOTDR* unit = Unit();
  if (unit == nullptr || Instrument == nullptr)
    return;
  TParametersMF record;
  record.Assign(*Settings, *unit);
  TIni ini(Instrument->MeasFileCopy->EffectivePath().c_str());
  record.WriteToFile(ini);
  ini.Save();
  if (mode == 1)
    return;
  const TString name = BoundedName(unit->GetActiveLaserName());
  Settings->SaveLaserFile(GetLaserFilePath(*Instrument).c_str(), unit->ID.c_str(), name.c_str());
  if (Thresholds != nullptr)
    ReadThresholdSection(*Thresholds, name.c_str());
}

// Returns 0 on success, 880 when the lowest flag bit is set, 879 when no laser matches, and 878
// when blocks are missing or a recorded value has no counterpart in the lists. Steps applied
// before an error stay applied.
int32_t TMeasParamLists::TakeFromTrace(const TSorData& trace)
{
  TArrayParameters& t = *Settings;
  TUnitOTDR* unit = Unit();
  if (!trace.ZRVParameters || !trace.FixedParameters || !trace.GeneralParameters)
    return 878;
  const TSorBlockZRVParameters& zrv = *trace.ZRVParameters;
  const TSorBlockFixedParameters& fxd = *trace.FixedParameters;
  const uint16_t flags = zrv.Flags;
  if (flags & 0x0001)
    return 880;
  int32_t laser = -1;
  // Without a unit the loop does not run and laser stays -1, so the 879 return also covers the
  // later uses of unit. The first laser with an equal NW wins.
  for (int32_t i = 0; unit != nullptr && i < unit->LaserTableSize(); ++i) {
    if (unit->Laser(i)->NW == static_cast<uint16_t>(trace.GeneralParameters->NW)) {
      laser = i;
      break;
    }
  }
  if (laser < 0)
    return 879;
  // The laser comes first because its limits decide which ranges and pulses the following steps
  // can find.
  LaserList.Select(laser);
  unit->ActiveLaser = static_cast<int16_t>(laser);
  Settings->LoadLaserSection(GetLaserFilePath(*Instrument).c_str(), BoundedName(unit->GetActiveLaserName()).c_str());
  RebuildAll();

  RangeList.SelectNearest(FormatShort(Units().FromKm(TraceTimeToKm(trace, fxd.AR))), 2);
  OnRangeOrMarkerChanged(0);

  // The pulse of the group that holds the first acquired point.
  if (fxd.NPPW.empty() || fxd.PWU.empty())
    return 878;
  const int32_t point = TruncToInt(fxd.TimeToPoint(fxd.AO));
  size_t group = fxd.NPPW.size() - 1;
  int64_t sum = 0;
  // With groups of 1000 and 2000 points, point 1200 is past the first sum of 1000 and below 3000,
  // which selects group 1. A point beyond the total keeps the last group.
  for (size_t g = 0; g < fxd.NPPW.size(); ++g) {
    sum += fxd.NPPW[g];
    if (point < sum) {
      group = g;
      break;
    }
  }
  // PWU may be shorter than NPPW, hence the bound check. The pulse has to match a listed one
  // exactly, unlike the range, which takes the nearest.
  if (group >= fxd.PWU.size() || PulseList.SelectText(Format("%d", fxd.PWU[group])) == 0)
    return 878;
  t.Pulse = static_cast<int16_t>(PulseList.Selected);
  if (t.AutoResolution)
    ChooseAutoResolution();

  TimeModeOn = (flags & 0x8000) != 0;
  t.TimeMode = TimeModeOn;
  UpdateAveraging();
  const bool recorded = trace.AveragingOverride != 0;
  if (TimeModeOn) {
    // In tenths of a second: 950 gives 950 / 600 = 1 minute and 95 % 60 = 35 seconds, shown as
    // 01:35.
    const long tenths = recorded ? trace.OverrideAveragingTime : fxd.AT;
    TimeList.SelectNearest(MinutesSeconds(tenths / 600, (tenths / 10) % 60), 6);
    OnAveragingChanged(2);
  } else {
    // A trace without the averaging divisor has no count to take.
    if (!recorded && zrv.NASF == 0)
      return 878;
    // The recorded total is divided down to the listed count: 131072 with a divisor of 1024 gives
    // 128.
    const int32_t count = recorded ? trace.OverrideAverages : fxd.NAV / zrv.NASF;
    if (AveragesList.SelectText(Format("%d", count)) == 0)
      return 878;
    OnAveragingChanged(1);
  }

  // The range step left L2 at the end of the range, so L1 is checked against that end first and L2
  // then against the new L1.
  L1List.SelectedText = FormatKm(TraceTimeToKm(trace, fxd.AO));
  OnRangeOrMarkerChanged(1);
  int32_t points = 0;
  for (int32_t n : fxd.NPPW)
    points += n;
  L2List.SelectedText = FormatKm(TraceTimeToKm(trace, fxd.PointToTime(points)));
  OnRangeOrMarkerChanged(2);

  // Resolution follows the range and markers because their handler returns to AUTO and would undo
  // a mode set earlier.
  const double spacing = fxd.GetPointSpacing();
  ResolutionList.SelectNearest(Format("%.2lg", Units().ToSmallUnit(spacing)), 2);
  if (ResolutionList.Selected > 0 && ResolutionList.Selected - 1 < AcceptedCount) {
    t.AutoResolution = 0;
    t.Mode = static_cast<int16_t>(AcceptedModes[ResolutionList.Selected - 1]);
    UpdateAveraging();
  } else {
    t.AutoResolution = 1;
    ChooseAutoResolution();
  }

  // The mode just chosen is still in the accepted list, so the rebuild keeps it and changes just
  // the shown spacings.
  GroupIndexValue = fxd.GI * 0.00001;
  OnGroupIndexChanged();
  // In tenths with the sign reversed, so 800 becomes -80.0.
  BackscatterValue = -fxd.BC * 0.1;
  t.BackscatterCoef = BackscatterCoefOfDb(BackscatterValue);
  FiltersOff = (flags & 0x0004) != 0;
  LowPower = (flags & 0x0008) != 0;
  WriteFilterFlags();
  // Returns to the default scale; the call below then computes averaging a last time with the
  // final mode and range.
  ManualScaleAVR = 0;
  OnScaleModeChanged();
  return 0;
}

void TMeasParamLists::LoadPresetFromModelFile()
{
  if (Instrument != nullptr)
    LoadPresetFile(Instrument->PresetFilePath.c_str());
}

// Returns 1 when the preset section was loaded and 0 when it was not, the opposite sense to
// TakeFromTrace. The lists are rebuilt only after a successful load.
int32_t TMeasParamLists::LoadPresetFile(const char* path)
{
  if (Settings->LoadLaserSection(path, kPresetSection) == 0)
    return 0;
  RebuildAll();
  return 1;
}

/*
 * Keeps the chosen measurement settings as indices into the tables of the base class. Values from
 * files, presets or callers are turned into indices by nearest match, and BoundSelections pulls
 * indices back into their tables after loading, resetting or copying. The range comes first:
 * choosing it can reset the cursors L1 and L2, and SelectResolution depends on both range and
 * cursors. Flags live in an optional section, and the flag methods cope with its absence.
 */
#include "TArrayParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "utility/TIni.h"

namespace lumivex {

namespace {

// The index of the first value within 1e-6 of x, else of the nearest one
// (the first of equals).
template <typename Values, typename Label>
int16_t NearestIndex(const Values& values, double x, Label label)
{
  const int32_t count = static_cast<int32_t>(values.size());
  for (int32_t i = 0; i < count; ++i)
    if (std::fabs(label(values[static_cast<size_t>(i)]) - x) < 1e-6)
      return static_cast<int16_t>(i);
  // For values 5, 10, 20 and x = 8 the distances are 3, 2 and 12, so index 1 wins. The strict
  // comparison keeps the first of two equal distances. An empty table, or one whose values are all
  // 9999 or more away, gives index 0.
  int16_t best = 0;
  double bestDistance = 9999;
  for (int32_t i = 0; i < count; ++i) {
    const double d = std::fabs(label(values[static_cast<size_t>(i)]) - x);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int16_t>(i);
    }
  }
  return best;
}

int16_t Bounded(int16_t selection, size_t count)
{
  // With 4 entries, selection 7 becomes 3 and -1 becomes 0. An empty table also gives 0, although
  // it has no such entry.
  if (count == 0 || selection < 0)
    return 0;
  return selection >= static_cast<int32_t>(count) ? static_cast<int16_t>(count - 1) : selection;
}

}  // namespace

TArrayParameters::TArrayParameters(int32_t model, const char* descriptionFile) : ::TArrayParameters(model)
{
  // Init comes first because it sets the defaults that the description file may then replace;
  // after it, a file that fails to load would lose nothing but its own settings.
  Init(model);
  ReadFile(descriptionFile);
}

void TArrayParameters::Init(int32_t)
{
  NomTakt = 30.0;
  ResetSelection();
  // Selecting the current range by its own label is done for the cursors: it sets L1 to 0 and L2
  // to the full range.
  SelectRange(CurrentRange().Label, true);
  LaserCount = 0;
  LoadStatus = 0;
  FlagSection.reset();
}

int TArrayParameters::ReadFile(const char* path)
{
  if (path == nullptr || ReadSettingsFile(path) == 0)
    return 0;
  BoundSelections();
  return 1;
}

void TArrayParameters::BoundSelections()
{
  // Loading can leave a table shorter than the old index, so each index is checked against its own
  // table.
  Mode = Bounded(Mode, Modes.size());
  Range = Bounded(Range, Ranges.size());
  Pulse = Bounded(Pulse, Pulses.size());
  Avr = Bounded(Avr, AvrValues.size());
  Time = Bounded(Time, TimeValues.size());
  Fast = Bounded(Fast, FastValues.size());
}

int TArrayParameters::ReadLaser(const char* laserFile, const char* unitId, TString& name, int n)
{
  TIni ini(laserFile);
  if (ini.Load() != 0) {
    LoadStatus = 1;
    return 0;
  }
  LaserCount = static_cast<int16_t>(ini.GetInt("MAIN", "LaserCount", 0));
  const TString omid(ini.GetString("MAIN", "OMID", ""));
  int result = 1;
  // When the file's OMID does not contain the unit's id, the name passed in is kept and selects
  // the section to read. Otherwise the n-th name replaces it: with LaserCount 2, n = 1 and 2
  // return -1, while n = 3 returns 1 and falls back to LaserName1. A caller can thus count n up
  // until the result is no longer -1.
  if (std::strstr(omid.c_str(), unitId != nullptr ? unitId : "") != nullptr) {
    result = -1;
    if (LaserCount < n || n <= 0) {
      result = 1;
      n = 1;
    }
    char key[32];
    std::snprintf(key, sizeof key, "LaserName%d", n);
    name = ini.GetString("MAIN", key, "");
  }
  ReadLaserSection(ini, name.c_str());
  BoundSelections();
  return result;
}

int TArrayParameters::ReadLaserFile(const char* laserFile, const char* name)
{
  if (LoadLaserSection(laserFile, name) == 0)
    return 0;
  BoundSelections();
  return 1;
}

int TArrayParameters::SaveSelectedLaser(const char* laserFile, const char* unitId, const char* name, int n, int count)
{
  TIni ini(laserFile);
  // Loading first keeps the names and sections of lasers saved by earlier calls; only the keys set
  // below and this laser's section are renewed.
  ini.Load();  // an unreadable file starts empty
  char key[32];
  std::snprintf(key, sizeof key, "LaserName%d", n);
  ini.SetString("MAIN", "OMID", unitId != nullptr ? unitId : "");
  ini.SetString("MAIN", key, name != nullptr ? name : "");
  ini.SetInt("MAIN", "LaserCount", count);
  WriteLaserSection(ini, name != nullptr ? name : "");
  LoadStatus = ini.Save();
  return LoadStatus;
}

int TArrayParameters::ReadPreset(const char* file, const char* suffix)
{
  TIni ini(file);
  LoadStatus = ini.Load();
  if (LoadStatus != 0)
    return 0;
  const TString section = TString("MEAS") + (suffix != nullptr ? suffix : "");
  TIniSection& s = *ini.AddSection(section.c_str());
  SelectRange(s.GetDouble("Lmax", 80.0), true);
  // The range must already be selected here; -1.0 tells SelectResolution to keep it. The default
  // 9999 exceeds any likely number of modes, so the search runs through and ends on the last
  // allowed one.
  SelectResolution(s.GetInt("Res", 9999), -1.0);
  SelectPulse(s.GetDouble("Pulse", 1000.0));
  TimeMode = static_cast<int16_t>(s.GetInt("Time", 0));
  SelectAveraging(s.GetInt("AVR", 4));
  if (s.GetInt("SAVR", -1) < 0)
    ScaleAVR = CalcDefaultSAVR();
  SetDefaultSwitches();
  return 1;
}

void TArrayParameters::SelectRange(double km, bool resetCursors)
{
  Range = NearestIndex(Ranges, km, [](const TRangeRecord& r) { return r.Label; });
  if (resetCursors) {
    L1 = 0;
    // L2 takes the label of the range found, not the distance asked for: a request for 8 that
    // selects range 10 sets L2 to 10.
    L2 = CurrentRange().Label;
  }
}

void TArrayParameters::SelectPulse(double ns)
{
  Pulse = NearestIndex(Pulses, ns, [](const TPulseRecord& p) { return p.Label; });
}

void TArrayParameters::SelectAveraging(int count)
{
  Avr = NearestIndex(AvrValues, count, [](int16_t v) { return static_cast<double>(v); });
}

void TArrayParameters::SelectTime(int seconds)
{
  Time = NearestIndex(TimeValues, seconds, [](int16_t v) { return static_cast<double>(v); });
}

// Chooses the n-th allowed mode, counted from 0. Mode is updated at every allowed entry, so too
// large an n leaves the last allowed one, and without any allowed entry Mode keeps its old value.
void TArrayParameters::SelectResolution(int n, double km)
{
  if (km > 0)
    SelectRange(km, true);
  const double v = CurrentRange().Value;
  const double a = L1 * 10000;
  const double b = L2 * 10000;
  int allowed = 0;
  for (size_t j = 0; j < Modes.size(); ++j) {
    const TModeRecord& m = Modes[j];
    if (m.Lmin > v)
      continue;
    const double head = std::min(a, m.OffsBeg);
    // A mode too short for the whole range may still pass through its offsets. With v = 100000,
    // Lmax = 90000, L1 = 0, L2 = 8 and OffsEnd = 20000 the first test fails, but the second gives
    // 0 + 85000 + 20000 = 105000, which is enough.
    if (v <= m.Lmax + head || v <= head + (m.Lmax - 0.05 * v) + std::min(v - b, m.OffsEnd)) {
      Mode = static_cast<int16_t>(j);
      if (allowed == n)
        break;
      ++allowed;
    }
  }
}

void TArrayParameters::ResetSelection()
{
  Mode = DefaultMode;
  Range = DefaultRange;
  Pulse = DefaultPulse;
  Avr = DefaultAvr;
  Time = DefaultTime;
  Fast = DefaultFast;
  TimeMode = TimeModeDefault;
  AutoResolution = 1;
  ScaleAVR = ScaleAVRLimit;
  GroupIndex = GroupIndexDefault;
  BackscatterCoef = BackscatterDefault;
  BoundSelections();
}

double TArrayParameters::AveragingSeconds() const
{
  // In time mode the table value is the result as it stands; otherwise the time is calculated and
  // changes with range, mode and averaging.
  if (TimeMode != 0)
    return ValueAt(TimeValues, Time);
  return CurrentRange().Value * 1e-9 * CurrentMode().Serial * ScaleAVR * AvrInUse;
}

double TArrayParameters::SamplingInterval(int i) const
{
  const TModeRecord& m = ModeAt(i);
  // Both are divisors below. Takt 1 with NomTakt 30, Serial 2 and X 5 gives 3.
  if (m.Serial == 0 || m.X == 0)
    return 0.0;
  return m.Takt * NomTakt / m.Serial / m.X;
}

double TArrayParameters::RangeStep(int i, int range) const
{
  const TRangeRecord& r = RangeAt(range);
  // The cast avoids integer division: step 4000 of 16000 on a range labelled 80 lies at 20.
  return r.Diskret != 0 ? static_cast<double>(i) / r.Diskret * r.Label : 0.0;
}

void TArrayParameters::CopySelection(TArrayParameters& to) const
{
  to.Mode = Mode;
  to.Range = Range;
  to.L1 = L1;
  to.L2 = L2;
  to.Pulse = Pulse;
  to.TimeMode = TimeMode;
  to.flFast = flFast;
  to.Time = Time;
  to.Avr = Avr;
  to.ScaleAVR = ScaleAVR;
  to.AvrInUse = AvrInUse;
  to.AvrComputed = AvrComputed;
  to.Fast = Fast;
  // Indices are copied, not tables, so they have to be fitted to the target's own tables.
  to.BoundSelections();
  to.SetFlag("HW_Filter", GetFlag("HW_Filter", 1));
  to.SetFlag("HW_Filter2", GetFlag("HW_Filter2", 0));
  to.SetFlag("lowPower", GetFlag("lowPower", 0));
}

int TArrayParameters::HasFlag(const char* name) const
{
  return FlagSection != nullptr && FlagSection->FindKey(name) != nullptr ? 1 : 0;
}

int TArrayParameters::GetFlag(const char* name, int defaultValue) const
{
  const TIniKey* key = FlagSection != nullptr ? FlagSection->FindKey(name) : nullptr;
  // A missing key or section reads as 0; the caller's default applies only to a key that exists
  // without a value.
  if (key == nullptr)
    return 0;
  const char* text = key->GetValue();
  if (text == nullptr || *text == '\0')
    return defaultValue;
  return key->GetInt(defaultValue);
}

int TArrayParameters::SetFlag(const char* name, int value)
{
  TIniKey* key = FlagSection != nullptr ? FlagSection->FindKey(name) : nullptr;
  // Keys are not created here: an unknown flag gives -1 and stays unknown.
  if (key == nullptr)
    return -1;
  key->SetInt(value);
  return 1;
}

int TArrayParameters::SetDefaultSwitches()
{
  if (FlagSection == nullptr)
    return 0;
  FlagSection->SetInt("HW_Filter", 1);
  FlagSection->SetInt("HW_Filter2", 0);
  FlagSection->SetInt("lowPower", 0);
  FlagSection->SetInt("lowG", 1);
  return 1;
}

}  // namespace lumivex

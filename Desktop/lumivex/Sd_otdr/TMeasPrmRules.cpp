/*
 * Turns a laser's parameter set into list texts and selections, and typed lengths or chosen
 * positions back into the set. The functions reach the lists through TChoiceList and hold no
 * choices of their own; what they correct, such as crossed cursors or an index past the end, goes
 * into the set. After a range change the order matters: cursors first, then the resolutions, which
 * depend on L1 and L2, then the averaging, whose times depend on range and resolution.
 */
#include "TMeasPrmRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "TChoiceList.h"
#include "TParametersMF.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TOTDR.h"
#include "otdr_unit/TUnitOTDR.h"
#include "sor/SorDistance.h"
#include "sor/TLenUnit.h"

namespace MeasPrmRules {

namespace {

// Falls back to a default-constructed unit while the global one is not set, so the texts can be
// made before the program has chosen its length unit.
TLenUnit& Unit()
{
  static TLenUnit kilometres;
  return LenUnit != nullptr ? *LenUnit : kilometres;
}

std::string Printed(const char* format, double value)
{
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Printed as an unsigned 16-bit number: a negative n wraps, so -1 would read 65535.
std::string Count(int n)
{
  char text[32];
  std::snprintf(text, sizeof text, "%hu", static_cast<unsigned short>(n));
  return text;
}

void Refill(TChoiceList& list, const std::vector<std::string>& items)
{
  list.ClearItems();
  for (const std::string& item : items)
    list.AddItem(item);
}

// Brings a stored index into 0..count-1, so 7 among 5 entries becomes 4; an empty list gives 0,
// which callers must not use as an index without checking.
int16_t Clamped(int16_t selection, int count)
{
  if (count <= 0)
    return 0;
  return selection < 0 ? 0 : static_cast<int16_t>(std::min<int>(selection, count - 1));
}

}  // namespace

std::string LengthText(double km)
{
  char text[64];
  Unit().FormatLength(text, sizeof text, km, false);
  return text;
}

// Reads the leading number and ignores what follows it, such as a unit name. The number is taken
// in the displayed unit and converted to km; a text without a leading number counts as 0.
double LengthFromText(const std::string& text)
{
  double value = 0;
  if (std::sscanf(text.c_str(), "%lf", &value) != 1)
    value = 0;
  return Unit().ToKm(value);
}

// Minutes are not carried into hours: 3725 s reads 62:05.
std::string TimeText(long seconds)
{
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld", seconds / 60, seconds % 60);
  return text;
}

double SmallUnit(double km) { return Unit().ToSmallUnit(km); }

std::string SamplingText(const lumivex::TArrayParameters& set, int mode)
{
  // The interval is in ns and the light runs there and back, hence the half. With about 299792
  // km/s and an index of 1.5, 10 ns gives roughly 0.001 km.
  const double km =
      set.SamplingInterval(mode) * 1e-9 * SorDistance::LightKmPerS * 0.5 / SorDistance::GroupIndex(set.GroupIndex);
  char text[64];
  Unit().FormatNumber(text, sizeof text, Unit().ToSmallUnit(km));
  return text;
}

void FillRanges(TChoiceList& list, const lumivex::TArrayParameters& set, const TLaserRecord& laser)
{
  list.ClearItems();
  for (const TRangeRecord& range : set.Ranges)
    if (range.Label <= laser.Lmax)
      list.AddItem(LengthText(range.Label));
  // The range index is used here as a list position, and ChangeRange takes the position back as an
  // index. Both rely on the ranges too long for the laser standing behind those that fit.
  list.SelectIndex(set.Range);
}

void FillCursors(TChoiceList& l1, TChoiceList& l2, lumivex::TArrayParameters& set, TCursorChange change)
{
  const TRangeRecord& range = set.CurrentRange();
  const double label = range.Label;
  if (set.L1 < 0)
    set.L1 = 0;
  if (set.L2 > label)
    set.L2 = label;
  std::vector<double> steps;
  for (int i = 0; i <= range.Diskret; ++i)
    steps.push_back(set.RangeStep(i, set.Range));
  // The list the user changed keeps its items and the other one is rebuilt around the new value;
  // BothCursors runs both halves. If the cursors meet or cross, the one not just set gives way:
  // with L1 at 5, an L2 of 3 in a 10 km range becomes 10, while an L1 moved past L2 goes back to
  // 0.
  if (change != L1Changed) {
    if (set.L1 >= set.L2)
      set.L2 = label;
    l2.ShowText(LengthText(set.L2));
    l1.ClearItems();
    for (double x : steps)
      if (x < set.L2)
        l1.AddItem(LengthText(x));
    l1.ShowText(LengthText(set.L1));
  }
  if (change != L2Changed) {
    if (set.L1 >= set.L2)
      set.L1 = 0;
    l1.ShowText(LengthText(set.L1));
    l2.ClearItems();
    for (double x : steps)
      if (x > set.L1)
        l2.AddItem(LengthText(x));
    l2.ShowText(LengthText(set.L2));
  }
}

void FillResolutions(TChoiceList& list, const lumivex::TArrayParameters& set, std::vector<int>& map)
{
  const double v = set.CurrentRange().Value;
  list.ClearItems();
  map.clear();
  int selected = -1;
  for (size_t j = 0; j < set.Modes.size(); ++j) {
    const TModeRecord& m = set.Modes[j];
    if (m.Lmin > v)
      continue;
    // Cursors drawn in from the range's ends can admit a resolution whose Lmax is below the range;
    // 1 km counts as 10000 here. With v 100000, Lmax 95000, both offsets 20000, L1 1 and L2 9.5, a
    // is 10000 and g 5000, so the limit is 95000 - 7500 + 15000 = 102500 and the mode is listed.
    // With the cursors at 0 and 10 it is 87500 and the mode is left out.
    const double a = std::min(set.L1 * 10000, m.OffsBeg);
    const double g = std::min(v - set.L2 * 10000, m.OffsEnd);
    if (v <= m.Lmax || v <= m.Lmax - 0.075 * v + a + g) {
      if (static_cast<int>(j) == set.Mode)
        selected = static_cast<int>(map.size());
      map.push_back(static_cast<int>(j));
      list.AddItem(SamplingText(set, static_cast<int>(j)));
    }
  }
  // When the set's mode is not among those listed, nothing is selected here and set.Mode stays as
  // it was.
  if (selected >= 0)
    list.SelectIndex(selected);
}

void FillPulses(TChoiceList& list, lumivex::TArrayParameters& set, const TLaserRecord& laser)
{
  const int count = set.CountAllowedPulses(laser.Tmax, laser.Qmin, false);
  list.ClearItems();
  for (int i = 0; i < count; ++i)
    list.AddItem(Printed("%lg", set.PulseAt(i).Label));
  // Left before the correction below, which would otherwise store -1 as the pulse.
  if (count == 0)
    return;
  if (set.Pulse < 0 || set.Pulse >= count)
    set.Pulse = static_cast<int16_t>(count - 1);
  list.SelectIndex(set.Pulse);
}

void FillRefresh(TChoiceList& list, lumivex::TArrayParameters& set)
{
  list.ClearItems();
  for (int16_t ms : set.FastValues)
    list.AddItem(Printed("%3.1lf", ms / 1000.0));
  set.Fast = Clamped(set.Fast, static_cast<int>(set.FastValues.size()));
  list.SelectIndex(set.Fast);
}

double SweepSeconds(const lumivex::TArrayParameters& set)
{
  return set.CurrentRange().Value * 1e-9 * set.CurrentMode().Serial * set.ScaleAVR * 1.1;
}

void FillAveraging(const TAveragingLists& lists, lumivex::TArrayParameters& set, const TUnitOTDR& unit,
                   const TOTDR* instrument)
{
  TChoiceList& counts = *lists.Counts;
  TChoiceList& times = *lists.Times;
  // Must precede SweepSeconds and the record's Assign, as the sweep time is computed with this
  // scale.
  set.ScaleAVR = set.CalcDefaultSAVR();
  set.TimeMode = lists.TimeMode ? 1 : 0;
  const double b = SweepSeconds(set);
  int largest = 1;
  std::vector<std::string> countItems;
  for (int16_t n : set.AvrValues) {
    largest = std::max<int>(largest, n);
    countItems.push_back(Count(n));
  }
  Refill(counts, countItems);
  lumivex::TParametersMF record;
  record.Assign(set, unit);

  if (lists.TimeMode) {
    std::vector<std::string> timeItems;
    std::vector<int16_t> offered;
    // Times the largest count cannot fill are dropped, with 8 s of tolerance: 100 averages of 0.44
    // s allow up to 52 s, so 60 s is not offered. set.Time is then a position among the offered
    // times.
    for (int16_t t : set.TimeValues)
      if (t <= largest * b + 8) {
        timeItems.push_back(TimeText(t));
        offered.push_back(t);
      }
    Refill(times, timeItems);
    set.Time = Clamped(set.Time, static_cast<int>(offered.size()));
    // Live display selects the last time and overwrites the first count with the word; AvrInUse
    // and AvrComputed keep their values.
    if (lists.AllowLive && set.flFast != 0) {
      times.SelectIndex(times.ItemCount() - 1);
      counts.SelectIndex(0);
      counts.ReplaceItem(0, "LIVE");
      counts.ShowText("LIVE");
      set.SetTimeText("LIVE");
    } else {
      times.SelectIndex(set.Time);
      set.SetTimeText(times.ShownText().c_str());
      const int seconds = offered.empty() ? 0 : offered[static_cast<size_t>(set.Time)];
      int in = seconds;
      int n = 0;
      // The instrument module's answer comes first; without it the time is divided by the sweep
      // time and rounded, so 30 s at 0.44 s gives 68. A zero sweep time takes the largest count.
      if (instrument != nullptr && instrument->CallService(MeasService::AveragesInTime, &in, &record) != 0)
        n = record.AVR;
      else
        n = b > 0 ? static_cast<int>(std::trunc(seconds / b + 0.5)) : largest;
      // largest starts at 1, so the bounds stay in order even with an empty count table.
      n = std::clamp(n, 1, largest);
      set.AvrInUse = static_cast<int16_t>(n);
      set.AvrComputed = static_cast<int16_t>(n);
      counts.ShowText(Count(n));
    }
    counts.EnableList(false);
    times.EnableList(true);
    return;
  }

  set.Avr = Clamped(set.Avr, static_cast<int>(set.AvrValues.size()));
  counts.SelectIndex(set.Avr);
  const int count = lumivex::TArrayParameters::ValueAt(set.AvrValues, set.Avr);
  set.AvrInUse = static_cast<int16_t>(count);
  int in = count;
  double ms = 0;
  // The module answers with the record's time field, in seconds.
  if (instrument != nullptr && instrument->CallService(MeasService::TimeOfAverages, &in, &record) != 0)
    ms = record.TimeS * 1000.0;
  else
    ms = b * 1000 * count;
  // The computed time takes position 0 of the disabled list; set.Time is not touched, so the
  // chosen time survives a spell in count mode.
  const std::string text = TimeText(static_cast<long>(ms / 1000));
  if (times.ItemCount() == 0)
    times.AddItem(text);
  else
    times.ReplaceItem(0, text);
  times.SelectIndex(0);
  set.SetTimeText(text.c_str());
  times.EnableList(false);
  counts.EnableList(true);
}

void ChangeRange(lumivex::TArrayParameters& set, int index)
{
  if (index < 0 || index >= static_cast<int>(set.Ranges.size()))
    return;
  set.Range = static_cast<int16_t>(index);
  set.L1 = 0;
  set.L2 = set.CurrentRange().Label;
}

// The cast cuts off decimals, so the factor lies slightly above 1000 to keep a product from
// falling just short: -81.5 gives 81500.8 and is stored as 81500. Below a magnitude of 100 the
// excess stays under one unit.
int32_t BackscatterOfValue(double value) { return static_cast<int32_t>(value * -1000.0100001000009); }

// The small addend lifts a product that lands just below a whole number before the cast cuts it:
// 1.468 is stored as 146800.
int32_t GroupIndexOfEdit(double value) { return static_cast<int32_t>(value * 99999.99999999999 + 1e-8); }

// A flag the set lacks reads as 0, so a set with neither filter counts as high resolution;
// HasHighResolution tells whether there is a choice at all.
bool HighResolution(const lumivex::TArrayParameters& set)
{
  return set.GetFlag("HW_Filter", 0) == 0 && set.GetFlag("HW_Filter2", 0) == 0;
}

bool HasHighResolution(const lumivex::TArrayParameters& set)
{
  return set.HasFlag("HW_Filter") != 0 || set.HasFlag("HW_Filter2") != 0;
}

void WriteOptions(lumivex::TArrayParameters& set, bool highResolution, bool lowPower, bool lowPowerEnabled)
{
  set.SetFlag("HW_Filter", highResolution ? 0 : 1);
  set.SetFlag("HW_Filter2", highResolution ? 0 : 1);
  // With the option disabled the stored flag is left as it is, whatever the check mark shows.
  if (lowPowerEnabled)
    set.SetFlag("lowPower", lowPower ? 1 : 0);
}

int LargestRangeUpTo(const lumivex::TArrayParameters& set, double km)
{
  int best = -1;
  // The strict comparison keeps the first of equal labels, and the ranges need not be sorted:
  // labels 5, 20, 10 with km 12 give index 2.
  for (size_t i = 0; i < set.Ranges.size(); ++i)
    if (set.Ranges[i].Label <= km && (best < 0 || set.Ranges[i].Label > set.Ranges[static_cast<size_t>(best)].Label))
      best = static_cast<int>(i);
  return best < 0 ? 0 : best;
}

}  // namespace MeasPrmRules

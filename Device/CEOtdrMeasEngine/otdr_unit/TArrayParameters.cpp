/*
 * Keeps the tables of selectable measurement settings (ranges, pulses, modes, averages, times)
 * together with the index chosen in each. The constructor fills them from built-in tables by model
 * code; ReadSettingsFile replaces them from an ini file, and ReadLaserSection then lays one
 * laser's choices over them. That order matters, because the laser's indices are checked against
 * the table sizes and its switches are merged with those of the settings file. WriteLaserSection
 * stores the choices under the same keys and scales. The record lookups answer an index outside
 * the table with an empty record, so a stray index from a file does not read out of bounds.
 */
#include "otdr_unit/TArrayParameters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "otdr_unit/TruncToInt.h"
#include "sor/SorDistance.h"
#include "sor/TSorData.h"

namespace {

// Built-in tables by model code: the 500 series (500..598), model 600 and
// all others.
enum ModelFamily { Family500 = 0, Family600 = 1, FamilyOther = 2 };

// The upper bound is 598, so 599 belongs to the other models, as does 720.
ModelFamily FamilyOf(int32_t modelCode)
{
  if (modelCode >= 500 && modelCode <= 598)
    return Family500;
  if (modelCode == 600)
    return Family600;
  return FamilyOther;
}

constexpr double kRanges500[] = {2, 5, 10, 20, 40, 90, 180};
// This table and kRangesOther must stay equally long, nine entries each, because the constructor
// takes the count for both families from kRangesOther. The pulse tables of these two families are
// tied in the same way, at seven entries.
constexpr double kRanges600[] = {2, 5, 10, 30, 60, 90, 120, 180, 240};
constexpr double kRangesOther[] = {2, 5, 10, 20, 40, 90, 120, 180, 240};

// The label names the pulse in the table, while the value is what CountPulses compares; the two
// may differ, as with label 10 and value 20 for model 600.
struct PulseRow {
  double label;
  double value;
};
constexpr PulseRow kPulses500[] = {{30, 30}, {90, 90}, {330, 330}, {1000, 990}, {3000, 3020}, {10000, 9990}};
constexpr PulseRow kPulses600[] = {{10, 20},     {30, 40},     {100, 100},    {300, 300},
                                   {1000, 1000}, {3000, 3000}, {10000, 10000}};
constexpr PulseRow kPulsesOther[] = {{10, 15},     {30, 30},     {100, 105},    {300, 300},
                                     {1000, 1005}, {3000, 3000}, {10000, 10000}};

// Label, Serial, Takt, X, Sum, Lmin, Lmax, OffsBeg, OffsEnd.
constexpr TModeRecord kModes500[] = {
    {2, 2, 1, 0, 0, 0, 410000, 0, 0},
    {1, 2, 1, 0, 0, 0, 910000, 0, 0},
    {1, 4, 2, 0, 0, 100000, 1810000, 0, 0},
};
constexpr TModeRecord kModes600[] = {
    {4, 2, 1, 0, 0, 0, 150000, 1200000, 0},       {2, 2, 1, 0, 0, 0, 310000, 1200000, 0},
    {1, 2, 1, 0, 0, 0, 610000, 1200000, 0},       {1, 4, 2, 0, 0, 100000, 1210000, 1200000, 0},
    {1, 8, 2, 0, 0, 100000, 2410000, 1200000, 0},
};
constexpr TModeRecord kModesOther[] = {
    {4, 2, 1, 1, 1, 0, 150000, 1200000, 0},       {2, 2, 1, 1, 1, 0, 310000, 1200000, 0},
    {1, 2, 1, 1, 1, 0, 450000, 1200000, 0},       {1, 4, 2, 1, 1, 100000, 910000, 1200000, 0},
    {1, 8, 2, 1, 1, 100000, 1810000, 1200000, 0}, {1, 8, 2, 1, 1, 1200000, 2410000, 1200000, 0},
};

constexpr int16_t kAverages[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};
constexpr int16_t kTimes[] = {5, 15, 30, 60, 180, 600, 1800};
constexpr int16_t kFastTimes[] = {200, 500, 1000, 2000};

// Taking the array by reference keeps its length in the type; a plain pointer does not compile
// here, so the count cannot silently be wrong.
template <class T, size_t N>
constexpr int32_t CountOf(const T (&)[N])
{
  return static_cast<int32_t>(N);
}

// A table count a file announces, kept within what can be allocated.
int16_t BoundedCount(int32_t n)
{
  if (n < 0)
    return 0;
  // The limit is applied while the number still has 32 bits; narrowed first, 70000 would pass as
  // 4464.
  return static_cast<int16_t>(n > TArrayParameters::MaxTableEntries ? TArrayParameters::MaxTableEntries : n);
}

// stem and i in decimal, cut to size - 1 bytes as snprintf cuts them; a
// table of a thousand entries asks for thousands of these.
void IndexedKey(char* key, size_t size, const char* stem, int32_t i)
{
  // With a size of 0 there is no room even for the terminator, and size - 1 below would wrap to a
  // huge number.
  if (size == 0)
    return;
  const size_t used = std::min(std::strlen(stem), size - 1);
  std::memcpy(key, stem, used);
  // Twelve bytes hold the longest 32-bit number, the 11 characters of -2147483648, so the
  // conversion cannot fail for lack of room. to_chars writes no terminator; the last line of the
  // function adds it. Stem "Label" and index 12 give "Label12".
  char digits[12];
  const char* end = std::to_chars(digits, digits + sizeof digits, i).ptr;
  const size_t count = std::min(static_cast<size_t>(end - digits), size - 1 - used);
  std::memcpy(key + used, digits, count);
  key[used + count] = '\0';
}

// The fast times come from no file: the constructor and ReadSettingsFile both install this same
// table. Only the default index is set here, so the current choice in Fast survives a reload of
// the settings.
void ReadFixedFastTable(TArrayParameters& t)
{
  t.DefaultFast = 2;
  t.FastCount = CountOf(kFastTimes);
  t.FastValues.assign(std::begin(kFastTimes), std::end(kFastTimes));
}

// The lookups return references, so the empty records must outlive every call; as constants of the
// file they do.
const TRangeRecord kNoRange{};
const TPulseRecord kNoPulse{};
const TModeRecord kNoMode{};

}  // namespace

// Hundred-thousandths as an integer: 1.468 becomes 146800. The product can land a hair below the
// whole number, and truncation would then lose 1; the small addend lifts it over. It is far too
// small to raise a value that is really lower by a step.
int32_t GroupIndexOfValue(double value) { return TruncToInt(value * 99999.99999999999 + 0.00000001); }

// Rounded to the nearest step: the written form ("%lg" of x -0.001) then
// reads back as the same number, where a factor slightly above 1000 with
// truncation made every coefficient from 100000 on grow by 1 per round trip.
int32_t BackscatterCoefOfDb(double db)
{
  const double v = std::round(db * -1000.0);
  // Written as a negated range test so that NaN, which fails both comparisons, also ends in 0.
  // Converting NaN or a number beyond 32 bits to an integer is undefined.
  if (!(v > -2147483648.0 && v < 2147483648.0))
    return 0;
  return static_cast<int32_t>(v);
}

// A missing parameter block counts as zeros: without general parameters no offset is taken off,
// and without fixed parameters the index is 0 and the result is 0 km instead of a division by
// zero.
double TraceTimeToKm(const TSorData& trace, double t)
{
  const double uo = trace.GeneralParameters ? trace.GeneralParameters->UO : 0;
  const double gi = trace.FixedParameters ? trace.FixedParameters->GI : 0;
  if (gi == 0)
    return 0.0;
  // One-way time in 100 ps over the group velocity, in km.
  return SorDistance::KmOfTimeFoldedProduct(t - uo, SorDistance::GroupIndex(gi));
}

// Fills the tables first and copies the default indices into the current choices last, because the
// mode default changes on the way. No file is read, and FlagSection is left unset, so no switches
// exist until ReadSettingsFile succeeds.
TArrayParameters::TArrayParameters(int32_t modelCode) : ModelCode(static_cast<int16_t>(modelCode))
{
  const ModelFamily family = FamilyOf(modelCode);
  const double* ranges = family == Family500 ? kRanges500 : family == Family600 ? kRanges600 : kRangesOther;
  const int32_t rangeCount = family == Family500 ? CountOf(kRanges500) : CountOf(kRangesOther);
  // One label unit is 10000 in the value, so label 20 becomes 200000. PassTime multiplies the
  // value by 1e-9 to get seconds, which makes it nanoseconds.
  for (int32_t i = 0; i < rangeCount; ++i)
    Ranges.push_back({ranges[i], ranges[i] * 10000, 10, 0});
  RangeCount = static_cast<int16_t>(rangeCount);

  const PulseRow* pulses = family == Family500 ? kPulses500 : family == Family600 ? kPulses600 : kPulsesOther;
  const int32_t pulseCount = family == Family500 ? CountOf(kPulses500) : CountOf(kPulsesOther);
  for (int32_t i = 0; i < pulseCount; ++i)
    Pulses.push_back({pulses[i].label, pulses[i].value, 0});
  PulseCount = static_cast<int16_t>(pulseCount);

  if (family == Family500) {
    SetModes(kModes500, CountOf(kModes500));
  } else if (family == Family600) {
    SetModes(kModes600, CountOf(kModes600));
  } else {
    SetModes(kModesOther, CountOf(kModesOther));
  }
  // This must follow SetModes, which puts the default back to 1. The 500 series keeps 1; the
  // others start on index 2, their third mode record.
  if (family != Family500)
    DefaultMode = 2;
  Mode = DefaultMode;

  // The 500 series gets all eleven averages up to 1024, the other models the first nine, up to
  // 256.
  const int32_t avrCount = family == Family500 ? CountOf(kAverages) : 9;
  AvrValues.assign(kAverages, kAverages + avrCount);
  AvrCount = static_cast<int16_t>(avrCount);
  TimeValues.assign(std::begin(kTimes), std::end(kTimes));
  TimeCount = CountOf(kTimes);
  ReadFixedFastTable(*this);

  Range = DefaultRange;
  Pulse = DefaultPulse;
  Avr = DefaultAvr;
  Time = DefaultTime;
  Fast = DefaultFast;
}

// Replaces the mode table and resets the default index to 1. The current choice in Mode is not
// touched, so the caller has to set it afterwards.
void TArrayParameters::SetModes(const TModeRecord* records, int32_t count)
{
  Modes.assign(records, records + count);
  ModeCount = static_cast<int16_t>(count);
  DefaultMode = 1;
}

// Empties the tables and drops the switches, but leaves the counts and chosen indices as they
// were. ReadSettingsFile sets new counts right after; until then the lookups stay within bounds
// because they test the real table size and not the counts.
void TArrayParameters::Clear()
{
  Modes.clear();
  Ranges.clear();
  Pulses.clear();
  AvrValues.clear();
  TimeValues.clear();
  FastValues.clear();
  FlagSection.reset();
}

// The reference points into the table and is good only until the table is changed or cleared.
const TRangeRecord& TArrayParameters::RangeAt(int32_t i) const
{
  return i >= 0 && i < static_cast<int32_t>(Ranges.size()) ? Ranges[static_cast<size_t>(i)] : kNoRange;
}
const TPulseRecord& TArrayParameters::PulseAt(int32_t i) const
{
  return i >= 0 && i < static_cast<int32_t>(Pulses.size()) ? Pulses[static_cast<size_t>(i)] : kNoPulse;
}
const TModeRecord& TArrayParameters::ModeAt(int32_t i) const
{
  return i >= 0 && i < static_cast<int32_t>(Modes.size()) ? Modes[static_cast<size_t>(i)] : kNoMode;
}
// An index outside the table gives 0, which a caller cannot tell from a stored 0.
int16_t TArrayParameters::ValueAt(const std::vector<int16_t>& values, int32_t i)
{
  return i >= 0 && i < static_cast<int32_t>(values.size()) ? values[static_cast<size_t>(i)] : 0;
}

void TArrayParameters::SetTimeText(const char* text)
{
  // Bounded by the field: a longer text is cut.
  std::memset(TimeText, 0, sizeof TimeText);
  // strncpy adds no terminator when it cuts a text; the last byte, cleared above and never copied
  // over, provides it. A null text leaves the field empty.
  if (text != nullptr)
    std::strncpy(TimeText, text, sizeof TimeText - 1);
}

double TArrayParameters::PassTime() const
{
  // Seconds of one accumulation pass.
  return CurrentMode().Serial * CurrentRange().Value * ScaleAVR * 1e-9;
}

// Counts the pulses from the start of the table that respect both the pulse limit and the share of
// the range given by the divisor. Both loops stop at the first pulse that is too long, so the
// table must ascend. With the values 15, 30, 105, 300, 1005, 3000, 10000, a limit of 1000 leaves
// five; range 200000 and divisor 1000 allow up to 200, which cuts the result to three.
int16_t TArrayParameters::CountPulses(double pulseLimit, double divisor, bool useLastRange) const
{
  const int32_t count = static_cast<int32_t>(Pulses.size());
  int32_t first = count;
  for (int32_t i = 0; i < count; ++i) {
    // The 5 percent of tolerance lets a pulse pass whose value lies slightly above its label, such
    // as 1005 for a limit of 1000.
    if (Pulses[static_cast<size_t>(i)].Value > pulseLimit * 1.05) {
      first = i;
      break;
    }
  }
  const TRangeRecord& range = useLastRange ? RangeAt(static_cast<int32_t>(Ranges.size()) - 1) : CurrentRange();
  const double ratio = range.Value / divisor;
  for (int32_t i = 0; i < first; ++i) {
    if (Pulses[static_cast<size_t>(i)].Value > ratio)
      return static_cast<int16_t>(i);
  }
  return static_cast<int16_t>(first);
}

// Picks an averaging count that shrinks as one pass gets longer. With ScaleAVR and its limit at
// 4096, serial 2 on range 600000 gives x = 4.9 and the full 4096. Serial 4 gives x = 9.8, so steps
// = 2 and the result is 4096 / 2 - 1 = 2047. From range 900000 on the time is ignored: serial 4
// gives 2048 / 4 - 1 = 511.
int16_t TArrayParameters::CalcDefaultSAVR() const
{
  // A mode without sub-acquisitions counts as one.
  const int32_t serial = CurrentMode().Serial > 0 ? CurrentMode().Serial : 1;
  const double value = CurrentRange().Value;
  // The same product as in PassTime, but with the serial raised to at least 1, which also protects
  // the division in the long-range branch.
  const double x = ScaleAVR * serial * value * 1e-9;
  int32_t result;
  if (value >= 900000) {
    result = (ScaleAVRLimit / 2) / serial - 1;
  } else if (x < 9.0) {
    result = ScaleAVRLimit;
  } else {
    // x is at least 9 here, so steps cannot come out as 0 and the division below is defined.
    const int32_t steps = TruncToInt(x * (2.0 / 9.0));
    result = ScaleAVRLimit / steps - 1;
  }
  return static_cast<int16_t>(result);
}

// Replaces the tables with those of the file and returns 1. If the file cannot be loaded it
// returns 0 with LoadStatus 1, and the old tables stay, since Clear runs only after a successful
// load. Each key has a default, so a sparse file still gives usable entries.
int TArrayParameters::ReadSettingsFile(const char* path)
{
  TIni ini(path);
  if (ini.Load() != 0) {
    LoadStatus = 1;
    return 0;
  }
  Clear();
  char key[32];
  NomTakt = ini.GetDouble("Model", "NomTakt", 30.0);

  TIniSection& lm = *ini.AddSection("Lmax");
  Range = static_cast<int16_t>(lm.GetInt("IniLm", 0));
  RangeCount = BoundedCount(lm.GetInt("NLm", 1));
  Ranges.resize(static_cast<size_t>(RangeCount));
  for (int32_t i = 0; i < RangeCount; ++i) {
    TRangeRecord& r = Ranges[static_cast<size_t>(i)];
    IndexedKey(key, sizeof key, "Label", i);
    r.Label = lm.GetDouble(key, 10.0);
    IndexedKey(key, sizeof key, "Value", i);
    r.Value = lm.GetDouble(key, 100000.0);
    IndexedKey(key, sizeof key, "Diskret", i);
    r.Diskret = static_cast<int16_t>(lm.GetInt(key, 10));
    r.ExtraLM = 0;
  }
  L1 = lm.GetDouble("Lbeg", 0.0);
  // The end of the view defaults to the label of the chosen range, so the range table and its
  // index must already be in place.
  L2 = lm.GetDouble("Lend", CurrentRange().Label);

  TIniSection& cm = *ini.AddSection("Cikl");
  Mode = static_cast<int16_t>(cm.GetInt("IniCM", 0));
  ModeCount = BoundedCount(cm.GetInt("NCM", 1));
  Modes.resize(static_cast<size_t>(ModeCount));
  for (int32_t i = 0; i < ModeCount; ++i) {
    TModeRecord& m = Modes[static_cast<size_t>(i)];
    IndexedKey(key, sizeof key, "Takt", i);
    m.Takt = static_cast<int16_t>(cm.GetInt(key, 2));
    IndexedKey(key, sizeof key, "Serial", i);
    m.Serial = static_cast<int16_t>(cm.GetInt(key, 1));
    IndexedKey(key, sizeof key, "Sum", i);
    m.Sum = cm.GetDouble(key, 1.0);
    IndexedKey(key, sizeof key, "X", i);
    m.X = static_cast<int16_t>(cm.GetInt(key, 1));
    IndexedKey(key, sizeof key, "Label", i);
    m.Label = cm.GetDouble(key, 1.0);
    IndexedKey(key, sizeof key, "Lmin", i);
    m.Lmin = cm.GetDouble(key, 0.0);
    IndexedKey(key, sizeof key, "Lmax", i);
    m.Lmax = cm.GetDouble(key, 300000.0);
    IndexedKey(key, sizeof key, "OffsBeg", i);
    m.OffsBeg = cm.GetDouble(key, 0.0);
    IndexedKey(key, sizeof key, "OffsEnd", i);
    m.OffsEnd = cm.GetDouble(key, 0.0);
  }

  TIniSection& tp = *ini.AddSection("Pulse");
  Pulse = static_cast<int16_t>(tp.GetInt("IniTP", 0));
  PulseCount = BoundedCount(tp.GetInt("NTP", 1));
  Pulses.resize(static_cast<size_t>(PulseCount));
  for (int32_t i = 0; i < PulseCount; ++i) {
    TPulseRecord& p = Pulses[static_cast<size_t>(i)];
    IndexedKey(key, sizeof key, "Label", i);
    p.Label = tp.GetDouble(key, 100.0);
    IndexedKey(key, sizeof key, "Value", i);
    p.Value = tp.GetDouble(key, 100.0);
    p.ExtraTP = 0;
  }

  TIniSection& av = *ini.AddSection("Average");
  TimeMode = static_cast<int16_t>(av.GetInt("IniFlag", 0));
  Avr = static_cast<int16_t>(av.GetInt("IniAVR", 0));
  ScaleAVRLimit = static_cast<int16_t>(av.GetInt("ScaleAVR", 4096));
  AvrCount = BoundedCount(static_cast<int16_t>(av.GetInt("NAVR", 7)));
  AvrValues.resize(static_cast<size_t>(AvrCount));
  for (int32_t i = 0; i < AvrCount; ++i) {
    const int32_t exponent = i % 256;
    // Without a key, entry i falls back to 2 to the power i, so AVR3 is 8. Exponents from 32 on
    // give 0, because shifting a 32-bit number that far is undefined.
    const int32_t fallback = exponent < 32 ? static_cast<int32_t>(1u << exponent) : 0;
    IndexedKey(key, sizeof key, "AVR", i);
    AvrValues[static_cast<size_t>(i)] = static_cast<int16_t>(av.GetInt(key, fallback));
  }
  Time = static_cast<int16_t>(av.GetInt("IniTime", 0));
  TimeCount = BoundedCount(static_cast<int16_t>(av.GetInt("NTime", 1)));
  TimeValues.resize(static_cast<size_t>(TimeCount));
  for (int32_t i = 0; i < TimeCount; ++i) {
    IndexedKey(key, sizeof key, "Time", i);
    TimeValues[static_cast<size_t>(i)] = static_cast<int16_t>(av.GetInt(key, 30));
  }

  ReadFixedFastTable(*this);
  // The current value is the fallback, turned into the unit of the file and back: 146800 goes in
  // as 1.468 and returns as 146800. A file without the key thus leaves the index alone; the next
  // line does the same for the backscatter coefficient.
  GroupIndex = GroupIndexOfValue(ini.GetDouble("Index", "Index", GroupIndex * 0.00001));
  BackscatterCoef = BackscatterCoefOfDb(ini.GetDouble("Index", "BC", BackscatterCoef * -0.001));
  // The section is copied because the ini object that owns it ends with this function, while the
  // switches are needed for later laser sections.
  FlagSection = std::make_unique<TIniSection>(*ini.AddSection("Flags"));
  LoadStatus = 0;
  return 1;
}

// Lays the choices of one laser over the current ones. Most missing keys keep the present value,
// but the time text, WLFlag, flAuto, flFast, NAVRifTime and IsAutoCM fall back to fixed defaults,
// so nothing of these carries over from the laser read before.
void TArrayParameters::ReadLaserSection(TIni& ini, const char* sectionName)
{
  TIniSection& s = *ini.AddSection(sectionName);
  Range = static_cast<int16_t>(s.GetInt("IniLm", Range));
  // An index past the table moves to the last range. With an empty table this yields -1, which
  // RangeAt answers with the empty record. It has to happen before the end of the view takes its
  // default from the range label.
  if (Range >= RangeCount)
    Range = static_cast<int16_t>(RangeCount - 1);
  L1 = s.GetDouble("Lbeg", L1);
  L2 = s.GetDouble("Lend", CurrentRange().Label);
  Mode = static_cast<int16_t>(s.GetInt("IniCM", Mode));
  const int16_t pulse = static_cast<int16_t>(s.GetInt("IniTP", Pulse));
  // Unlike the range, a pulse index past the table is ignored and the earlier choice stays.
  if (pulse < PulseCount)
    Pulse = pulse;
  TimeMode = static_cast<int16_t>(s.GetInt("IniFlag", TimeMode));
  Avr = static_cast<int16_t>(s.GetInt("IniAVR", Avr));
  ScaleAVR = static_cast<int16_t>(s.GetInt("ScaleAVR", ScaleAVR));
  Time = static_cast<int16_t>(s.GetInt("IniTime", Time));
  Fast = static_cast<int16_t>(s.GetInt("FTime", Fast));
  GroupIndex = GroupIndexOfValue(s.GetDouble("Index", GroupIndex * 0.00001));
  BackscatterCoef = BackscatterCoefOfDb(s.GetDouble("BC", BackscatterCoef * -0.001));
  SetTimeText(s.GetString("TimeA", "00:00"));
  WLFlag = static_cast<int16_t>(s.GetInt("WLFlag", 0));
  flAuto = static_cast<int16_t>(s.GetInt("flAuto", 0));
  flFast = static_cast<int16_t>(s.GetInt("flFast", 0));
  AvrComputed = static_cast<int16_t>(s.GetInt("NAVRifTime", 0));
  AutoResolution = static_cast<int16_t>(s.GetInt("IsAutoCM", 1));

  // Built-in tables bring no switches, so there is nothing to merge before a settings file has
  // been read.
  if (!FlagSection)
    return;
  // A laser's switch replaces the table's, but never lowers a nonzero
  // switch below a nonzero value of the settings table file.
  for (const auto& flag : FlagSection->GetKeys()) {
    TIniKey* laserKey = s.FindKey(flag->GetName());
    if (laserKey == nullptr)
      continue;
    const int32_t f = flag->GetInt(0);
    const int32_t l = laserKey->GetInt(f);
    // Table 2 and laser 1 give 2; table 2 and laser 3 give 3. A 0 on either side lets the laser's
    // value stand, so a laser can still turn a switch off.
    if (f != 0 && l != 0 && f > l)
      laserKey->SetInt(f);
    // The result overwrites the stored switch, so the next laser section is compared with this
    // merged value and not with the one from the settings file.
    flag->SetString(laserKey->GetValue());
  }
}

// Writes the keys that ReadLaserSection reads, with the same scales, so a saved section restores
// the same choices. The object itself is not changed.
void TArrayParameters::WriteLaserSection(TIni& ini, const char* sectionName) const
{
  TIniSection& s = *ini.AddSection(sectionName);
  s.SetInt("IniLm", Range);
  s.SetDouble("Lbeg", L1);
  s.SetDouble("Lend", L2);
  s.SetInt("IniCM", Mode);
  s.SetInt("IniTP", Pulse);
  s.SetInt("IniFlag", TimeMode);
  s.SetInt("IniAVR", Avr);
  s.SetInt("ScaleAVR", ScaleAVR);
  s.SetInt("IniTime", Time);
  s.SetInt("FTime", Fast);
  s.SetDouble("Index", GroupIndex * 0.00001);
  s.SetDouble("BC", BackscatterCoef * -0.001);
  s.SetString("TimeA", TimeText);
  s.SetInt("WLFlag", WLFlag);
  s.SetInt("flAuto", flAuto);
  // The fast flag is stored only when TimeMode is set; otherwise the file gets 0 while the member
  // keeps its value.
  s.SetInt("flFast", TimeMode != 0 ? flFast : 0);
  s.SetInt("NAVRifTime", AvrComputed);
  s.SetInt("IsAutoCM", AutoResolution);
  if (FlagSection) {
    for (const auto& flag : FlagSection->GetKeys())
      s.SetKey(flag->GetName(), flag->GetValue());
  }
}

// laserName goes in and out: if the file's OMID text contains the unit id, the laser name stored
// in the file replaces the caller's, otherwise the caller's own name selects the section. A failed
// load sets LoadStatus to 1 and changes nothing else; a good one leaves LoadStatus as it was.
int TArrayParameters::ReadLaser(const char* path, const char* unitId, TString& laserName)
{
  TIni ini(path);
  if (ini.Load() != 0) {
    LoadStatus = 1;
    return 0;
  }
  const TString omid(ini.GetString("MAIN", "OMID", ""));
  const char* id = unitId == nullptr ? "" : unitId;
  if (std::strstr(omid.c_str(), id) != nullptr)
    laserName = TString(ini.GetString("MAIN", "LaserName", ""));
  ReadLaserSection(ini, laserName.c_str());
  return 1;
}

// Reads the named section without looking at the unit id, and a failure here does not touch
// LoadStatus.
int TArrayParameters::LoadLaserSection(const char* path, const char* sectionName)
{
  TIni ini(path);
  if (ini.Load() != 0)
    return 0;
  ReadLaserSection(ini, sectionName);
  return 1;
}

// Loads the present file first so that the sections of other lasers survive the save. The id and
// laser name in MAIN are replaced, which makes ReadLaser pick this section for the same unit next
// time. The result is the status from Save, also kept in LoadStatus, and not the 1 for success
// that the readers return.
int TArrayParameters::SaveLaserFile(const char* path, const char* unitId, const char* sectionName)
{
  TIni ini(path);
  ini.Load();  // an unreadable file starts empty
  ini.SetString("MAIN", "OMID", unitId == nullptr ? "" : unitId);
  ini.SetString("MAIN", "LaserName", sectionName == nullptr ? "" : sectionName);
  WriteLaserSection(ini, sectionName == nullptr ? "" : sectionName);
  LoadStatus = ini.Save();
  return LoadStatus;
}

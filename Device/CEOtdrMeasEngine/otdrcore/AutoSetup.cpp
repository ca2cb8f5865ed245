#include "otdrcore/AutoSetup.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "otdr_unit/TUnitOTDR.h"
#include "otdr_unit/TruncToInt.h"
#include "otdrcore/EngineLog.h"
#include "otdrcore/MeasControl.h"
#include "otdrcore/OtdrEngine.h"
#include "otdrcore/TInstrument.h"
#include "otdrcore/TMeasParamLists.h"
#include "sor/SorDistance.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "utility/TIni.h"

namespace {

// Parameter numbers of the lists, as SetParam takes them (number - 1).
constexpr int32_t kLaser = 1 - 1;
constexpr int32_t kResolution = 5 - 1;
constexpr int32_t kTimeMode = 9 - 1;
constexpr int32_t kRangeNearest = 72 - 1;
constexpr int32_t kPulseNearest = 73 - 1;
constexpr int32_t kAveragesNearest = 74 - 1;
constexpr int32_t kTimeNearest = 77 - 1;
// Parameters read as text.
constexpr int32_t kRangeList = 2;
constexpr int32_t kCurrentRange = 21;
constexpr int32_t kLaserChosen = 15;
constexpr int32_t kAveragingTime = 27;

constexpr int32_t kDefaultSteps = 3;
constexpr double kDefaultMaxRange = 500.0;  // km

// Range and averages by fibre length (km); 0 averages: unchanged.
struct RangeRow {
  double below;
  int32_t range;
  int32_t averages;
  int32_t averagesLowGain;
};
constexpr RangeRow kRangeRows[] = {
    {2, 2, 0, 0},   {5, 5, 0, 0},      {10, 10, 0, 0},     {20, 20, 0, 0},     {40, 40, 0, 0},
    {80, 80, 8, 8}, {120, 120, 8, 16}, {160, 160, 16, 32}, {240, 240, 16, 32},
};
constexpr RangeRow kRangeBeyond{0, 240, 32, 32};

// Pulse width (ns) by fibre length: single-mode with normal gain, and
// multimode or low gain.
struct PulseRow {
  double below;
  int32_t pulse;
  int32_t pulseWeak;
};
constexpr PulseRow kPulseRows[] = {
    {5, 30, 100}, {20, 100, 300}, {40, 300, 1000}, {80, 1000, 3000}, {120, 3000, 3000}, {160, 10000, 10000},
};
constexpr PulseRow kPulseBeyond{0, 20000, 20000};

constexpr int32_t kMultimodePulseLimit = 1000;
constexpr int32_t kMultimodeRangeLimit = 80;

// A reflective fibre end needs more room behind it.
constexpr float kRangeFactor = 1.6f;
constexpr float kRangeFactorReflective = 2.1f;
constexpr double kReflectiveEndDb = -40.0;
// An end within nine tenths of a range is seen with fibre noise behind it,
// as the step file's reach counts.
constexpr double kEndRoom = 0.9;

bool ChosenLaser(TMeasParamLists& services, int32_t laser)
{
  services.SetParam(kLaser, laser);
  int32_t value = 0;
  return std::sscanf(services.GetParamText(kLaserChosen).Text.c_str(), "%d", &value) == 1 && value == 1;
}

TString Decimal(int32_t value)
{
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return TString(text);
}

// The offered range list ("/2/5/10") read as numbers.
std::vector<double> OfferedRanges(const std::string& list)
{
  std::vector<double> ranges;
  for (const char* c = list.c_str(); *c != '\0'; ++c) {
    double value = 0;
    if (*c == '/' && std::sscanf(c + 1, "%lf", &value) == 1)
      ranges.push_back(value);
  }
  return ranges;
}

// The offered range nearest to V can be too short for the fibre (1.9 km:
// V 3 km, the nearest 2 km, and the end lost at the trace's edge); the
// shortest offered range that holds the end then takes its place.
void HoldTheFibreEnd(TMeasParamLists& services, double fibre)
{
  double chosen = 0;
  if (std::sscanf(services.GetParamText(kCurrentRange).Text.c_str(), "%lf", &chosen) != 1 || chosen * kEndRoom > fibre)
    return;
  const double holding = ShortestRangeHolding(OfferedRanges(services.GetParamText(kRangeList).Text), fibre / kEndRoom);
  if (holding > 0)
    services.SetParam(kRangeNearest, TruncToInt(holding));
}

// The step measured last, kept as a trace file; a file that cannot be
// written does not stop the set-up.
void WriteStepTrace(TSorData& trace, int32_t n)
{
  const std::u16string path = StepTracePath(n);
  TSorFile file("wb", path.c_str());
  if (file.GetStatus() == SorStatusOk)
    trace.Write(file);
  if (file.Close() != SorStatusOk)
    LogError('T', "Write step file error ", Decimal(n).c_str());
}

void WriteSettingsForEveryLaser(TMeasParamLists& services, const TUnitOTDR& unit, int32_t range, double fibre,
                                const AutoSettings& a, bool byCount)
{
  for (int32_t i = 0; i < unit.LaserTableSize(); ++i) {
    services.SetParam(kLaser, i);
    services.SetParam(kRangeNearest, range);
    HoldTheFibreEnd(services, fibre);
    services.SetParam(kPulseNearest, a.PulseNs);
    services.SetParam(kTimeMode, 0);
    services.SetParam(kAveragesNearest, a.Averages);
    services.SetParam(kResolution, 0);
    if (!byCount) {
      // The time those averages take, now as the averaging time.
      long minutes = 0;
      long seconds = 0;
      if (std::sscanf(services.GetParamText(kAveragingTime).Text.c_str(), "%02ld:%02ld", &minutes, &seconds) != 2)
        minutes = seconds = 0;
      services.SetParam(kTimeMode, 1);
      services.SetParam(kTimeNearest, static_cast<int32_t>(minutes * 60 + seconds));
    }
    services.WriteModuleFile(0);
  }
}

}  // namespace

double ShortestRangeHolding(const std::vector<double>& offered, double longerThan)
{
  double chosen = 0;
  for (double r : offered)
    if (r > longerThan && (chosen == 0 || r < chosen))
      chosen = r;
  return chosen;
}

AutoSettings DeriveAutoSettings(double d, double endReflectanceDb, bool multimode, bool lowGain)
{
  AutoSettings a;
  const RangeRow* range = &kRangeBeyond;
  for (const RangeRow& row : kRangeRows) {
    if (d < row.below) {
      range = &row;
      break;
    }
  }
  a.RangeKm = range->range;
  a.Averages = lowGain ? 8 : 4;
  const int32_t averages = lowGain ? range->averagesLowGain : range->averages;
  if (averages != 0)
    a.Averages = averages;

  const PulseRow* pulse = &kPulseBeyond;
  for (const PulseRow& row : kPulseRows) {
    if (d < row.below) {
      pulse = &row;
      break;
    }
  }
  a.PulseNs = multimode || lowGain ? pulse->pulseWeak : pulse->pulse;
  if (multimode) {
    if (a.PulseNs > kMultimodePulseLimit)
      a.PulseNs = kMultimodePulseLimit;
    if (a.RangeKm > kMultimodeRangeLimit)
      a.RangeKm = kMultimodeRangeLimit;
  }
  // In single precision, as the range is offered.
  const float f = endReflectanceDb > kReflectiveEndDb ? kRangeFactorReflective : kRangeFactor;
  const float v = static_cast<float>(a.RangeKm) * f;
  a.RangeValue = TruncToInt(v);
  return a;
}

std::u16string StepTracePath(int32_t n)
{
  // The instrument's software folder on the machine's own disk.
  std::u16string path = u"\\Hard Disk\\Software\\step";
  const TString number = Decimal(n);
  for (const char* c = number.c_str(); *c != '\0'; ++c)
    path += static_cast<char16_t>(*c);
  return path + u".sor";
}

double FibreLengthAtLastEvent(const TSorData& trace)
{
  if (!trace.KeyEvents || trace.KeyEvents->Events.Count() == 0 || !trace.FixedParameters)
    return 0.0;
  const TSorBlockKeyEvents1E& last = *trace.KeyEvents->Events.At(trace.KeyEvents->Events.Count() - 1);
  const double uo = trace.GeneralParameters ? trace.GeneralParameters->UO : 0;
  // EPT and UO in 100 ps of one-way time; GI x 100000.
  return SorDistance::KmOfTimeFolded(last.EPT - uo, SorDistance::GroupIndex(trace.FixedParameters->GI));
}

bool AnyMultimodeLaserInUse()
{
  OtdrEngine& e = Engine();
  if (!e.Instrument || !e.Instrument->Unit || !e.Services)
    return false;
  const TUnitOTDR& unit = *e.Instrument->Unit;
  for (int32_t i = 0; i < unit.LaserTableSize(); ++i) {
    if (ChosenLaser(*e.Services, i) && unit.Laser(i)->FB[0] != 'S')
      return true;
  }
  return false;
}

int32_t StepWavelength()
{
  OtdrEngine& e = Engine();
  int32_t w = 1550;
  TString name;
  if (!e.Instrument || !e.Instrument->Unit || !e.Services)
    return w;
  const TUnitOTDR& unit = *e.Instrument->Unit;
  for (int32_t i = 0; i < unit.LaserTableSize(); ++i) {
    if (ChosenLaser(*e.Services, i)) {
      w = unit.Laser(i)->NW;
      name = unit.Laser(i)->CN;
      break;
    }
  }
  // The longest wavelength among the lasers of the same name.
  for (int32_t i = 0; i < unit.LaserTableSize(); ++i) {
    const TLaserRecord& l = *unit.Laser(i);
    if (l.CN.CompareNoCase(name) == 0 && l.NW > w)
      w = l.NW;
  }
  return w;
}

bool HasUsableEvents(const TSorData& trace)
{
  if (!trace.KeyEvents)
    return false;
  const int32_t count = trace.KeyEvents->Events.Count();
  if (count < 2)
    return false;
  if (count > 2)
    return true;
  // A start and an end event that enclose no fibre.
  const TSorBlockKeyEvents1E& first = *trace.KeyEvents->Events.At(0);
  const TSorBlockKeyEvents1E& second = *trace.KeyEvents->Events.At(1);
  return !(first.ML2 == first.ML3 && second.ML0 == second.ML1 && first.ML3 == second.ML1);
}

int32_t RunAutoSetup()
{
  OtdrEngine& e = Engine();
  if (!e.Instrument || !e.Instrument->Unit || !e.Services)
    return -1;
  TInstrument& in = *e.Instrument;
  TMeasParamLists& services = *e.Services;
  const bool multimode = AnyMultimodeLaserInUse();
  const bool lowGain = in.Unit->dM < 0.01;

  TIni steps(in.AutoSetupFilePath.c_str());
  if (steps.Load() != 0) {
    LogError('T', "Open ini file error ", in.AutoSetupFilePath.c_str());
    return -1;
  }
  const int32_t count = steps.GetInt(multimode ? "MAIN_MM" : "MAIN", "NumberOfSteps", kDefaultSteps);
  in.Unit->SelectLaserByWavelength(StepWavelength());

  for (int32_t n = 0; n < count; ++n) {
    char section[32];
    std::snprintf(section, sizeof section, "%s%d", multimode ? "MEAS_MM_S" : "MEAS_S", n);
    // The step's settings, loaded like a preset.
    services.Settings->ReadLaserSection(steps, section);
    services.RebuildAll();
    services.WriteModuleFile(1);

    TSorData* trace = nullptr;
    const int32_t r = EngineMeasFull(&trace);
    if (r != 0 || trace == nullptr) {
      LogError('T', "MeasFull error ", Decimal(r).c_str());
      return -1;
    }
    WriteStepTrace(*trace, n);
    if (!trace->KeyEvents || trace->KeyEvents->TNKE < 2 || !HasUsableEvents(*trace))
      return 0;

    const double d = FibreLengthAtLastEvent(*trace);
    if (d < steps.GetDouble(section, "MaxRange", kDefaultMaxRange)) {
      const TSorBlockKeyEvents& events = *trace->KeyEvents;
      const double reflectance = events.Events.At(events.Events.Count() - 1)->ER * 0.001;
      const AutoSettings a = DeriveAutoSettings(d, reflectance, multimode, lowGain);
      TLenUnit km;
      TLenUnit& units = e.LenUnit != nullptr ? *e.LenUnit : km;
      const int32_t range = TruncToInt(units.FromKm(a.RangeValue));
      WriteSettingsForEveryLaser(services, *in.Unit, range, units.FromKm(d), a, e.AutoSetupOption != 0);
      return 1;
    }
  }
  // The end lies beyond the reach of every step: measured on fixed settings
  // the trace would show no end and be taken for a measurement of the fibre.
  LogError('T', "Fibre end beyond the unit's reach ", Decimal(count).c_str());
  return -1;
}

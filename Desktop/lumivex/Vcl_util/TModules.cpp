/*
 * Calls the auto and info modules for a trace and chooses measurement settings from probe traces.
 * Step 1 remembers the instrument and writes the first probe's settings; step 0 then analyses the
 * measured probe and either asks for one more or writes the final choice. The choice lives in the
 * auto fields, so step 3 can apply it again later, while step 5 makes it invalid and step 6
 * replaces it. Each route ends in WriteParameters, apart from steps that only reset or find
 * nothing to do. The averaging time also carries the mark of a failed fibre check into the next
 * step 1.
 */
#include "TModules.h"

#include <cmath>
#include <cstdio>

#include "FileAssociations.h"
#include "LumivexGlobals.h"
#include "Opentraces/TRef.h"
#include "Sd_otdr/TArrayParameters.h"
#include "Sd_otdr/TMeasTrace.h"
#include "TModuleDll.h"
#include "TModuleUtil.h"
#include "TOTDR.h"
#include "analysis/TAutoData.h"
#include "sor/SorDistance.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "vcl/AnsiString.h"
#include "vcl/TScreen.h"
#include "vcl/TThread.h"
#include "win/shfolder.h"

namespace {

// Shows the hourglass while a module works. The screen's cursor belongs to
// the main thread: a worker that analyses leaves it alone.
class THourglass {
public:
  // The decision is made once and kept, so the destructor restores a cursor only if this object
  // changed it.
  THourglass() : shown_(vcl::Screen != nullptr && GetCurrentThreadId() == vcl::MainThreadID)
  {
    if (shown_) {
      saved_ = vcl::Screen->Cursor();
      vcl::Screen->SetCursor(vcl::crHourGlass);
    }
  }
  ~THourglass()
  {
    if (shown_)
      vcl::Screen->SetCursor(saved_);
  }

private:
  bool shown_;
  vcl::TCursor saved_ = vcl::crDefault;
};

}  // namespace

// Takes the first row whose limit lies above r. With r = 12 and probe 0 that is 20 km and 4 s;
// half of r is 6, which gives 40 ns, or 100 ns for unit 'M'. A value equal to a limit moves on to
// the next row.
TAutoMeasureChoice ChooseAutoMeasurement(double r, int probe, char unitLetter)
{
  TAutoMeasureChoice c{};
  if (probe == 0) {
    // Range and averaging by the distance found, then the pulse by half
    // of it.
    struct Row {
      double below;
      double range;
      int aver;
    };
    static const Row rows[] = {{2, 2, 4},   {5, 5, 4},   {10, 10, 4},   {20, 20, 4},
                               {40, 40, 4}, {80, 80, 8}, {120, 120, 8}, {160, 160, 16}};
    // These values stand when no row fits, that is from r = 160 upwards.
    c.RangeKm = 240;
    c.AverTimeS = 32;
    for (const Row& row : rows) {
      if (r < row.below) {
        c.RangeKm = row.range;
        c.AverTimeS = row.aver;
        break;
      }
    }
    r *= 0.5;
    if (r < 5)
      c.PulseNs = 30;
    else if (r < 20)
      c.PulseNs = unitLetter == 'M' ? 100 : 40;
    else if (r <= 40)
      c.PulseNs = 300;
    else
      c.PulseNs = 10000;
    // Matters for halves between 3.5 and 5, which got 30 ns above: r = 8 gives 4 and so 100 ns.
    if (unitLetter == 'M' && r > 3.5 && r < 10)
      c.PulseNs = 100;
  } else {
    // The second probe fixes range and averaging; only the pulse depends on the distance. With r =
    // 100 the half is 50 and the pulse 3000 ns.
    r *= 0.5;
    c.PulseNs = r < 60 ? 3000 : (r < 160 ? 10000 : 20000);
    c.RangeKm = 160;
    c.AverTimeS = 32;
  }
  // The limits come last so that they hold for both probes. With r = 100 and probe 0, 120 km and
  // 10000 ns become 80 km and 1000 ns; the averaging time stays at 8 s.
  if (unitLetter == 'M') {
    if (c.RangeKm > 80)
      c.RangeKm = 80;
    if (c.PulseNs > 1000)
      c.PulseNs = 1000;
  }
  return c;
}

TModules::TModules(const vcl::UnicodeString& programFolder)
    : programFolder_(vcl::AnsiString(programFolder).str()),
      loader_(std::make_unique<TModuleDll>(programFolder)),
      util_(std::make_unique<TModuleUtil>(programFolder))
{}

HRESULT TModules::CreateDesktopShortcut(std::string linkFile, std::string description, std::string arguments)
{
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string program = path;
  size_t slash = program.rfind('\\');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = program.rfind('.');
  // A dot counts only behind the last backslash, so a dot in a folder name does not cut the
  // program name.
  std::string name = program.substr(start, dot == std::string::npos || dot < start ? std::string::npos : dot - start);
  if (linkFile.empty()) {
    // Without the folder the link would land in the root of the drive.
    char desktop[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, TRUE))
      return E_FAIL;
    linkFile = std::string(desktop) + "\\" + name + ".lnk";
  }
  if (description.empty())
    description = name;
  return CreateShellLink(program, linkFile, programFolder_, arguments, description);
}

TModules::~TModules()
{
  // The explicit order keeps the loader alive until the utility is gone, even if the members
  // change places in the header.
  util_.reset();
  loader_.reset();
}

// The module gets the address of arg as input and the record as output. An answer of 0 can also
// come from the module itself, so callers cannot tell it from a missing module. Exceptions end
// here and are logged.
int TModules::DoAuto(int code, TAutoData* data, int arg)
{
  TModuleService service = loader_->AutoService();
  if (service == nullptr)
    return 0;
  THourglass hourglass;
  try {
    return service(code, &arg, data);
  } catch (...) {
    LogError('M', "error doing auto.", "");
    return 0;
  }
}

bool TModules::DoInfo(TRef* trace, void* application, bool edit)
{
  TModuleService service = loader_->InfoService();
  if (service == nullptr || trace == nullptr)
    return false;
  try {
    // The module works on a copy, so a refusal or an exception leaves the caller's trace as it
    // was. Only a non-zero answer brings the trace information back.
    TRef copy;
    copy.Assign(trace);
    if (service(edit ? 2 : 1, &application, &copy) == 0)
      return false;
    trace->Data->AssignTraceInfo(copy.Data.get(), true);
    return true;
  } catch (...) {
    LogError('M', "error doing info.", "");
    return false;
  }
}

void TModules::RefreshPluginCaptions() { util_->RefreshMenuCaptions(); }

// Judges only traces with a pulse of 300 and a remembered instrument; others pass. A connection is
// bad when the level drops by more than 0.1 from 0.14 to 0.15 km and the level there is more than
// 0.85 away from the expected one.
bool TModules::CheckFiberConnection(const TSorData* trace)
{
  const int pulse = static_cast<int>(trace->FixedParameters->GetPulseWidthAtTime(0));
  if (pulse != 300 || autoOtdr_ == nullptr)
    return true;
  double p1 = 0.0;
  const TUnitOTDR* unit = autoOtdr_->Unit.get();
  for (int32_t i = 0; unit != nullptr && i < unit->LaserTableSize(); ++i)
    if (unit->Laser(i)->NW == trace->GeneralParameters->NW)
      p1 = unit->Laser(i)->P1;
  // With p1 = 0 this is about -3.11. Levels of -4.0 and -4.3 then fail: the drop is 0.3 and the
  // distance from the expected level about 1.19.
  const double expected = 5 * std::log10(0.3) - p1 - 0.5;
  const double gi = trace->FixedParameters->GI;
  const double uo = trace->GeneralParameters->UO;
  // Kilometres to times in 100 ps.
  const auto time = [&](double km) { return SorDistance::TimeOfKmLightFirst(km, SorDistance::GroupIndex(gi)) + uo; };
  const double l140 = trace->LevelAtTime(time(0.14), true);
  const double l150 = trace->LevelAtTime(time(0.15), true);
  if (l140 > l150 && std::fabs(l140 - l150) > 0.1 && std::fabs(expected - l150) > 0.85) {
    // The next step 1 reads this mark and writes the first probe's settings for the whole set
    // instead of one wavelength.
    autoAverTime_ = -5;
    return false;
  }
  return true;
}

// Automatic choice of measurement settings --------------------------------

namespace {

constexpr int kProbeWavelength = 1550;

// Two-way times in 100 ps from the trace's start to kilometres.
double KmOfTime(const TSorData& trace, double time)
{
  const double gi = trace.FixedParameters->GI;
  return SorDistance::KmOfTimeLightAfter(time - trace.GeneralParameters->UO, SorDistance::GroupIndex(gi));
}

}  // namespace

// Without an instrument or unit the zero character matches neither 'M' nor 'S', so no unit rule
// applies.
char TModules::UnitLetter() const
{
  if (autoOtdr_ == nullptr || autoOtdr_->Unit == nullptr)
    return '\0';
  return autoOtdr_->Unit->ID.c_str()[0];
}

// The instrument must be set, as it is not tested here; the callers do that first. Presets are
// read by the callers afterwards.
std::unique_ptr<lumivex::TArrayParameters> TModules::NewParameterSet() const
{
  return std::make_unique<lumivex::TArrayParameters>(autoOtdr_->Model, autoOtdr_->ParamDescriptionFile.c_str());
}

// Fills autoParams_ before writing, so the record is up to date even when the file cannot be
// written, which is only logged.
void TModules::WriteParameters(const lumivex::TArrayParameters& set, int wavelength)
{
  static const TUnitOTDR noUnit;
  const TUnitOTDR& unit = autoOtdr_->Unit != nullptr ? *autoOtdr_->Unit : noUnit;
  if (wavelength > 0)
    autoParams_.AssignForLaser(set, unit, wavelength);
  else
    autoParams_.Assign(set, unit);
  // The module reads the file its identification record names; before the
  // record names one the program's own parameter file serves.
  const char* path = autoOtdr_->Record != nullptr && autoOtdr_->Record->MeasFile[0] != '\0'
                         ? autoOtdr_->Record->MeasFile
                         : autoOtdr_->MeasParamFile.c_str();
  if (autoParams_.WriteToFile(path) != 0)
    LogError('M', "parameter file not written:", path);
}

// Reads the choice back from the record, so it has to follow WriteParameters. It also overwrites
// the -5 mark.
void TModules::TakeRecordChoice()
{
  autoRange_ = autoParams_.Lmax;
  autoPulse_ = autoParams_.Pulse.Label;
  autoAverTime_ = autoParams_.TimeS;
}

// The step stored here tells the next EvaluateProbe which probe it is looking at; the answer is
// passed straight through to the caller.
int TModules::StartProbe(const char* suffix, bool forLaser, int nextStep, int answer)
{
  std::unique_ptr<lumivex::TArrayParameters> set = NewParameterSet();
  set->ReadPreset(autoOtdr_->AutoMeasParamFile.c_str(), suffix);
  if (UnitLetter() == 'M')
    set->SelectPulse(300);
  WriteParameters(*set, forLaser ? kProbeWavelength : 0);
  autoStep_ = nextStep;
  TakeRecordChoice();
  return answer;
}

void TModules::ApplyChoice(lumivex::TArrayParameters& set)
{
  set.SelectRange(autoRange_, true);
  set.SelectResolution(static_cast<int>(autoResolution_), -1.0);
  set.SelectPulse(autoPulse_);
  set.TimeMode = static_cast<int16_t>(autoTimeValue_);
  set.SelectTime(autoAverTime_);
  // CalcDefaultSAVR gets no arguments and works from the set itself, so it comes after the
  // selections.
  set.ScaleAVR = set.CalcDefaultSAVR();
  set.SetDefaultSwitches();
  WriteParameters(set, 0);
}

// Only step 1 needs the instrument; other steps go to the trace overload without a trace, where
// step 0 answers 0. The cast picks that overload, since a bare nullptr would fit both.
int TModules::AutoMeasureSetup(TOTDR* instrument, int step)
{
  if (step != 1)
    return AutoMeasureSetup(static_cast<TSorData*>(nullptr), step);
  autoOtdr_ = instrument;
  if (autoOtdr_ == nullptr)
    return 0;
  std::unique_ptr<lumivex::TArrayParameters> set = NewParameterSet();
  set->ReadPreset(autoOtdr_->AutoMeasParamFile.c_str(), "");
  if (UnitLetter() == 'M')
    set->SelectPulse(300);
  // Must be read before TakeRecordChoice replaces the averaging time.
  const bool failedCheck = autoAverTime_ == -5;
  WriteParameters(*set, failedCheck ? 0 : kProbeWavelength);
  TakeRecordChoice();
  autoStep_ = 0;
  return 1;
}

int TModules::AutoMeasureSetup(TSorData* trace, int step)
{
  switch (step) {
  case 0:
    return EvaluateProbe(trace);
  case 3:
    return ApplyBeforeMeasurement();
  case 5:
    // Negative values mark the choice as forgotten; ApplyBeforeMeasurement tests range and pulse
    // for them.
    autoRange_ = autoPulse_ = autoResolution_ = -1.0;
    autoAverTime_ = -1;
    autoStep_ = 0;
    return 0;
  case 6:
    return FallBack();
  default:
    autoStep_ = 0;
    return 0;
  }
}

// Analyses the probe, looks for the fibre's end and writes settings to match. It answers 1 only
// when the first probe showed no end and a second one is wanted. The thresholds set here stay in
// the caller's trace.
int TModules::EvaluateProbe(TSorData* trace)
{
  if (autoOtdr_ == nullptr || trace == nullptr)
    return 0;
  // The analysis with the probe's own thresholds.
  TAutoData data;
  data.trace = trace;
  trace->FixedParameters->LT = 100;
  trace->FixedParameters->RT = 50000;
  trace->FixedParameters->ET = 6000;
  if (trace->ZRVParameters != nullptr)
    trace->ZRVParameters->CT = 250;
  DoAuto(0, &data, 0);
  char name[32];
  // The step is part of the name, so the two probes are kept as auto0.sor and auto1.sor.
  std::snprintf(name, sizeof name, "auto%i.sor", autoStep_);
  const std::string path = programFolder_ + "share\\" + name;
  {
    TSorFile file("wb", vcl::AnsiString(path.c_str()).ToUnicode().c_str());
    if (file.GetStatus() == SorStatusOk)
      trace->Write(file);
    if (file.Close() != SorStatusOk)
      LogError('M', "trace not written:", path.c_str());
  }

  // The fibre's end: the first event after the start that ends, breaks or
  // leaves the fibre.
  const char unit = UnitLetter();
  const auto& events = trace->KeyEvents->Events;
  const int32_t count = events.Count();
  bool found = false;
  const TSorBlockKeyEvents1E* event = nullptr;
  if (count >= 2) {
    // The loop starts at 1 to skip the start event. If no kind matches, event is left on the last
    // one, whose position may still be used below.
    for (int32_t i = 1; i < count; ++i) {
      event = events.At(i);
      const char kind = event->EC.c_str()[1];
      if (kind == 'E' || kind == 'D' || kind == 'O') {
        found = true;
        break;
      }
    }
    // For unit 'S' an end of kind 'O', or an ACI above 500, is not accepted as the end.
    if ((event->EC.c_str()[1] == 'O' || event->ACI * 0.001 > 0.5) && unit == 'S')
      found = false;
  }
  // Without any event after the start the noise floor's start stands for
  // the end's position.
  double endTime = event != nullptr ? event->EPT : 0.0;
  if (!found && autoStep_ == 0) {
    // No end event: where the noise floor starts counts as the end below 30 km.
    const TSorBlockDataPoints& points = *trace->DataPoints;
    const int32_t n = points.GetPointsCount();
    const double floor = trace->LowestLevel + 1.0;
    int32_t i = 30;
    // Two neighbouring points must lie below the limit, so a single dip does not count. The search
    // skips the first 30 points, and its position replaces the end time only when there was no
    // event.
    for (; i < n - 3; ++i)
      if (points.GetLevel(i) < floor && points.GetLevel(i + 1) < floor)
        break;
    if (KmOfTime(*trace, trace->PointToTime(i)) < 30) {
      found = true;
      if (event == nullptr)
        endTime = trace->PointToTime(i);
    }
  }
  // After the first probe, preset 1 is written for one laser and another probe is asked for. After
  // the second, preset 2 is written for the whole set and is the final setting, hence the answer
  // 0.
  if (!found)
    return autoStep_ == 0 ? StartProbe("1", true, 1, 1) : StartProbe("2", false, 0, 0);

  // An end at 10 km gives r = 16, so the first probe leads to a 20 km range, 4 s and 40 ns, or 100
  // ns for unit 'M'.
  const double r = 1.6 * KmOfTime(*trace, endTime);
  const TAutoMeasureChoice choice = ChooseAutoMeasurement(r, autoStep_, unit);
  autoRange_ = choice.RangeKm;
  autoPulse_ = choice.PulseNs;
  autoAverTime_ = choice.AverTimeS;
  autoTimeValue_ = 0;
  autoResolution_ = 0.0;
  std::unique_ptr<lumivex::TArrayParameters> set = NewParameterSet();
  ApplyChoice(*set);
  autoStep_ = 0;
  return 0;
}

// Writes the stored choice again from a fresh parameter set without changing it. After step 5 the
// negative values make this do nothing.
int TModules::ApplyBeforeMeasurement()
{
  if (autoRange_ < 0 || autoPulse_ < 0 || autoOtdr_ == nullptr)
    return 0;
  if (autoOtdr_->Trace != nullptr && autoOtdr_->Trace->ZRVParameters != nullptr)
    autoOtdr_->Trace->ZRVParameters->SetFlagBit11(true);
  std::unique_ptr<lumivex::TArrayParameters> set = NewParameterSet();
  ApplyChoice(*set);
  autoStep_ = 0;
  return 0;
}

// Fixed settings replace the choice. The averaging time of 1 also removes the -5 mark, so a later
// step 1 starts with the single wavelength again.
int TModules::FallBack()
{
  if (autoOtdr_ == nullptr)
    return 0;
  autoRange_ = 5;
  autoResolution_ = 9999;
  autoPulse_ = 90;
  autoTimeValue_ = 0;
  autoAverTime_ = 1;
  std::unique_ptr<lumivex::TArrayParameters> set = NewParameterSet();
  ApplyChoice(*set);
  autoStep_ = 0;
  return 0;
}

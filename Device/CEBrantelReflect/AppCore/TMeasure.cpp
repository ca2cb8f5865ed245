/*
 * Runs a measurement on a worker thread and sends its traces to listeners. Start resets the state
 * and launches the thread; Run takes the instrument lock, checks fibre and connection, then goes
 * through the enabled units, preparing the engine and stepping it until the data is complete or a
 * stop is requested. Fresh data is prepared, analysed and sent as a copy, first as a new trace and
 * then as updates. Caller and worker share the flags running, stopRequested and stoppedByUser; a
 * stop is only a request that the step loop reads between steps.
 */
#include "appcore/TMeasure.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>

#include "analysis/TAutoData.h"
#include "appcore/AnalysisThresholds.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CDeviceException.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/CoreResources.h"
#include "appcore/FileNameFromTemplate.h"
#include "appcore/InstrumentLock.h"
#include "appcore/LiveFBDetect.h"
#include "appcore/MeasurementModuleBinding.h"
#include "appcore/MeasurementPrompts.h"
#include "appcore/OpmIniFile.h"
#include "appcore/OtdrDevice.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/SorServiceInfoFiller.h"
#include "appcore/TMeasureMessagesData.h"
#include "appcore/ThresholdsIni.h"
#include "devui/FatalAssertion.h"
#include "devui/FileNameTemplate.h"
#include "devui/Logging.h"
#include "devui/StringUtils.h"
#include "sor/SorDistance.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "utility/TIni.h"

namespace {

constexpr const char* kAssertSource = "TMeasure.cpp";

// Request codes for the engine's ServiceFunction. The kParam values name the parameter that
// kServiceParamText reads or kServiceSetParam sets; the two kMeasure values go to MeasPrepare
// instead.
constexpr int32_t kServiceParamText = 702;
constexpr int32_t kServiceSetParam = 705;
constexpr int32_t kServiceApply = 716;
constexpr int32_t kServiceWindow = 722;
constexpr int32_t kServiceAutoSetup = 723;
constexpr int32_t kServiceAnalyse = 714;
constexpr int32_t kServiceAnalyseCode1 = 721;
constexpr int32_t kServiceSetLMax = 746;
constexpr int32_t kServiceConnection = 749;
constexpr int32_t kParamUnits = 1;
constexpr int32_t kParamUnitEnabled = 15;
constexpr int32_t kParamCurrentUnit = 20;
constexpr int32_t kMeasureLive = 600;
constexpr int32_t kMeasureAveraging = 601;

constexpr const char16_t* kRawTraceFile = u"\\Hard Disk\\Software\\measB.sor";
constexpr const char16_t* kAnalysedTraceFile = u"\\Hard Disk\\Software\\measA.sor";
constexpr int16_t kVlfl = 8;
constexpr uint16_t kAutoModeFlag = 0x0800;
constexpr uint32_t kSpanBeginType = 3;
constexpr DWORD kStepPauseMs = 10;

// Shared by all TMeasure objects, so no two runs get the same number.
std::atomic<int32_t> runCounter{TMeasure::kRunCounterStart};

// Releases the instrument lock when the thread leaves; after the end-of-run
// handling released it already, the release does nothing.
struct LockRelease {
  ~LockRelease() { InstrumentLock().Unlock(); }
};

CCEMorvikReflectConfig& Config() { return GetAppConfiguration(); }

TString ToTraceText(const CString& text) { return TString(NarrowText(text).c_str()); }

// Hands the record to the receivers; a record nobody received is freed.
// The temporary copies are instrument paths: opened on the machine's disk,
// never as a name of the host.
void WriteTemporaryTrace(TSorData& trace, const char16_t* path)
{
  TSorFile file("wb", path);
  if (file.GetStatus() == SorStatusOk)
    trace.Write(file);
  // Closed even when opening failed, and this status alone decides about the log entry. A failed
  // copy does not stop the measurement.
  if (file.Close() != SorStatusOk)
    LogMessage("Can't write the temporary trace", NarrowText(CString(path)).c_str());
}

void SendOwned(const MessageSource& source, std::unique_ptr<TMeasureMessagesData> data)
{
  // Ownership is given up before sending, because a receiver may have freed the record by the time
  // Send returns. The pointer is used again only when nobody took it.
  TMeasureMessagesData* record = data.release();
  size_t delivered = 0;
  source.Send(reinterpret_cast<WPARAM>(record), 0, delivered);
  if (delivered == 0)
    delete record;
}

}  // namespace

// Cuts toward zero and does not round: -23.47 gives -234, and 0.09 gives 0.
int32_t PowerInTenths(double power) { return static_cast<int32_t>(std::trunc(power * 10)); }

uint16_t ThresholdWord(double value)
{
  // Thousandths of the unit, rounded half up, held to the field's 16 bits.
  const double scaled = value * 1000 + 0.5;
  // The negated test also sends NaN to 0. In numbers, 0.05 becomes 50.5 and is stored as 50, -1
  // becomes 0, and 70 is held at 65535.
  if (!(scaled > 0))
    return 0;
  if (scaled >= 65535)
    return 65535;
  return static_cast<uint16_t>(scaled);
}

TMeasure::TMeasure(CCEMorvikReflectDoc& document) : document(document), unitDone(MEASURE_WAVELENGTHSNUM, false)
{
  FATAL_ASSERT_TEXT(ModuleDll != nullptr, "ModuleDll != NULL");
}

TMeasure::~TMeasure()
{
  // The worker uses this object until Run returns, so it has to be joined before the members go.
  if (thread_ != nullptr) {
    JoinThread();
  }
}

// A missing entry answers 0, which SetLMax and the connection query count as failure. The output
// is then left untouched, so callers preset it before the call.
int32_t TMeasure::Service(int32_t code, void* in, void* out) const
{
  return ModuleDll->ServiceFunction != nullptr ? ModuleDll->ServiceFunction(code, in, out) : 0;
}

void TMeasure::Start()
{
  if (running)
    return;
  Reset();
  // Cleared before the thread exists; a request left from the previous run would otherwise stop
  // the new one at its first step.
  stopRequested = false;
  stoppedByUser = false;
  StartThread();
}

void TMeasure::Reset()
{
  m_CurrentWavelengthIndex = 0;
  measurementNumber = ++runCounter;
  std::fill(unitDone.begin(), unitDone.end(), false);
}

bool TMeasure::StartThread()
{
  // The previous run's thread has returned or is about to: join it so that
  // its object can go.
  JoinThread();
  // Created suspended so that m_bAutoDelete is off before the thread can end. Otherwise a short
  // run could delete its own object while thread_ still points to it.
  thread_ = AfxBeginThread(&TMeasure::MeasureThread, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (thread_ == nullptr)
    return false;
  thread_->m_bAutoDelete = FALSE;
  thread_->ResumeThread();
  return true;
}

void TMeasure::JoinThread()
{
  if (thread_ == nullptr)
    return;
  // The worker that ends the program (a fatal check on its own thread)
  // cannot wait for itself.
  if (thread_->m_nThreadID == GetCurrentThreadId())
    return;
  // Sent messages are served during the wait: a worker blocked in a message to this thread could
  // never finish under a plain wait.
  WaitServingSentMessages(thread_->m_hThread, INFINITE);
  delete thread_;
  thread_ = nullptr;
}

// Polls without waiting; a thread that was never started, or was joined already, counts as ended.
bool TMeasure::HasThreadEnded() const
{
  return thread_ == nullptr || WaitForSingleObject(thread_->m_hThread, 0) == WAIT_OBJECT_0;
}

void TMeasure::RequestStop()
{
  if (running) {
    stoppedByUser = true;
    ReleaseLockForStop();
    // Read again because the run may have ended since the first test, and then there is nothing
    // left to stop.
    if (running)
      stopRequested = true;
  } else {
    // With no run under way the end handling happens here, on the caller's thread.
    OnMeasurementEnded();
  }
}

// Unlike RequestStop, this leaves stoppedByUser alone and does no end handling when nothing is
// running.
void TMeasure::RequestStopIfRunning()
{
  ReleaseLockForStop();
  if (running)
    stopRequested = true;
}

void TMeasure::ReleaseLockForStop()
{
  // On the UI thread the lock is the VFL's while it is on; a stop request
  // must not take it from there.
  OtdrDeviceManager* manager = FindAppDeviceManager();
  if (manager != nullptr && manager->GetLightSourceControl() != nullptr &&
      manager->GetLightSourceControl()->HoldsLock())
    return;
  InstrumentLock().Unlock();
}

// Returns 0 when the instrument could not be locked or the engine answers -1, 1 when the engine
// has no service entry or answers 0, and 2 for every other answer.
int32_t TMeasure::RunAutoSetup()
{
  CInstrumentAccess access;
  if (!access.IsLocked())
    return 0;
  if (ModuleDll->ServiceFunction == nullptr)
    return 1;
  int32_t flag = 0;
  const int32_t answer = Service(kServiceAutoSetup, &flag, nullptr);
  if (answer == 0)
    return 1;
  if (answer == -1)
    return 0;
  return 2;
}

// An answer of "/A/B" loses its first separator and splits into "A" and "B"; without that step an
// empty name would come first and shift every unit index by one. The list is asked for anew on
// each call.
std::vector<CString> TMeasure::UnitNames() const
{
  int32_t parameter = kParamUnits;
  const char* text = nullptr;
  Service(kServiceParamText, &parameter, &text);
  // The engine writes its lists as "/a/b": the separator before the first
  // item starts no unit.
  const char* list = text != nullptr ? text : "";
  if (*list == '/')
    ++list;
  return SplitString(CString(list), u'/');
}

int32_t TMeasure::GetOnBoardUnitsNum() const { return static_cast<int32_t>(UnitNames().size()); }

CString TMeasure::GetOnBoardUnitName(int32_t index) const
{
  const std::vector<CString> names = UnitNames();
  // An empty name counts as not found, just like an index outside the list.
  const bool found = index >= 0 && static_cast<size_t>(index) < names.size() && !names[index].IsEmpty();
  FATAL_ASSERT_TEXT(found, "Can't find onboard unit name");
  return names[index];
}

// Changes the engine's current unit, which later requests such as IsUnitEnabled refer to. Run
// therefore remembers the unit it found and selects it again at the end.
void TMeasure::SelectUnit(int32_t index) const
{
  FATAL_ASSERT_TEXT(index >= 0 && index < GetOnBoardUnitsNum(), "Wrong unit index");
  int32_t parameter = kParamUnits;
  int32_t value = index;
  Service(kServiceSetParam, &parameter, &value);
}

// Answers for the unit selected last, so SelectUnit must come first. Only the first character
// counts: '0' means disabled and anything else enabled.
bool TMeasure::IsUnitEnabled() const
{
  int32_t parameter = kParamUnitEnabled;
  const char* text = nullptr;
  if (ModuleDll->ServiceFunction != nullptr)
    Service(kServiceParamText, &parameter, &text);
  FATAL_ASSERT_TEXT(text != nullptr, "otdrcore.dll returned nonsense answer");
  return text[0] != '0';
}

int32_t TMeasure::GetCurrentUnit() const
{
  int32_t parameter = kParamCurrentUnit;
  const char* text = nullptr;
  // The unit number is the return value of the request; the text is not used.
  return Service(kServiceParamText, &parameter, &text);
}

void TMeasure::SetLMax(int32_t value) const
{
  const bool set = ModuleDll->ServiceFunction != nullptr && Service(kServiceSetLMax, &value, nullptr) != 0;
  FATAL_ASSERT_TEXT(set, "Can't set LMax");
}

void TMeasure::ApplyParameters() const
{
  int32_t zero = 0;
  Service(kServiceApply, &zero, nullptr);
}

UINT TMeasure::MeasureThread(LPVOID parameter)
{
  static_cast<TMeasure*>(parameter)->Run();
  return 0;
}

// Ends a run that never got going or may not go on. It sends the finished message itself instead
// of going through OnMeasurementEnded, so there is no beep and no automatic saving. running is
// cleared first, so receivers already see the run as over.
void TMeasure::RefuseRun(int32_t initialUnit)
{
  SelectUnit(initialUnit);
  stoppedByUser = true;
  running = false;
  finishedSource.Send(reinterpret_cast<WPARAM>(this), 0);
}

void TMeasure::Run()
{
  InstrumentLock().Lock(INFINITE);
  // Covers each return below, so no exit from the run has to release the lock itself.
  LockRelease release;
  running = true;
  if (ModuleDll->MeasStep == nullptr || ModuleDll->MeasStop == nullptr) {
    // A binding that cannot step cannot measure: refuse instead of calling
    // a missing entry.
    LogMessage("Measurement refused: the engine has no MeasStep or MeasStop", "");
    running = false;
    errorSource.Send(0, kNoStepEntries);
    return;
  }
  // Selecting units to look at them changes the engine's state; this is the one to go back to.
  const int32_t initialUnit = GetCurrentUnit();
  UnitChoice choice;
  if (!FibreAllowsRun(initialUnit, choice))
    return;
  if (!FindFirstEnabledUnit(initialUnit, choice))
    return;
  if (!choice.found) {
    // A laser file that is lost or damaged leaves every laser unchosen: the
    // run would end having measured nothing, as if it had succeeded.
    LogMessage("Measurement refused: no laser is chosen for measurement", "");
    SelectUnit(initialUnit);
    running = false;
    errorSource.Send(0, kNoUnitChosen);
    return;
  }
  // The user is asked only when the quality check fails. A "no" has already ended the run inside
  // AskAboutConnection, so nothing is left to do but return.
  if (!CheckConnectionQuality(choice.reflectance, choice.loss) && !AskAboutConnection(initialUnit, choice))
    return;
  startedSource.Send(reinterpret_cast<WPARAM>(this), 0);
  measuringCount = 0;
  bool stoppedUnit = false;
  if (document.autoMode)
    Config().SetLiveModeMeasEnabled(false);

  // Counts through all possible indexes, skipping those with no unit on board or with a disabled
  // one, because the check after the loop expects the index at its end unless the user stopped the
  // run.
  while (m_CurrentWavelengthIndex < MEASURE_WAVELENGTHSNUM) {
    FATAL_ASSERT_TEXT(m_CurrentWavelengthIndex >= 0, "measure->m_CurrentWavelengthIndex >= 0");
    if (m_CurrentWavelengthIndex < GetOnBoardUnitsNum()) {
      SelectUnit(m_CurrentWavelengthIndex);
      if (IsUnitEnabled()) {
        // A stop during one unit ends the run only here, when another enabled unit comes up. If
        // the stopped unit was the last enabled one, the index simply runs on to the end.
        if (stoppedUnit)
          break;
        // On false the run has already been ended and reported, so neither the end handling nor
        // the completed message follows.
        if (!MeasureUnit(initialUnit, choice, stoppedUnit))
          return;
      }
    }
    ++m_CurrentWavelengthIndex;
  }

  SelectUnit(initialUnit);
  // Must precede OnMeasurementEnded, which sends the finished message only while running is false.
  running = false;
  FATAL_ASSERT_TEXT(m_CurrentWavelengthIndex == MEASURE_WAVELENGTHSNUM || stoppedByUser, "It can't happen ?");
  OnMeasurementEnded();
  completedSource.Send(0, 0);
}

bool TMeasure::AskAboutConnection(int32_t initialUnit, const UnitChoice& choice)
{
  const CString question = FormatString(LoadResourceString(IDS_CONNECTION_QUESTION).GetString(),
                                        static_cast<double>(choice.reflectance), static_cast<double>(choice.loss));
  if (GetMeasurementPrompts().askYesNo(question))
    return true;
  RefuseRun(initialUnit);
  return false;
}

// A live fibre refuses the run, a failed power query leaves the choice to the user, and anything
// else lets it go on. When this returns false RefuseRun has already been called, so callers just
// return.
bool TMeasure::FibreAllowsRun(int32_t initialUnit, const UnitChoice& choice)
{
  if (CheckLiveFiber()) {
    RefuseRun(initialUnit);
    return false;
  }
  // A power query that failed tells nothing about the fibre: the user
  // decides as for a bad connection.
  if (powerQueryFailed_)
    return AskAboutConnection(initialUnit, choice);
  return true;
}

bool TMeasure::MeasureUnit(int32_t initialUnit, const UnitChoice& choice, bool& stoppedUnit)
{
  if (!FibreAllowsRun(initialUnit, choice))
    return false;
  ++measuringCount;
  ApplyParameters();
  const bool live = Config().GetLiveModeMeasEnabled();
  // An engine without MeasPrepare counts as prepared; any answer but 0 is reported as an error and
  // ends the run.
  const int32_t prepared =
      ModuleDll->MeasPrepare != nullptr ? ModuleDll->MeasPrepare(live ? kMeasureLive : kMeasureAveraging) : 0;
  if (prepared != 0) {
    errorSource.Send(0, prepared);
    running = false;
    return false;
  }
  bool firstData = true;
  TSorData* trace = nullptr;
  // choice.lmax was obtained for the first enabled unit and is used for all units of the run.
  SetLMax(choice.lmax);
  bool finalData = false;
  for (;;) {
    stepStateSource.Post(0, 0);
    // trace stays null until the engine hands one out, so the first pass has no window to set.
    if (trace != nullptr)
      SetAcquisitionWindow(*trace);
    bool newData = false;
    if (stopRequested) {
      // The stop hands back a last state of the trace, which is still processed below before
      // finalData leaves the loop.
      const int32_t result = ModuleDll->MeasStop(&trace, Config().GetLiveModeMeasEnabled() ? 1 : 0);
      if (result == kStopAfterEnd) {
        errorSource.Send(0, kStopAfterEnd);
        running = false;
        return false;
      }
      finalData = true;
      newData = true;
    } else {
      // Completion leaves the loop without handling data again; EndUnit then works on the trace
      // from the earlier steps.
      const int32_t result = ModuleDll->MeasStep(&trace);
      if (result == kAcquisitionComplete)
        break;
      if (result != 0) {
        errorSource.Send(0, result);
        running = false;
        return false;
      }
      newData = true;
    }
    if (newData && trace != nullptr)
      HandleData(*trace, firstData);
    stepStateSource.Post(1, 0);
    if (finalData)
      break;
    Sleep(kStepPauseMs);
  }
  // firstData is cleared by the first record sent, so its negation tells EndUnit whether receivers
  // already have a trace to update.
  EndUnit(trace, !firstData);
  stoppedUnit = finalData;
  return true;
}

void TMeasure::HandleData(TSorData& trace, bool& firstData)
{
  // The engine fills fresh points on every step that brings new data, which
  // clears the mark; data handed out again as it was is not analysed again.
  if (trace.Analysed == 0) {
    // Written before PrepareTrace changes the header, so this copy holds the data as the engine
    // delivered it.
    WriteTemporaryTrace(trace, kRawTraceFile);
    rawDataSource.Send(0, 0);
    // Has to run before AnalyseTrace, which takes its thresholds from the trace fields filled
    // here.
    PrepareTrace(trace, m_CurrentWavelengthIndex, document.autoMode);
    AnalyseTrace(trace, 0);
    trace.Analysed = 1;
    WriteTemporaryTrace(trace, kAnalysedTraceFile);
  }
  if (firstData) {
    SendNewTrace(trace);
    firstData = false;
  } else {
    SendTraceUpdate(trace);
  }
  document.redrawAll = true;
}

void TMeasure::EndUnit(TSorData* trace, bool received)
{
  // Set even when the unit delivered no data; it marks the unit as dealt with.
  unitDone[static_cast<size_t>(m_CurrentWavelengthIndex)] = true;
  if (!received || trace == nullptr)
    return;
  // The span begins at the chosen key event; a negative choice is the first.
  const int32_t n = std::max(Config().GetSpanBegin(), 0);
  const int32_t k = trace->KeyEvents ? trace->KeyEvents->TNKE : 0;
  if (k <= 0)
    return;
  // Keeps the choice within the event table: with 5 events a choice of 2 stays 2, 9 becomes 4, and
  // -1 has become 0 above.
  const int32_t i = n < k ? n : k - 1;
  trace->GeneralParameters->UO = trace->KeyEvents->Events.At(i)->EPT;
  trace->ZRVParameters->SpanBegin.Type = kSpanBeginType;
  trace->ZRVParameters->SpanBegin.Value = i;
  // The records sent before were copies without the span start, so receivers need one more update.
  SendTraceUpdate(*trace);
}

void TMeasure::SendNewTrace(TSorData& trace)
{
  CCEMorvikReflectConfig& config = Config();
  const uint32_t wavelength = static_cast<uint32_t>(trace.GeneralParameters->NW);
  if (config.GetTemplateNameEnabled()) {
    // The pulse width goes into the configuration ahead of MakeTraceName, which builds the name
    // from it, and the fields are filled ahead of Assign, so the record sent carries them.
    StoreTemplatePulseWidth(config, static_cast<int>(trace.GetPulseWidthAtTime(trace.FixedParameters->AO)));
    FillTemplateFields(trace);
  }
  auto ref = std::make_unique<CRef>(MakeTraceName(wavelength));
  // All traces of one run share this number, whichever unit they come from.
  ref->groupId = measurementNumber;
  ref->Data->Assign(&trace);
  SendOwned(newTraceSource, std::make_unique<TMeasureMessagesData>(std::move(ref)));
}

CString TMeasure::MakeTraceName(uint32_t wavelength) const
{
  CCEMorvikReflectConfig& config = Config();
  if (config.GetTemplateNameEnabled())
    return BuildTemplateFileName(config, wavelength);
  // The counter is raised before use, so the first run is kRunCounterStart + 1 and appears in the
  // name as 1.
  return FileNameTemplate(config).FormatNumberAndWavelength(LoadResourceString(IDS_MEASUREMENT_NAME),
                                                            static_cast<uint32_t>(measurementNumber - kRunCounterStart),
                                                            wavelength);
}

void TMeasure::SendTraceUpdate(const TSorData& trace)
{
  auto copy = std::make_unique<TSorData>();
  copy->Assign(&trace);
  SendOwned(traceUpdateSource, std::make_unique<TMeasureMessagesData>(std::move(copy)));
}

void TMeasure::FillTemplateFields(TSorData& trace) const
{
  CCEMorvikReflectConfig& config = Config();
  TSorBlockGeneralParameters& general = *trace.GeneralParameters;
  for (int part = tpCableID; part <= tpEndPlace; ++part) {
    const TemplatePart templatePart = config.GetTemplatePart(part);
    // A part that is switched off leaves its trace field as it was.
    if (!templatePart.properties || templatePart.properties->state == 0)
      continue;
    const TString text = ToTraceText(templatePart.text);
    switch (part) {
    case tpCableID:
      general.CID = text;
      break;
    case tpFiberID: {
      int number = 0;
      // Only the leading number is kept: "007" becomes "7", "12b" becomes "12", and text that
      // starts with no number becomes "0".
      std::sscanf(NarrowText(templatePart.text).c_str(), "%d", &number);
      general.FID = TString(std::to_string(number).c_str());
      break;
    }
    case tpDescription:
      general.CMT = text;
      break;
    case tpStartPlace:
      general.OL = text;
      break;
    case tpEndPlace:
      general.TL = text;
      break;
    default:
      break;
    }
  }
}

// True only when a listener of liveFiberSource answers 1 to the power in tenths; the decision is
// theirs. An invalid reading counts as no live fibre.
bool TMeasure::CheckLiveFiber()
{
  OtdrDeviceManager& manager = GetAppDeviceManager();
  OtdrDevice* device = manager.GetOtdrDeviceOrNull();
  FATAL_ASSERT_TEXT(device != nullptr, "otdrDevice.get()");
  LiveFBDetect* detector = manager.GetLiveFiberDetector();
  FATAL_ASSERT_TEXT(detector != nullptr, "detector");
  PowerReading reading;
  powerQueryFailed_ = false;
  try {
    reading = device->GetPower();
  } catch (const CDeviceException&) {
    // The false returned here would look like a dark fibre, so the failure is kept apart for
    // FibreAllowsRun, which then asks the user.
    powerQueryFailed_ = true;
    return false;
  }
  if (!reading.valid)
    return false;
  double power = reading.value;
  // The largest double stands for no usable number and is replaced by the top of the detector's
  // scale: a scaleTop of 10000 gives 10, sent as 100.
  if (power == std::numeric_limits<double>::max())
    power = detector->scaleTop * 0.001;
  // Widened through intptr_t so that a negative power keeps its sign in the message parameter.
  return liveFiberSource.Send(static_cast<WPARAM>(static_cast<intptr_t>(PowerInTenths(power))), 0) == 1;
}

// False means the run was refused. Finding no enabled unit still returns true but leaves
// choice.found unset, which Run reports as an error of its own.
bool TMeasure::FindFirstEnabledUnit(int32_t initialUnit, UnitChoice& choice)
{
  if (m_CurrentWavelengthIndex >= MEASURE_WAVELENGTHSNUM)
    return true;
  for (;; ++m_CurrentWavelengthIndex) {
    FATAL_ASSERT_TEXT(m_CurrentWavelengthIndex >= 0, "measure->m_CurrentWavelengthIndex >= 0");
    if (m_CurrentWavelengthIndex >= MEASURE_WAVELENGTHSNUM)
      return true;
    if (m_CurrentWavelengthIndex < GetOnBoardUnitsNum()) {
      SelectUnit(m_CurrentWavelengthIndex);
      if (IsUnitEnabled())
        break;
    }
  }
  if (!FibreAllowsRun(initialUnit, choice))
    return false;
  // Works both ways: the unit number goes in counted from 1, and LMax comes back in the same
  // variable. The two quality values are written through the pointer whose address is passed.
  int32_t unitAndLMax = m_CurrentWavelengthIndex + 1;
  float quality[2] = {0.0f, 0.0f};
  float* qualityWords = quality;
  const bool answered =
      ModuleDll->ServiceFunction != nullptr && Service(kServiceConnection, &unitAndLMax, &qualityWords) != 0;
  FATAL_ASSERT_TEXT(answered, "Can't find Connection Quality &LMax");
  choice.found = true;
  choice.lmax = unitAndLMax;
  choice.reflectance = quality[0];
  choice.loss = quality[1];
  return true;
}

bool TMeasure::CheckConnectionQuality(float reflectance, float loss) const
{
  TIni ini(ThresholdsIniPath().c_str());
  // Without the thresholds file the quality counts as bad, so the user is asked.
  if (ini.Load() != 0)
    return false;
  const float maxLoss = static_cast<float>(ReadConQualityInt(ini, "MaxLoss", 1000) * 0.001);
  const float maxRef = static_cast<float>(ReadConQualityInt(ini, "MaxRef", -38000) * 0.001);
  // Settings of 1000 and -38000 give limits of 1.0 and -38.0: a reflectance of -45 with a loss of
  // 0.4 passes, a reflectance of -30 does not. Values equal to the limits pass.
  return !(reflectance > maxRef) && !(loss > maxLoss);
}

void TMeasure::PrepareTrace(TSorData& trace, int32_t unitIndex, bool autoMode) const
{
  TSorBlockZRVParameters& zrv = *trace.ZRVParameters;
  zrv.VLFL = kVlfl;
  trace.SupplierParameters->OTDR = TString("");
  zrv.Flags = autoMode ? (zrv.Flags | kAutoModeFlag) : (zrv.Flags & ~kAutoModeFlag);
  trace.SupplierParameters->SR = ToTraceText(GetAppVersionString());

  const AnalysisThresholds* thresholds = GetAppDeviceManager().GetAnalysisThresholds();
  FATAL_ASSERT_TEXT(thresholds != nullptr, "Analysis thresholds not created yet");
  // Thresholds are looked up by the unit's name, so unitIndex has to be a unit that is on board.
  const TTH& set = thresholds->Get(GetOnBoardUnitName(unitIndex));
  const bool pon = IsAppPonMode();
  TSorBlockFixedParameters& fixed = *trace.FixedParameters;
  fixed.LT = ThresholdWord(set.THLoss);
  // The reflectance threshold is stored positive.
  fixed.RT = ThresholdWord(-set.THRef);
  fixed.ET = ThresholdWord(pon ? set.THEndPON : set.THEnd);
  zrv.CT = ThresholdWord(set.dBkm);

  SorServiceInfoFiller::Fill(trace, document.refsList.GetRefCount());
  zrv.PonEnabled = pon ? 1 : 0;
  zrv.SplitterType = pon ? static_cast<uint32_t>(Config().GetSplitterType()) : 1;
}

// Rebuilds the thresholds from the words in the trace, so the analysis uses exactly what is stored
// there: an LT of 50 becomes 0.05 and an RT of 40000 becomes -40. Mode 0 sets FixedThresholds,
// mode 1 clears it and uses the other request code.
void TMeasure::AnalyseTrace(TSorData& trace, int32_t mode) const
{
  FATAL_ASSERT_TEXT(mode == 0 || mode == 1, "Unrecheable code");
  TTH thresholds("ThresH.ini");
  const TSorBlockFixedParameters& fixed = *trace.FixedParameters;
  thresholds.THLoss = fixed.LT * 0.001;
  thresholds.THRef = -(fixed.RT * 0.001);
  thresholds.THEnd = fixed.ET * 0.001;
  thresholds.dBkm = trace.ZRVParameters->CT * 0.001;
  thresholds.FixedThresholds = mode == 0 ? 1 : 0;
  TAutoData data;
  data.trace = &trace;
  data.thresholds = &thresholds;
  // The engine receives the address of this pointer. The data behind it lives on the stack and is
  // valid for the length of the call.
  TAutoData* request = &data;
  int32_t code = 0;
  if (mode == 0)
    Service(kServiceAnalyse, &code, &request);
  else {
    code = 1;
    Service(kServiceAnalyseCode1, &code, &request);
  }
}

void TMeasure::SetAcquisitionWindow(const TSorData& trace) const
{
  int32_t left = 0;
  int32_t right = 0;
  GetAppMeasurementView().GetVisibleDistanceWindow(left, right);
  // Distance (1e-5 km) to trace time (100 ps) at the trace's group index.
  const double kmPerTime = SorDistance::KmPerTimeUnit / (trace.FixedParameters->GI * 1e-5);
  // GI is the index times 100000, so 146800 stands for 1.468; a higher index means fewer
  // kilometres per unit of time.
  const double uo = trace.GeneralParameters->UO;
  // Adding UO shifts both ends by the trace's own start, so a visible distance of 0 maps to UO and
  // not to the first point.
  double window[2] = {(left * 1e-5 / kmPerTime + uo) * 0.2, (right * 1e-5 / kmPerTime + uo) * 0.2};
  int32_t flag = 1;
  Service(kServiceWindow, &flag, window);
}

void TMeasure::OnMeasurementEnded()
{
  // The lock is given back before the beep and the messages, so listeners don't find it held by a
  // run that is over.
  ReleaseLockForStop();
  if (Config().GetBeepAfterMeas())
    Beep();
  // The rest happens only when a listener answers 1. The index is then moved to the end, and
  // traces are saved automatically unless the user stopped the run.
  if (!running && finishedSource.Send(reinterpret_cast<WPARAM>(this), 0) == 1) {
    m_CurrentWavelengthIndex = MEASURE_WAVELENGTHSNUM;
    if (!stoppedByUser)
      GetAppMeasurementView().AutoSaveMeasuredTraces();
    stepStateSource.Post(1, 0);
  }
}

void TMeasure::Beep(int32_t tone, DWORD durationMs) const
{
  constexpr DWORD kSoundOn = 0x80052003;
  constexpr DWORD kTone = 0x8005200F;
  constexpr DWORD kSoundOff = 0x80052007;
  HANDLE beeper = CreateFileW(u"BPR1:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  DWORD returned = 0;
  int32_t toneWord = tone;
  DeviceIoControl(beeper, kSoundOn, nullptr, 0, nullptr, 0, &returned, nullptr);
  DeviceIoControl(beeper, kTone, nullptr, 0, &toneWord, sizeof toneWord, &returned, nullptr);
  // Blocks the calling thread for as long as the tone sounds; the sound lasts until the off
  // request after it.
  Sleep(durationMs);
  DeviceIoControl(beeper, kSoundOff, nullptr, 0, nullptr, 0, &returned, nullptr);
  if (beeper != INVALID_HANDLE_VALUE)
    CloseHandle(beeper);
}

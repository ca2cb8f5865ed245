// The measurement flow: on a worker thread of its own it chooses the
// enabled units, checks the fibre for foreign light and the connection,
// drives the engine step by step under the instrument lock, prepares and
// analyses every trace and hands it to the windows through its nine
// message sources.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "devui/MessageSource.h"
#include "mfc/CString.h"

class CCEMorvikReflectDoc;
class TSorData;
class CRef;

// Window messages of the measurement (sent, except the posted step state).
enum MeasureMessage : UINT {
  WM_MEAS_STARTED = WM_USER + 29,
  WM_MEAS_ERROR = WM_USER + 30,
  WM_MEAS_STEP_STATE = WM_USER + 31,
  WM_MEAS_FINISHED = WM_USER + 32,
  WM_MEAS_NEW_TRACE = WM_USER + 33,
  WM_MEAS_TRACE_UPDATE = WM_USER + 34,
  WM_MEAS_COMPLETED = WM_USER + 35,
  WM_MEAS_RAW_DATA = WM_USER + 36,
  WM_MEAS_LIVE_FIBER = WM_USER + 37,
};

class TMeasure {
public:
  static constexpr int32_t MEASURE_WAVELENGTHSNUM = 4;
  static constexpr int32_t kRunCounterStart = 5000;
  // Engine answers the flow looks at.
  static constexpr int32_t kAcquisitionComplete = 10001;
  static constexpr int32_t kStopAfterEnd = 875;
  // Sent as the error of a run the binding cannot drive (no MeasStep or
  // MeasStop entry).
  static constexpr int32_t kNoStepEntries = 1;
  // Sent as the error of a run in which no unit is chosen for measurement
  // (outside the engine's codes, which are positive).
  static constexpr int32_t kNoUnitChosen = -100;

  // The engine binding must exist ("ModuleDll != NULL"). The document is
  // the one the run measures for; it outlives the measurer.
  explicit TMeasure(CCEMorvikReflectDoc& document);
  TMeasure(const TMeasure&) = delete;
  TMeasure& operator=(const TMeasure&) = delete;
  virtual ~TMeasure();

  MessageSource startedSource{WM_MEAS_STARTED};
  MessageSource errorSource{WM_MEAS_ERROR};
  MessageSource stepStateSource{WM_MEAS_STEP_STATE};
  MessageSource rawDataSource{WM_MEAS_RAW_DATA};
  MessageSource finishedSource{WM_MEAS_FINISHED};
  MessageSource newTraceSource{WM_MEAS_NEW_TRACE};
  MessageSource traceUpdateSource{WM_MEAS_TRACE_UPDATE};
  MessageSource completedSource{WM_MEAS_COMPLETED};
  MessageSource liveFiberSource{WM_MEAS_LIVE_FIBER};

  // UI thread.
  void Start();
  void Reset();
  void RequestStop();
  // Releases the instrument lock and, while a run goes on, asks its thread
  // to stop; unlike RequestStop the run does not count as stopped by the
  // user, and nothing is done when nothing runs.
  void RequestStopIfRunning();
  // Starts the worker thread on this object (the document's start does the
  // same after its own steps). False when the thread could not start.
  bool StartThread();
  // Waits, serving sent messages, until the worker thread has ended.
  void JoinThread();
  // True when no run's thread is left to join or it has returned (a
  // refused run ends without a completion message).
  bool HasThreadEnded() const;
  bool IsRunning() const { return running; }
  bool IsCompleted() const { return m_CurrentWavelengthIndex == MEASURE_WAVELENGTHSNUM; }
  bool IsStoppedByUser() const { return stoppedByUser; }
  int32_t GetMeasuringCount() const { return measuringCount; }
  int32_t GetMeasurementNumber() const { return measurementNumber; }
  bool IsUnitDone(int32_t index) const { return unitDone.at(static_cast<size_t>(index)); }
  // 1 success or no service, 0 failure (or the lock not had in time), 2 done
  // otherwise.
  int32_t RunAutoSetup();

  static UINT MeasureThread(LPVOID parameter);

  // Engine services of the flow.
  int32_t GetOnBoardUnitsNum() const;
  CString GetOnBoardUnitName(int32_t index) const;
  void SelectUnit(int32_t index) const;
  bool IsUnitEnabled() const;
  int32_t GetCurrentUnit() const;
  void SetLMax(int32_t value) const;
  void ApplyParameters() const;

  // Steps of the flow, public for the tests that check them alone.
  // True when the fibre carries light (the run is then refused).
  bool CheckLiveFiber();
  bool CheckConnectionQuality(float reflectance, float loss) const;
  void PrepareTrace(TSorData& trace, int32_t unitIndex, bool autoMode) const;
  void AnalyseTrace(TSorData& trace, int32_t mode) const;
  void SetAcquisitionWindow(const TSorData& trace) const;
  void OnMeasurementEnded();
  void Beep(int32_t tone = 2000, DWORD durationMs = 1000) const;
  // The name of the first trace of a unit.
  CString MakeTraceName(uint32_t wavelength) const;

  // Written by the document's stop request.
  // Set by the UI thread, read by the worker.
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> stoppedByUser{false};
  int32_t m_CurrentWavelengthIndex = MEASURE_WAVELENGTHSNUM;

private:
  struct UnitChoice {
    bool found = false;
    int32_t lmax = 0;
    float reflectance = 0.0f;
    float loss = 0.0f;
  };

  // Each step gives false when the run ended there.
  void Run();
  bool FibreAllowsRun(int32_t initialUnit, const UnitChoice& choice);
  bool FindFirstEnabledUnit(int32_t initialUnit, UnitChoice& choice);
  bool AskAboutConnection(int32_t initialUnit, const UnitChoice& choice);
  void RefuseRun(int32_t initialUnit);
  bool MeasureUnit(int32_t initialUnit, const UnitChoice& choice, bool& stoppedUnit);
  void HandleData(TSorData& trace, bool& firstData);
  void EndUnit(TSorData* trace, bool received);
  void SendNewTrace(TSorData& trace);
  void SendTraceUpdate(const TSorData& trace);
  void FillTemplateFields(TSorData& trace) const;
  int32_t Service(int32_t code, void* in, void* out) const;
  std::vector<CString> UnitNames() const;
  void ReleaseLockForStop();

  CCEMorvikReflectDoc& document;
  int32_t measuringCount = 0;
  // Set by the worker, read by the UI thread.
  std::atomic<bool> running{false};
  int32_t measurementNumber = -1;
  std::vector<bool> unitDone;
  // The thread of the current run, kept so that it can be joined.
  CWinThread* thread_ = nullptr;
  bool powerQueryFailed_ = false;
};

// The power in tenths of dBm as the live-fibre question carries it.
int32_t PowerInTenths(double power);
// value x 1000 + 0.5, held to 0..65535 and truncated.
uint16_t ThresholdWord(double value);

// The working state of one analysis request: the trace (not owned), the
// thresholds, the event candidates and the summary values of the detection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/FilterCandidate.h"
#include "analysis/TAutoEvent.h"
#include "analysis/TTH.h"
#include "sor/SorLinearPointsView.h"
#include "sor/TQdArray.h"
#include "sor/TSorBlockDataPoints1SF.h"

class TSorData;
class SectionStepScans;
class WorkingDataPoints;
class TSorBlockKeyEvents1E;
class TIni;
class TRFTSLevel;
class TSorBlockRFTSEvents1E;
class TThresholdsRFTSSet;
struct TAutoData;
struct FilterSections;

class TAutoAnalyzer {
public:
  TAutoAnalyzer();
  ~TAutoAnalyzer() = default;
  TAutoAnalyzer(const TAutoAnalyzer&) = delete;
  TAutoAnalyzer& operator=(const TAutoAnalyzer&) = delete;

  TSorData* Trace = nullptr;  // not owned
  TTH Thresholds;
  TQdArray<TAutoEvent> Events;  // owned candidates, one per event
  // A step the detection found inside an event's recovery tail: where (km)
  // and its loss, measured on the backscatter under the tail. The key-event
  // table measures the event before it and the step together.
  struct TailStep {
    double Dist = 0;
    double Loss = 0;
    double Noise = 0;  // the spread of the loss's reading, dB
  };
  std::vector<TailStep> TailSteps;
  // Steps the detection kept to measure the lines beside them by, though
  // their loss stays under the trace's loss threshold (km), and the key
  // events made of them: they are not reported.
  std::vector<double> UnreportedDists;
  std::vector<const TSorBlockKeyEvents1E*> UnreportedEvents;
  // Losses the end search dropped as under the loss threshold (km): a line
  // fitted across one reads the event before it low by a share of it.
  std::vector<double> PrunedStepDists;
  // Set while the detection keeps steps under the loss threshold for their
  // lines and leaves the judging of them to the table (the desktop's
  // filter path).
  bool TableJudgesLosses = false;

  // Summary values and working values set by the detection.
  int32_t PointCount = 0;
  double EndSlope = 0;          // dB/km
  double FibreAttenuation = 0;  // dB/km
  double FirstEdgeSlope = 20.0;
  double ResponseRate = 0;
  double RefHeight = 0;   // dB
  double PolarLevel = 0;  // dB
  double RiseTime = 0;    // 100 ps
  int32_t PulsePoints = 0;
  int32_t ZonePoints = 0;
  int32_t LongZonePoints = 0;
  double WalkStartDist = 0;   // km
  double EndDistance = 0;     // km
  double FrontDistance = 0;   // km
  double FloorLevel = 0;      // dB
  double FrontPeakLevel = 0;  // dB
  double FrontEndTime = 0;    // 100 ps
  double EndPeakLevel = 0;    // dB
  double DeadZone05 = 0;      // km
  double DeadZone01 = 0;      // km
  double LaunchLevel = 0;     // dB
  double LastLineLevel = 0;   // dB
  double DynamicRange = 0;    // dB
  double TotalLoss = 0;       // dB

  // Monitoring settings of one comparison, loaded from the base trace's
  // named parameters when a comparison starts; 0 until then.
  double EvtDetectDeltaCT = 0;    // dB/km
  double EvtSearchStep = 0;       // km
  double EvtDetectDeltaLen = 0;   // km
  double EvtRDetectDeltaLen = 0;  // km
  double AutoLT = 0;              // dB
  double AutoRT = 0;              // dB
  double AutoCT = 0;              // dB/km
  double AutoET = 0;              // dB
  double NoLinkDistance = 0;      // km
  double NoLinkDeltaDB = 0;       // dB
  double EventRT = 0;             // dB
  bool CorrectMarkers = false;
  double EvtChangeLT = 0;  // dB
  double EvtChangeCT = 0;  // dB/km
  double EvtChangeET = 0;  // dB

  // --- support operations of detection and classification (AnalyzerSupport*.cpp) ---
  // Accuracy (dB) of an n-point mean d dB above the noise, at least 0.002.
  static double MeanAccuracy(double d, int32_t n);
  // Height above the noise at which one point has accuracy a.
  static double LevelForAccuracy(double a);
  static double LevelForAccuracyAt(double b, double a);
  // Points whose mean reaches accuracy a at d dB above the noise (<= 32767).
  static int32_t PointsForAccuracy(double d, double a);
  double DetectionLevel(double level, int32_t n) const;
  // The window rule: PointsForAccuracy compressed above 20, held to lo .. hi.
  int32_t WindowForLevel(double level, double a, int32_t lo, int32_t hi) const;
  double PulseAccuracy() const;
  double MeanLevel(int32_t i, int32_t k, int32_t linear) const;
  static double MeanLevelBetween(const TSorData& trace, double t, double dt, int32_t linear);
  // Mean of the k points from i from the mean of the k points from i - 1.
  double SlideMean(int32_t i, int32_t k, int32_t linear, double previous) const;
  float SlideMeanFloat(const SorLinearPointsView& linearValues, int32_t i, int32_t k, int32_t linear,
                       float previous) const;
  double LowestIn(int32_t i, int32_t w, int32_t& index) const;
  double HighestIn(int32_t i, int32_t w, int32_t& index) const;
  double HighestLevelIn(int32_t i, int32_t w) const;
  double SlopeBetweenWindows(int32_t a, int32_t b, int32_t w) const;
  int32_t BackBelow(int32_t i, double level, int32_t limit) const;
  int32_t BackAbove(int32_t i, double level) const;
  int32_t ForwardAbove(int32_t i, double level) const;
  TAutoEvent* AppendEvent(TAutoEvent* event, TAutoEvent* record);
  void SetPeak(int32_t i, int32_t w, TAutoEvent& event) const;
  static void RefitLeadIn(const TSorData& trace, TAutoEvent& event);
  static void FitLeadInPoints(const TSorData& trace, TAutoEvent& event);
  // The lead-in line refitted through means of w points.
  void RefitLeadInWindow(TAutoEvent& event, int32_t w) const;
  bool IsPlausibleAttenuation(double x) const;
  void LowerEdgeSlope(double x);
  int32_t FindDropStart(int32_t i, int32_t end) const;
  int32_t BackOverRise(int32_t i, int32_t limit, double d) const;
  int32_t BackWalkLimited(int32_t i, int32_t limit, double a) const;
  void SectionAccuracy(int32_t a, int32_t b, double& accuracy, double& slope) const;
  void LocalAccuracy(int32_t i, int32_t w, int32_t limit, double& accuracy, double& slope) const;
  int32_t FindDip(int32_t a, int32_t b, int32_t w, int32_t n) const;
  int32_t FindRiseAboveSloped(int32_t start, int32_t end, double level, double slope, int32_t w) const;
  int32_t FindSlopeStretch(int32_t start, int32_t w, int32_t end, double high, double low) const;
  void BlendSectionLevels();
  int32_t MergeTrailingEvents(int32_t from, float lossHigh, float lossLow, bool keep);
  void BridgeDoubledReflections();
  static double PeakWidthBetween(const TSorData& trace, double from, double to);
  // Largest step between two w-point windows a lag apart, less (lag + w) x
  // slope (dB per point); position gets the step's point (start when no
  // window fits, the step then 0).
  double FindStepWithLag(double limit, int32_t& position, int32_t start, int32_t end, int32_t w, int32_t lagMin,
                         int32_t lagMax, double slope) const;
  // The largest step between t1 and t2 (100 ps) per time unit.
  double StepPerTime(double t1, double t2) const;
  // The verdict on the measured end-to-end loss in trace's RFTSEvents.
  static void CheckLinkLoss(const TSorData& base, TSorData& trace, const TSorData& measured, const TRFTSLevel& level);
  // Distance (km) from d to where the trace rises above the event's raised
  // lead-in line walking back from its start; 0 when it never does.
  static double LineCrossingBefore(const TSorData& trace, double d, const TAutoEvent& event, double offset);
  // Start of the n-point window highest above the refitted lead-in line
  // (0 when none is above it); that height becomes PeakLevel.
  int32_t FindBump(TAutoEvent& event, int32_t n) const;

  // --- event search (EventSearch.cpp) ---
  int32_t FindNextEvent(int32_t s, int32_t n, double k, TAutoEvent& event);
  struct NextEventSearch;
  int32_t FindLevelBelow(int32_t s, float y, int32_t w, float f) const;
  int32_t FindLossStep(double tH, double tL, int32_t s, int32_t e, int32_t w, int32_t m0, int32_t m1, double fs,
                       float& out) const;
  TSorData* BuildModelTrace() const;

  // --- section fit and event record (SectionEvent.cpp) ---
  TAutoEvent* BuildSectionEvent(TAutoEvent* prev, int32_t startPoint, int32_t endPoint, int32_t pulsePoints, float step,
                                int32_t hintPoint, char kind);
  TAutoEvent* MakeEvent(TAutoEvent* prev, int32_t fitStart, int32_t fitEnd, int32_t eventPoint, int32_t pulsePoints,
                        float step, double lineStartLevel, double lineEndLevel);

  // --- event walk, fibre end, detection (EventWalk.cpp, FibreEnd.cpp, EventDetection.cpp) ---
  void WalkEvents(TAutoEvent& endRecord, int32_t start, double deadTime);
  // The walk's steps: from loss step to loss step while the level stays
  // above stop (the last point reached), the step found settled against the
  // level's accuracy, the end record filled at the last point, an end that
  // echoes the reflections before it dropped, and the end moved to where
  // the level crosses the floor.
  int32_t WalkLossSteps(TAutoEvent& endRecord, int32_t start, double ma, double stop, double dx, double t1, double& k,
                        int32_t& w);
  int32_t SettleLossStep(int32_t p, int32_t sp, int32_t c, int32_t w, double stop, double& k, float& tN,
                         float& lastStep);
  void FinishEndRecord(TAutoEvent& endRecord, int32_t start, int32_t final, int32_t w);
  void DropEndEcho(TAutoEvent& endRecord, double stop, double dx);
  void EndAtFloorCrossing(TAutoEvent& endRecord, int32_t start, int32_t final, int32_t w);
  int32_t RecheckSection(int32_t startPoint, int32_t endPoint, int32_t& eventPoint, double& step);
  // Merges the records that lose too little into the next one, or whose
  // plain step lies inside the noise of the two lines it stands between,
  // and cuts the list at the end.
  void FindFibreEnd(double lossThreshold);
  // True when no record from i on has a peak standing out of the noise
  // above the floor.
  bool NoiseFrom(int32_t i, double floor) const;
  // True when every record from i on is an echo of the reflections before
  // record i (at a + c - b for reflections b < a <= c, the front among the
  // b) or, the last one, loses no more than lossThreshold.
  bool EchoesOrNothingFrom(int32_t i, double lossThreshold) const;
  // Standard deviation of the step between a record's lead-in line and the
  // next record's, at the event, from the measured points' scatter about
  // each line; 0 when a line is too short or too long to fit. Correlated,
  // the scatter of neighbouring points that move together counts as such.
  double StepNoiseBetweenLines(const TAutoEvent& e, const TAutoEvent& x, bool correlated = false) const;
  // The same, correlated, or what the longer line's fibre shows for lines
  // as short as the shorter one (LineEndScatter), whichever is larger; 0
  // where a line is too short or too long to fit.
  double StepNoiseAsFibreShows(const TAutoEvent& e, const TAutoEvent& x) const;
  // A step smaller than this many standard deviations of the lines' noise
  // at the event is no step the trace shows.
  static constexpr double StepAboveLineNoise = 3.0;
  void SplitSections();
  char FindHiddenEvent(TAutoEvent& candidate, TAutoEvent& record);
  int32_t DetectEvents();
  int32_t DetectByFilter();
  // The filter path's steps: the filter's candidates, the stretches between
  // them split at the splices inside, a record per section, and the floor
  // behind the last candidate with the last record's loss down to it.
  void RunFilterForCandidates(FilterSections& f);
  void MarkStepsUnderLossThreshold();
  void SplitIntoSections(FilterSections& f);
  void BuildSectionEvents(FilterSections& f);
  void FloorBehindLastCandidate(FilterSections& f);
  // Adds the launch and the fibre end to the filter's candidates where its
  // search missed them (the trace shows backscatter before the first or
  // behind the last).
  void LaunchAndEndCandidates(FilterCandidate* cand, int32_t& n, int32_t capacity, double floor) const;
  // Adds reflections standing well out of the noise between two candidates
  // that the search did not see.
  void AddMissedReflections(FilterCandidate* cand, int32_t& n, int32_t capacity, double floor) const;
  // Drops closing candidates that are weak rises behind a strong one with
  // no fibre in between.
  void DropCandidatesBehindTheEnd(FilterCandidate* cand, int32_t& n, double floor) const;
  // Whether points from to to carry backscatter: a line of a fibre's
  // attenuation above the floor.
  bool IsFibreStretch(int32_t from, int32_t to, int32_t w, double floor) const;
  // Moves an end found where the trace reaches the floor back onto a strong
  // reflection behind which no fibre follows (a receiver's recovery tail).
  void FibreEndBeforeRecoveryTail(int32_t from, int32_t lit, int32_t pulse, int32_t w, double floor,
                                  FilterCandidate& end) const;
  // A rise that the candidate search split in two (the first part without
  // a fall, the second starting where it stops, the level never falling in
  // between) is one reflection again.
  void JoinSplitRises(FilterCandidate* cand, int32_t& n) const;
  // Moves each reflective record's event to the leading edge of its rise.
  void PlaceReflectionEdges();
  // That for one record, when a reflection stands near its event.
  void PlaceReflectionEdge(int32_t index);
  // Moves each plain step to where it starts: where a ramp of the pulse's
  // length fits the measured points best, else half a pulse before its
  // half-way point in linear power.
  void PlaceStepEdges();
  // The first point of that ramp searched from lo to hi, between lines
  // fitted with it on the measured points from first and up to last; -1
  // when they cannot be fitted.
  int32_t StepRampStart(WorkingDataPoints& measured, int32_t lo, int32_t hi, int32_t first, int32_t last) const;
  // Marks as possibly doubled the reflections without loss that lie where
  // an echo of a stronger reflection off the front or another reflection
  // comes back, and only those.
  void MarkEchoes();
  // Inserts the loss steps inside the records' lead-in sections that
  // stand out of the noise and above the loss threshold.
  void FindStepsInSections();
  // A plain step at point at, its line from point from, inserted before
  // record i, whose line then starts at point restart at the earliest.
  TAutoEvent& InsertStepBefore(int32_t i, int32_t from, int32_t at, double step, int32_t restart);
  // Inserts before record i the step at point at of its section [a, b)
  // when it stands out there; false when it does not. The scans hold the
  // window steps the search took along the trace.
  bool TryStepInSection(int32_t i, int32_t a, int32_t b, int32_t at, SectionStepScans& scans);
  // Inserts before reflection record i a step that falls in the last
  // pulses before its rise, too close to it for the windows of the section
  // search, in its section [a, b); false when none stands out there.
  bool TryStepAtFoot(int32_t i, int32_t a, int32_t b, SectionStepScans& scans);
  // Merges plain step record i into the next one when, measured between
  // the step found in front of it and the next record, it is no step.
  void DropStepExplainedBefore(int32_t i, int32_t pulse);
  // Loss steps inside the recovery tail behind an event, where the trace
  // has not settled onto the fibre's line yet.
  void FindStepsInTails();

  // --- key-event table and driver (KeyEventTable.cpp, AnalyseTrace.cpp) ---
  // With orlFromEnd the link's ORL is left to the recomputation of the end
  // event that closes the table (CalcAllEvents), which works it out again.
  void FillKeyEvents(bool orlFromEnd = false);
  // The end's 'E' or 'O' from its loss once recomputed: the record's loss
  // before it may lie far below what the end really loses.
  void CodeEndOnFinalLoss();
  // A step inside the tail of the event before it has no line of fibre
  // between the two: the event before was measured with the step, so the
  // step takes its own loss from the detection and the event before the rest.
  void ShareTailStepLosses();
  // The unreported steps leave the table; the lines beside them keep
  // stopping short of them.
  void DropUnreportedEvents();
  void ClassifyEvent(TSorBlockKeyEvents1E& keyEvent, double peakLevel, double baseLevel, char kind);
  // False, the trace left as it was and Refusal saying why, for a trace of
  // more points than AnalysisMaxPoints.
  bool AnalyseTrace(TSorData* trace, const TTH* thresholds);
  // The most points analysed: as many as a trace file holds in a group.
  // Past them the results drift (at 2,000,000 points the end's reflection
  // is lost, events move by metres and more with the points).
  static constexpr int32_t AnalysisMaxPoints = SorMaxGroupPoints;
  std::string Refusal;
  void AnalyseWithTraceThresholds(TSorData* trace);
  // The summary values and every record in "Main" and "Line<i>" sections.
  int WriteSummary(TIni& ini) const;
  // The ini file's save status (0 saved).
  int SaveSummary(const char* fileName) const;

  // --- monitoring comparison (MonitoringComparison.cpp, MonitoringDeviations.cpp) ---
  // 1, 10002, 10003 or 10004, also stored as the trace's MonitorResult.
  int32_t CompareWithBase(TSorData* base, TSorData* trace, bool reevaluate);
  void LoadMonitoringSettings(TSorData& base);
  // 1 with the active level of the base, else 10003 (stored in the trace).
  int32_t SetUpComparison(TSorData& base, TSorData& trace, TRFTSLevel*& level);
  void StoreMonitoringThresholds(TSorData& trace, TSorData& base) const;
  bool IsComparable(TSorData& base, TSorData& trace) const;
  double GetMonitoredEnd(TSorData& base) const;
  static int32_t FindEventAt(TSorData& trace, double time);
  bool IsNearPosition(double time, TSorData& rangeTrace, TSorBlockKeyEvents1E& event) const;
  TSorBlockKeyEvents1E* FindCounterpart(TSorData& rangeTrace, TSorData& trace, TSorBlockKeyEvents1E& event) const;
  // The monitored event is taken strictly by index (none past the end).
  bool MatchEvent(int32_t i, TSorData& base, TSorData& trace, const TRFTSLevel& level, TSorBlockKeyEvents1E*& baseEvent,
                  TSorBlockKeyEvents1E*& traceEvent, TSorBlockRFTSEvents1E*& monitoredEvent,
                  TThresholdsRFTSSet*& thresholds) const;
  static void SetEventPassFail(TSorBlockRFTSEvents1E& monitoredEvent, const TThresholdsRFTSSet& thresholds,
                               TSorData& trace);
  static void ClearMonitoringResult(TSorData& trace);
  void CompareEventLevels(TSorData& base, TSorData& trace, TSorBlockRFTSEvents1E& monitoredEvent,
                          const TThresholdsRFTSSet& thresholds, TSorBlockKeyEvents1E& baseEvent,
                          TSorBlockKeyEvents1E& event) const;

  // --- monitoring end check and new events (MonitoringEndCheck.cpp) ---
  void StoreAutoThresholds(TSorData& trace) const;
  bool EventChanged(TSorData& base, TSorData& trace, int32_t k) const;
  bool SectionSlopeChanged(TSorData& base, TSorData& trace, double start, double end) const;
  // The inserted event (owned by the trace), or null when it lies outside it.
  TSorBlockKeyEvents1E* InsertEvent(TSorData& trace, TSorBlockKeyEvents1E& event, bool markFail);
  std::unique_ptr<TSorBlockKeyEvents1E> FindTraceEnd(TSorData& base, TSorData& trace);
  void CheckFibreEnd(TSorData& base, TSorData& trace, double& endTime, double& endLimit, int32_t& result);
  void FindNewEvents(TSorData& base, TSorData& trace, double endLimit);
  void TrimEventsBeyond(TSorData& trace, double endTime);

  // --- trace end straightening (TraceEndStraightening.cpp) ---
  // Points before t1 become a line of the slope (dB/km) ending at the
  // smoothed level there; behind t2 the trace falls along it to the lowest
  // display level.
  void StraightenTraceEnds(TSorData* trace, double t1, double t2, double slope);

  // --- section rescan (SectionRescan.cpp) ---
  // Splits lead-in sections at steps the detection missed and measures the
  // last record's loss again. Nothing on an empty list; a section of one
  // point is left as it is.
  void RescanSections();

  // --- request dispatch (AnalyzerService.cpp) ---
  // The module's dispatch on this object; flags is read for code 2 only.
  int32_t Service(uint32_t code, const uint32_t* flags, TAutoData* args);
};

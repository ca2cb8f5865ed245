// One analysed trace scored against its reference events: which events
// were found where a technician would see them, and how far their values
// lie from the truth.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ReferenceEvents.h"

class TSorData;

enum class AnalysisPath {
  Desktop,  // thresholds from the trace, the detection's own end threshold
  Fixed,    // the thresholds the measurement engine passes after a measurement
};

const char* PathName(AnalysisPath path);

// Analyses the trace in place on the path.
void RunAnalysis(TSorData& trace, AnalysisPath path);

// An event of the analysis result.
struct FoundEvent {
  double positionM = 0;
  double lossDb = 0;
  double reflectanceDb = 0;
  char code = '0';  // first character of the code: 0, 1, 2, d, D
  bool end = false;
  char position = 'F';         // second character of the code: F, E, O
  bool markedDoubled = false;  // reported as a possible echo
  int16_t aci = 0;
};

struct EventScore {
  ReferenceEvent ref;
  bool counted = false;  // above the thresholds in force and resolvable in the noise
  int32_t found = -1;    // index into TraceScore::found
  double positionErrorM = NoValue;
  double lossErrorDb = NoValue;
  double reflectanceErrorDb = NoValue;
  bool saturatedAsBound = false;  // a saturated reflection reported saturated, its value a lower bound
};

struct TraceScore {
  std::string label;   // link or file name
  std::string source;  // sorgen, otdrmeasure or maker
  uint64_t seed = 0;
  AnalysisPath path = AnalysisPath::Desktop;
  double pulseNs = 0;
  double spacingM = 0;
  double toleranceM = 0;
  double lossThresholdDb = 0;
  double reflectanceThresholdDb = 0;
  bool fromMaker = false;

  std::vector<FoundEvent> found;  // the front is found[0]
  std::vector<EventScore> events;
  int32_t falsePositives = 0;  // found events standing for nothing (ghosts included)
  int32_t ghostsReported = 0;  // of those, echoes not marked as such
  int32_t clampedSlopes = 0;   // attenuations at the 16-bit limit
  bool hasEnd = false;
  bool endFound = false;
  double endThresholdDb = 0;
  // The found end coded as its loss says: 'E' at or above the end
  // threshold, 'O' (out of range) below it.
  bool endCodedRight = false;
  double endErrorM = NoValue;
  double endToEndErrorDb = NoValue;
  bool frontReflective = false;
  bool frontSaturated = false;
  double frontLossDb = NoValue;
  double frontReflectanceErrorDb = NoValue;
};

// Matches the events of an analysed trace to the reference; the trace
// must carry the analysis result.
TraceScore ScoreAnalysedTrace(const TSorData& analysed, const ReferenceSet& ref);

// Copies the trace, analyses the copy on the path and scores it.
TraceScore AnalyseAndScore(const TSorData& trace, const ReferenceSet& ref, AnalysisPath path);

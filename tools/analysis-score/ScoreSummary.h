// Totals of many scored traces, the quality targets they are held to, and
// their text and machine-readable forms.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "TraceScore.h"

struct ErrorStats {
  size_t count = 0;
  double median = 0;
  double p90 = 0;
  double max = 0;
};

// Statistics of the magnitudes of the values.
ErrorStats MagnitudeStats(std::vector<double> values);

struct Tally {
  int32_t counted = 0;
  int32_t found = 0;
  double Rate() const { return counted > 0 ? static_cast<double>(found) / counted : 1.0; }
};

struct ScoreTotals {
  int32_t traces = 0;
  Tally recall;
  std::map<std::string, Tally> byKind, byPulse, bySpacing, bySnr;
  int32_t truePositives = 0;  // found events standing for a true event
  int32_t falsePositives = 0;
  int32_t ghostsReported = 0;
  int32_t clampedSlopes = 0;
  int32_t grossLossErrors = 0;  // true step below 0.5 dB, error above 1 dB
  std::vector<double> positionIsolatedM, positionIsolatedScaled, positionAllM;
  std::vector<double> lossIsolatedDb, lossAllDb;
  std::vector<double> reflectanceIsolatedDb, reflectanceAllDb;
  int32_t saturated = 0, saturatedAsBound = 0;
  int32_t tracesWithEnd = 0, endsFound = 0, endsCodedRight = 0;
  std::vector<double> endErrorM;
  int32_t tracesWithTotal = 0, totalsWithin = 0;
  std::vector<double> endToEndDb;
  int32_t fronts = 0, frontsWithoutLoss = 0;
  std::vector<double> frontLossDb, frontReflectanceDb;

  void Add(const TraceScore& s);
  double Precision() const
  {
    const int32_t all = truePositives + falsePositives;
    return all > 0 ? static_cast<double>(truePositives) / all : 1.0;
  }
};

struct TargetCheck {
  std::string name;
  double value = 0;
  std::string limit;  // the target as text
  bool pass = false;
  bool applies = true;  // false when nothing was there to judge
};

// The quality targets on synthetic traces, or, for other makers'
// traces, every shown event found with its loss within 0.1 dB.
std::vector<TargetCheck> CheckTargets(const ScoreTotals& t, bool maker);

void PrintTraceTable(const std::vector<TraceScore>& scores, FILE* out);
void PrintEventDetails(const TraceScore& s, FILE* out);
void PrintTotals(const std::string& title, const ScoreTotals& t, const std::vector<TargetCheck>& checks, FILE* out);
// JSON: for each group (path, or path and source) its totals and targets,
// and one line per trace.
std::string SummaryJson(const std::map<std::string, ScoreTotals>& groups,
                        const std::map<std::string, std::vector<TargetCheck>>& checks,
                        const std::vector<TraceScore>& scores);

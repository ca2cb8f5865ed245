// Runs the scoring: link descriptions through the synthetic trace maker
// (and, when asked, the simulated instrument) at several seeds, or trace
// files that carry another maker's events, on each analysis path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TraceScore.h"

struct ScoreOptions {
  std::vector<uint64_t> seeds{1, 2, 3};
  std::vector<AnalysisPath> paths{AnalysisPath::Desktop, AnalysisPath::Fixed};
  std::string otdrmeasure;  // the simulated instrument's program; empty: not used
  std::string workDir;      // where the instrument's measurements go
};

// A link description scored at every seed on every path.
bool ScoreLink(const std::string& linkPath, const ScoreOptions& options, std::vector<TraceScore>& out,
               std::string& error);
// The link measured by the simulated instrument at every seed.
bool ScoreMeasuredLink(const std::string& linkPath, const ScoreOptions& options, std::vector<TraceScore>& out,
                       std::string& error);
// A trace file scored against the events stored in it.
bool ScoreTraceFile(const std::string& sorPath, const ScoreOptions& options, std::vector<TraceScore>& out,
                    std::string& error);
// The .link and .sor files of a folder (sorted), or the path itself.
std::vector<std::string> ExpandInputs(const std::string& path);

/*
 * Obtains a trace and its matching ReferenceSet, then has AnalyseAndScore judge the trace on each
 * chosen path, appending the results to the caller's list. The reference comes from the link's own
 * truth for synthetic and simulated measurements, and from the stored events for a trace file. The
 * level range of a trace is computed before its levels are read or scored. On failure the
 * functions return false with a message, and scores already appended for earlier seeds stay in the
 * list.
 */
#include "ScoreRun.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ReferenceEvents.h"
#include "SyntheticTrace.h"
#include "analysis/TraceAccess.h"
#include "otdr/LinkDescription.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

namespace fs = std::filesystem;

namespace {

// The open status is tested before reading and the stream status again after it, because a read
// can fail without throwing. A file that reads well but holds no data points is refused too.
bool ReadTrace(const std::string& path, TSorData& trace, std::string& error)
{
  TSorFile stream("rb", path.c_str());
  if (stream.GetStatus() == SorStatusOpenFailed) {
    error = "cannot open " + path;
    return false;
  }
  try {
    trace.Read(stream);
  } catch (...) {
    error = path + ": impossible count in the file";
    return false;
  }
  if (stream.GetStatus() != SorStatusOk || trace.DataPoints->GetPointsCount() <= 0) {
    error = path + ": not a readable trace with data points";
    return false;
  }
  trace.ComputeLevelRange();
  return true;
}

// The same trace and reference serve each path, so differences between the paths come from the
// analysis alone.
void AddScores(const TSorData& trace, const ReferenceSet& ref, const ScoreOptions& o, const std::string& source,
               uint64_t seed, std::vector<TraceScore>& out)
{
  for (AnalysisPath p : o.paths) {
    TraceScore s = AnalyseAndScore(trace, ref, p);
    s.source = source;
    s.seed = seed;
    out.push_back(std::move(s));
  }
}

}  // namespace

bool ScoreLink(const std::string& linkPath, const ScoreOptions& o, std::vector<TraceScore>& out, std::string& error)
{
  LinkDescription link;
  if (!LoadLinkDescription(linkPath, link, error)) {
    error = linkPath + ": " + error;
    return false;
  }
  // A nameless link takes its file name without the extension: "links/a.link" becomes "a".
  if (link.link.name.empty())
    link.link.name = fs::path(linkPath).stem().string();
  // The seed is the only thing changed between rounds, so each round is another acquisition of the
  // same link.
  for (uint64_t seed : o.seeds) {
    link.acquisition.seed = seed;
    const SyntheticTrace synthetic = AcquireSyntheticTrace(link);
    TSorData trace;
    FillSorData(synthetic, 1, 2, trace);
    trace.ComputeLevelRange();
    ReferenceSet ref;
    if (!ParseTruth(FormatTruth(synthetic), trace, ref, error))
      return false;
    AddScores(trace, ref, o, "sorgen", seed, out);
  }
  return true;
}

bool ScoreMeasuredLink(const std::string& linkPath, const ScoreOptions& o, std::vector<TraceScore>& out,
                       std::string& error)
{
  LinkDescription link;
  if (!LoadLinkDescription(linkPath, link, error)) {
    error = linkPath + ": " + error;
    return false;
  }
  // This name also forms the folder and the name of the trace read back: "measured" with seed 2
  // gives the folder "measured-2" and the file "measured.sor".
  const std::string name = link.link.name.empty() ? "measured" : link.link.name;
  for (uint64_t seed : o.seeds) {
    const fs::path dir = fs::path(o.workDir) / (name + "-" + std::to_string(seed));
    std::error_code ec;
    // The error code is not looked at here: if the folder is missing, the shell cannot open the
    // log inside it and the command below fails.
    fs::create_directories(dir, ec);
    // The instrument chooses its own range, spacing and averages: the
    // truth comes from the same link at the measured trace's scale.
    const std::string command = "'" + o.otdrmeasure + "' --link '" + linkPath + "' --seed " + std::to_string(seed) +
                                " --out '" + dir.string() + "' > '" + (dir / "otdrmeasure.log").string() + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
      error = "otdrmeasure failed on " + linkPath + " (see " + (dir / "otdrmeasure.log").string() + ")";
      return false;
    }
    TSorData trace;
    if (!ReadTrace((dir / (name + ".sor")).string(), trace, error))
      return false;
    LinkDescription scaled = link;
    scaled.acquisition.seed = seed;
    // The instrument stores its own trace: no user origin set in the file.
    scaled.userOffsetM = 0;
    const SyntheticTrace synthetic = AcquireSyntheticTrace(scaled);
    ReferenceSet ref;
    if (!ParseTruth(FormatTruth(synthetic), trace, ref, error))
      return false;
    // Positions at the measured trace's group index; the measured trace's
    // own floor for the signal-to-noise ratios.
    const double scale = scaled.traceGroupIndex / trace.GroupIndex();
    // Distance is inversely proportional to the group index, so positions are multiplied by the
    // truth's index over the trace's. At 1.4682 against 1.4700, 10000 m becomes about 9987.8 m.
    const double floor = GetNoiseFloor(*trace.FixedParameters);
    for (ReferenceEvent& e : ref.events) {
      e.positionM *= scale;
      // Replaces the level and ratio that ParseTruth derived from the link with values read from
      // the measured trace, one pulse and one spacing ahead of the moved position.
      e.levelDb = LevelAtDistanceKm(trace, std::max(0.0, e.positionM - ref.pulseM - ref.spacingM) / 1000.0);
      e.snrDb = e.levelDb - floor;
    }
    for (double& g : ref.ghostsM)
      g *= scale;
    AddScores(trace, ref, o, "otdrmeasure", seed, out);
  }
  return true;
}

bool ScoreTraceFile(const std::string& sorPath, const ScoreOptions& o, std::vector<TraceScore>& out, std::string& error)
{
  TSorData trace;
  if (!ReadTrace(sorPath, trace, error))
    return false;
  const ReferenceSet ref = ReferenceFromStoredEvents(trace, fs::path(sorPath).filename().string());
  // Also reached when events are stored but none of them lies inside the points and above the
  // floor.
  if (ref.events.empty()) {
    error = sorPath + ": the file carries no events to score against";
    return false;
  }
  // No seed is involved in a stored file, so 0 is recorded.
  AddScores(trace, ref, o, "maker", 0, out);
  return true;
}

std::vector<std::string> ExpandInputs(const std::string& path)
{
  std::vector<std::string> out;
  std::error_code ec;
  // A path that does not exist is passed on unchanged, which leaves the error message to the code
  // that opens it.
  if (!fs::is_directory(path, ec)) {
    out.push_back(path);
    return out;
  }
  // Subfolders are not entered, and a folder that cannot be opened gives an empty list.
  for (const auto& entry : fs::directory_iterator(path, ec)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".link" || ext == ".sor")
      out.push_back(entry.path().string());
  }
  // Directory order is unspecified, so sorting keeps the output in the same order from run to run.
  std::sort(out.begin(), out.end());
  return out;
}

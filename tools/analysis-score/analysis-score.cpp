// Scores the automatic analysis against the truth: link descriptions made
// into traces at several seeds (and optionally measured by the simulated
// instrument), or trace files that carry another maker's events, each
// analysed on the desktop path and on the fixed-threshold path.
//   analysis-score [--seeds 1,2,3] [--path desktop|fixed|both] [--otdrmeasure PROGRAM]
//                  [--work DIR] [--json FILE] [--events] [--check] INPUT...
// An INPUT is a .link file, a .sor file or a folder of them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ScoreRun.h"
#include "ScoreSummary.h"
#include "standin/replacing_file.h"

namespace {

int Usage()
{
  std::fprintf(stderr,
               "usage: analysis-score [--seeds 1,2,3] [--path desktop|fixed|both] [--otdrmeasure PROGRAM]\n"
               "                      [--work DIR] [--json FILE] [--events] [--check] INPUT...\n"
               "  INPUT: a .link file, a .sor file with another maker's events, or a folder of them\n");
  return 2;
}

bool ParseSeeds(const std::string& text, std::vector<uint64_t>& seeds)
{
  seeds.clear();
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0')
      return false;
    seeds.push_back(v);
  }
  return !seeds.empty();
}

}  // namespace

int main(int argc, char** argv)
{
  ScoreOptions options;
  options.workDir = (std::filesystem::temp_directory_path() / "analysis-score").string();
  std::string json;
  bool details = false;
  bool check = false;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--seeds" && hasValue) {
      if (!ParseSeeds(argv[++i], options.seeds))
        return Usage();
    } else if (a == "--path" && hasValue) {
      const std::string p = argv[++i];
      if (p == "desktop")
        options.paths = {AnalysisPath::Desktop};
      else if (p == "fixed")
        options.paths = {AnalysisPath::Fixed};
      else if (p == "both")
        options.paths = {AnalysisPath::Desktop, AnalysisPath::Fixed};
      else
        return Usage();
    } else if (a == "--otdrmeasure" && hasValue) {
      options.otdrmeasure = argv[++i];
    } else if (a == "--work" && hasValue) {
      options.workDir = argv[++i];
    } else if (a == "--json" && hasValue) {
      json = argv[++i];
    } else if (a == "--events") {
      details = true;
    } else if (a == "--check") {
      check = true;
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      inputs.push_back(a);
    }
  }
  if (inputs.empty())
    return Usage();

  std::vector<TraceScore> scores;
  for (const std::string& input : inputs)
    for (const std::string& file : ExpandInputs(input)) {
      std::string error;
      const bool isTrace = file.size() > 4 && file.compare(file.size() - 4, 4, ".sor") == 0;
      bool ok = isTrace ? ScoreTraceFile(file, options, scores, error) : ScoreLink(file, options, scores, error);
      if (ok && !isTrace && !options.otdrmeasure.empty())
        ok = ScoreMeasuredLink(file, options, scores, error);
      if (!ok) {
        std::fprintf(stderr, "analysis-score: %s\n", error.c_str());
        return 1;
      }
    }

  PrintTraceTable(scores, stdout);
  if (details)
    for (const TraceScore& s : scores)
      PrintEventDetails(s, stdout);

  // Totals per path, synthetic and measured traces apart from other makers'.
  std::map<std::string, ScoreTotals> groups;
  for (const TraceScore& s : scores)
    groups[std::string(PathName(s.path)) + (s.fromMaker ? " / maker traces" : " / " + s.source)].Add(s);
  std::map<std::string, std::vector<TargetCheck>> checks;
  bool allPass = true;
  for (const auto& [name, t] : groups) {
    checks[name] = CheckTargets(t, name.find("maker") != std::string::npos);
    PrintTotals(name, t, checks[name], stdout);
    for (const TargetCheck& c : checks[name])
      allPass = allPass && (!c.applies || c.pass);
  }
  if (!json.empty()) {
    const std::string summary = SummaryJson(groups, checks, scores);
    if (!win::WriteFileReplacing(json, summary.data(), summary.size())) {
      std::fprintf(stderr, "analysis-score: cannot write %s\n", json.c_str());
      return 1;
    }
  }
  return check && !allPass ? 3 : 0;
}

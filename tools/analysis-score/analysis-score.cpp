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
#include "toolcli/ToolCommandLine.h"

namespace {

// Turns the command line into ScoreOptions, expands each input into files and scores them one
// after another into a single shared list. That list is then read twice: once for the per-trace
// table and event details, once to build the totals per group, which are held against their
// targets, printed and, when asked for, written as JSON. Options must be settled before the first
// file is scored, because every scoring call reads them. The exit code is decided last.
const toolcli::ToolInfo kTool{
    "analysis-score",
    "[--seeds 1,2,3] [--path desktop|fixed|both] [--otdrmeasure PROGRAM] [--work DIR] "
    "[--json FILE] [--events] [--check] INPUT...",
    "Scores the automatic analysis against the truth of link descriptions made into traces\n"
    "at several seeds, or of trace files that carry another maker's events.",
    {{"--seeds", "LIST", "the seeds each link is made at, comma-separated (default 1,2,3)"},
     {"--path", "PATH", "the analysis path scored: desktop, fixed or both (default)"},
     {"--otdrmeasure", "PROGRAM", "also measure each link through the simulated instrument with PROGRAM"},
     {"--work", "DIR", "the folder of the traces made (default: analysis-score in the temporary folder)"},
     {"--json", "FILE", "write the summary as JSON"},
     {"--events", nullptr, "print every event"},
     {"--check", nullptr, "exit with 3 when a quality target is missed"}},
    "analysis-score --seeds 1,2,3 Device/CEOtdrMeasEngine/autoanalysis/tests/links --json score.json",
    1,
    toolcli::kAnyCount,
    "INPUT",
    "An INPUT is a .link file, a .sor file with another maker's events, or a folder of them."};

// Replaces the seeds with the listed numbers, so "1,2,3" gives three entries in that order,
// repeats kept. On false the vector may be empty or hold only the items before the bad one: "4,x"
// leaves 4 behind.
bool ParseSeeds(const std::string& text, std::vector<uint64_t>& seeds)
{
  seeds.clear();
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(item.c_str(), &end, 10);
    // strtoull turns an empty item into 0 with end already on the terminator, so "1,,2" would pass
    // without the first test. The second rejects trailing text such as "2a".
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
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  // Without the option ParseSeeds is not called and the seeds already in options stand.
  if (args.Has("--seeds") && !ParseSeeds(args.Value("--seeds"), options.seeds))
    return args.Wrong("option '--seeds' takes whole numbers separated by commas, not '" + args.Value("--seeds") + "'");
  if (args.Has("--path")) {
    const std::string p = args.Value("--path");
    if (p == "desktop")
      options.paths = {AnalysisPath::Desktop};
    else if (p == "fixed")
      options.paths = {AnalysisPath::Fixed};
    else if (p == "both")
      options.paths = {AnalysisPath::Desktop, AnalysisPath::Fixed};
    else
      return args.Wrong("option '--path' takes desktop, fixed or both, not '" + p + "'");
  }
  options.otdrmeasure = args.Value("--otdrmeasure", options.otdrmeasure);
  options.workDir = args.Value("--work", options.workDir);
  const std::string json = args.Value("--json");
  const bool details = args.Has("--events");
  const bool check = args.Has("--check");
  const std::vector<std::string>& inputs = args.Operands();

  std::vector<TraceScore> scores;
  for (const std::string& input : inputs)
    for (const std::string& file : ExpandInputs(input)) {
      std::string error;
      // The length test comes first because size() - 4 would wrap round for a shorter name.
      const bool isTrace = file.size() > 4 && file.compare(file.size() - 4, 4, ".sor") == 0;
      bool ok = isTrace ? ScoreTraceFile(file, options, scores, error) : ScoreLink(file, options, scores, error);
      // A link is measured in addition to its direct scoring, and only once that has succeeded.
      if (ok && !isTrace && !options.otdrmeasure.empty())
        ok = ScoreMeasuredLink(file, options, scores, error);
      // The first failure ends the run before any table, total or JSON is output.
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
  // Keys read like "desktop / maker traces" or "fixed / sorgen". The target choice below searches
  // them for "maker", so that word must stay in step with it.
  for (const TraceScore& s : scores)
    groups[std::string(PathName(s.path)) + (s.fromMaker ? " / maker traces" : " / " + s.source)].Add(s);
  std::map<std::string, std::vector<TargetCheck>> checks;
  bool allPass = true;
  for (const auto& [name, t] : groups) {
    checks[name] = CheckTargets(t, name.find("maker") != std::string::npos);
    PrintTotals(name, t, checks[name], stdout);
    // A target with nothing to judge does not count as missed.
    for (const TargetCheck& c : checks[name])
      allPass = allPass && (!c.applies || c.pass);
  }
  // Written before the exit code is settled, so a run that misses its targets still leaves its
  // summary. A failed write returns 1, even where --check would give 3.
  if (!json.empty()) {
    const std::string summary = SummaryJson(groups, checks, scores);
    if (!win::WriteFileReplacing(json, summary.data(), summary.size())) {
      std::fprintf(stderr, "analysis-score: cannot write %s\n", json.c_str());
      return 1;
    }
  }
  return check && !allPass ? 3 : 0;
}

// Soak run of the measurement chain: many simulated measurements in one
// process (engine, measurement module, analysis, trace written and read
// back), with the resident memory, open file descriptors and threads taken
// after a warm-up and at the end. Fails on any growth of descriptors or
// threads, on memory growth beyond the allowance, on a failed measurement
// and on any error line in the engine's log.
//   otdrsoak [--count N] [--warmup N] [--allow-kib N] [--seed N] [--out DIR]
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "MeasureChain.h"
#include "MeasureSettings.h"
#include "otdr/LinkDescription.h"
#include "sor/SorBytes.h"
#include "sor/TSorData.h"
#include "standin/replacing_file.h"
#include "toolcli/ToolCommandLine.h"

namespace fs = std::filesystem;

namespace {

// A snapshot of what the process holds. Two of them are compared at the end: descriptors and
// threads must be equal, while memory may grow by the allowance.
struct Usage {
  int64_t residentKib = 0;
  int32_t descriptors = 0;
  int32_t threads = 0;
};

Usage TakeUsage()
{
  Usage u;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The offsets 6 and 8 are the lengths of the two labels. The number parser skips the blanks
    // and stops at the unit, so "VmRSS:   5120 kB" gives 5120.
    if (line.rfind("VmRSS:", 0) == 0)
      u.residentKib = std::strtoll(line.c_str() + 6, nullptr, 10);
    else if (line.rfind("Threads:", 0) == 0)
      u.threads = static_cast<int32_t>(std::strtol(line.c_str() + 8, nullptr, 10));
  }
  std::error_code ec;
  // The count includes the status file, still open here, and the descriptor that the listing
  // itself uses: a process with only its three standard streams gives 5. Both snapshots carry the
  // same two extra, so the comparison is not affected.
  for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec))
    ++u.descriptors;
  return u;
}

void PrintUsage(const char* when, const Usage& u)
{
  // The cast matches %lld on platforms where int64_t is a plain long.
  std::printf("%-22s RSS %7lld KiB, %3d descriptors, %2d threads\n", when, static_cast<long long>(u.residentKib),
              u.descriptors, u.threads);
}

// The error records of a log ("time  S E\t text detail").
std::vector<std::string> ErrorLines(const fs::path& log)
{
  std::vector<std::string> errors;
  std::ifstream in(log, std::ios::binary);
  // The whole line must match: two spaces, any one character, a space, then E and a tab. "10:00  7
  // E", a tab and a text is an error record; the same line with another letter for E is not.
  const std::regex record("^.*  . E\t.*$");
  std::string line;
  while (std::getline(in, line))
    if (std::regex_match(line, record))
      errors.push_back(line);
  return errors;
}

// The defaults in these help texts are repeated in the calls of main that read the options, so a
// change belongs in both places.
const toolcli::ToolInfo kTool{"otdrsoak",
                              "[--count N] [--warmup N] [--allow-kib N] [--seed N] [--out DIR]",
                              "Runs many simulated measurements in one process and fails on any growth of descriptors\n"
                              "or threads, on memory growth beyond the allowance and on an error in the engine's log.",
                              {{"--count", "N", "the measurements (default 1000)"},
                               {"--warmup", "N", "the measurements before the usage is taken (default 20)"},
                               {"--allow-kib", "N", "the memory growth allowed in KiB (default 4096)"},
                               {"--seed", "N", "the first measurement's noise seed (default 1)"},
                               {"--out", "DIR", "the folder of the instrument and the traces (default: soak)"}},
                              "otdrsoak --count 200 --warmup 10 --out soak",
                              0,
                              0,
                              "no operand"};

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  const auto countValue = args.Integer("--count", 1000, 1, INT64_MAX);
  const auto warmupValue = args.Integer("--warmup", 20, 0, INT64_MAX);
  const auto allowValue = args.Integer("--allow-kib", 4096, 0, INT64_MAX);
  const auto seedValue = args.Integer("--seed", 1, 0, INT64_MAX);
  // An option that gives no value leaves the exit code in Done(). All four are tested before the
  // first is dereferenced.
  if (!countValue || !warmupValue || !allowValue || !seedValue)
    return *args.Done();
  const int64_t count = *countValue;
  int64_t warmup = *warmupValue;
  const int64_t allowKib = *allowValue;
  const int64_t seed = *seedValue;
  const std::string outText = args.Value("--out", "soak");
  // At least one measurement must follow the warm-up, or there would be nothing to compare: a
  // count of 10 with the default warm-up of 20 gives 9. A count of 1 gives 0.
  if (warmup >= count)
    warmup = count - 1;

  // Taken before the engine is loaded, so the printed figures also show what opening the chain
  // costs.
  const Usage start = TakeUsage();
  PrintUsage("start", start);
  OtdrPersonality personality = DefaultOtdrPersonality();
  personality.seed = static_cast<uint64_t>(seed);
  LinkDescription link;
  std::string error;
  if (!ParseLinkDescription(personality.linkText, link, error)) {
    std::fprintf(stderr, "otdrsoak: default link: %s\n", error.c_str());
    return 1;
  }
  std::error_code ec;
  fs::create_directories(outText, ec);
  const fs::path out = fs::absolute(outText);
  const fs::path sorPath = out / "soak.sor";
  TMeasureChain chain;
  // The false chooses the virtual clock, so a long soak does not have to wait out the instrument's
  // real measuring time.
  if (!chain.Open(out / "instrument", personality, SettingsForLink(link), false, error)) {
    std::fprintf(stderr, "otdrsoak: %s\n", error.c_str());
    return 1;
  }

  // With a warm-up of 0 the test in the loop is not met, and the start stays the baseline; the
  // growth then includes loading the engine.
  Usage settled = start;
  for (int64_t i = 0; i < count; ++i) {
    TSorData* trace = nullptr;
    // The stepwise way is taken, in which Measure calls the analysis library itself, so that
    // library is exercised in each round too.
    if (!chain.Measure(false, trace, error)) {
      std::fprintf(stderr, "otdrsoak: measurement %lld: %s\n", static_cast<long long>(i + 1), error.c_str());
      return 1;
    }
    // The trace goes to its file and is read back, as a saved measurement.
    const std::vector<uint8_t> bytes = WriteSorBytes(*trace);
    // The order matters: an empty result is not written, and the parser runs only after the write
    // succeeded. It is given the bytes still in memory. The one file is replaced each time, so the
    // disk does not fill with the count.
    if (bytes.empty() || !win::WriteFileReplacing(sorPath.string(), bytes.data(), bytes.size()) ||
        !ReadSorBytes(bytes.data(), bytes.size())) {
      std::fprintf(stderr, "otdrsoak: measurement %lld: the trace did not go through its file\n",
                   static_cast<long long>(i + 1));
      return 1;
    }
    // The loop counts from 0, so a warm-up of 20 is measured after the round with i at 19.
    if (i + 1 == warmup) {
      settled = TakeUsage();
      PrintUsage("after the warm-up", settled);
    }
  }
  // Taken while the chain is still open, as the snapshot after the warm-up was; after Close the
  // unloaded libraries would hide growth. The log is read afterwards, so its memory is not
  // counted.
  const Usage end = TakeUsage();
  PrintUsage("end", end);
  const std::vector<std::string> errors = ErrorLines(chain.LogPath());
  chain.Close();

  // The checks below do not stop at the first failure, so one run reports every kind of growth and
  // the log's errors together.
  int status = 0;
  // The difference is signed, and a process that shrank passes. From 50000 to 53000 KiB is 3000,
  // within the default 4096; growth of exactly the allowance passes as well.
  const int64_t growth = end.residentKib - settled.residentKib;
  std::printf("%lld measurements; RSS %+lld KiB after the warm-up (allowed %lld)\n", static_cast<long long>(count),
              static_cast<long long>(growth), static_cast<long long>(allowKib));
  if (growth > allowKib) {
    std::fprintf(stderr, "otdrsoak: memory grew by %lld KiB\n", static_cast<long long>(growth));
    status = 1;
  }
  // The test is for any difference, so fewer descriptors than after the warm-up fail the run too.
  if (end.descriptors != settled.descriptors) {
    std::fprintf(stderr, "otdrsoak: %d file descriptors open after the warm-up, %d at the end\n", settled.descriptors,
                 end.descriptors);
    status = 1;
  }
  if (end.threads != settled.threads) {
    std::fprintf(stderr, "otdrsoak: %d threads after the warm-up, %d at the end\n", settled.threads, end.threads);
    status = 1;
  }
  for (const std::string& line : errors)
    std::fprintf(stderr, "otdrsoak: engine log: %s\n", line.c_str());
  if (!errors.empty())
    status = 1;
  return status;
}

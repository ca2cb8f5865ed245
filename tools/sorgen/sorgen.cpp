// Writes a synthetic trace file from a link description, with the truth of
// the link beside it.
//   sorgen [--seed N] [--date SECONDS] LINK OUT.sor
//   sorgen [--date SECONDS] --antistokes|--multimode PROFILE LINK OUTBASE
// The truth goes to OUT.truth (OUT.sor with its extension replaced); an
// anti-Stokes set is described in README.md.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "AntiStokesSet.h"
#include "SyntheticTrace.h"
#include "sor/SorBytes.h"
#include "sor/SorDateTime.h"
#include "sor/TSorFile.h"
#include "toolcli/OutputFiles.h"
#include "toolcli/ToolCommandLine.h"

namespace {

const toolcli::ToolInfo kTool{
    "sorgen",
    "[--seed N] [--date SECONDS] LINK OUT.sor\n[--date SECONDS] --antistokes|--multimode PROFILE LINK OUTBASE",
    "Writes a synthetic trace file from a link description, with the truth of the link in\n"
    "OUT.truth beside it, or a set of anti-Stokes traces (see README.md).",
    {{"--seed", "N", "the noise's seed (default: the link's acquisition seed)"},
     {"--date", "SECONDS", "the trace's date in seconds since 1970 (default: now), for files alike run by run"},
     {"--antistokes", "PROFILE", "a single-mode anti-Stokes set of the temperature profile"},
     {"--multimode", "PROFILE", "a multimode anti-Stokes set of the temperature profile"}},
    "sorgen --seed 7 --date 1700000000 platform/devices/otdr/tests/data/short-1550-noisy.link short.sor",
    2,
    2,
    "LINK and OUT.sor"};

// Takes decimal digits up to the limit and nothing after them: "12x" fails because end stops at
// the x, and an empty text is refused before the conversion. The caller's value may be overwritten
// even when the result is false.
bool ParseUnsigned(const std::string& text, unsigned long long limit, unsigned long long& value)
{
  // strtoull would accept a minus sign and wrap the number, so that "-1" became the largest 64-bit
  // value.
  if (text.empty() || text[0] == '-')
    return false;
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an old error would
  // otherwise look like a new one.
  errno = 0;
  value = std::strtoull(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && value <= limit;
}

// The dot counts only when it lies in the last path component: "x.y.sor" gives "x.y.truth",
// "plain" gives "plain.truth", and "runs.d/out" gives "runs.d/out.truth".
std::string TruthPath(const std::string& out)
{
  const size_t slash = out.find_last_of('/');
  const size_t dot = out.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? out.substr(0, dot) : out) + ".truth";
}

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  const bool haveSeed = args.Has("--seed");
  unsigned long long seed = 0;
  if (haveSeed && !ParseUnsigned(args.Value("--seed"), ~0ull, seed))
    return args.Wrong("option '--seed' takes a whole number, not '" + args.Value("--seed") + "'");
  const bool haveDate = args.Has("--date");
  unsigned long long date = 0;
  // The limit is the largest int32_t, as the date is cast to both uint32_t and int32_t further
  // down.
  if (haveDate && !ParseUnsigned(args.Value("--date"), 0x7FFFFFFFull, date))
    return args.Wrong("option '--date' takes seconds from 0 to 2147483647, not '" + args.Value("--date") + "'");
  // Values are counted, not options, so the same option given twice is refused as well.
  if (args.Values("--antistokes").size() + args.Values("--multimode").size() > 1)
    return args.Wrong("one anti-Stokes set at a time (--antistokes or --multimode)");
  const bool multimode = args.Has("--multimode");
  const std::string profile = args.Value(multimode ? "--multimode" : "--antistokes");
  const std::string& linkPath = args.Operands()[0];
  const std::string& outPath = args.Operands()[1];
  // From here the run is either a set or a single trace. The second operand is a base name for a
  // set and a file name otherwise. A set refuses --seed instead of ignoring it.
  if (!profile.empty())
    return haveSeed ? args.Wrong("an anti-Stokes set takes no --seed")
                    : WriteAntiStokesSet(multimode, profile, linkPath, outPath,
                                         haveDate ? static_cast<uint32_t>(date) : UtcTimeNow());

  LinkDescription description;
  std::string error;
  if (!LoadLinkDescription(linkPath, description, error)) {
    std::fprintf(stderr, "sorgen: %s: %s\n", linkPath.c_str(), error.c_str());
    return 1;
  }
  // Done after loading, so that the option overrides the seed the link brings along, and before
  // the simulation that uses it.
  if (haveSeed)
    description.acquisition.seed = seed;

  const SyntheticTrace synthetic = AcquireSyntheticTrace(description);
  // A fixed date stamps both blocks alike, so that the file is reproducible.
  const uint32_t utc = haveDate ? static_cast<uint32_t>(date) : UtcTimeNow();
  const int32_t local = haveDate ? static_cast<int32_t>(date) : static_cast<int32_t>(LocalTimeNow());
  TSorData trace;
  FillSorData(synthetic, utc, local, trace);

  const std::vector<uint8_t> bytes = WriteSorBytes(trace);
  // No bytes means the trace could not be made; leaving here keeps an empty file from being
  // written.
  if (bytes.empty())
    return args.Fail("cannot make the trace of " + linkPath);
  // The trace and its truth together or neither.
  if (!toolcli::WriteAllOrNone(
          {{outPath, std::string(bytes.begin(), bytes.end())}, {TruthPath(outPath), FormatTruth(synthetic)}}, error))
    return args.Fail(error);
  return 0;
}

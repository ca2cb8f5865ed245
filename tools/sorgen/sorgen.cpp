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

#include "AntiStokesSet.h"
#include "SyntheticTrace.h"
#include "sor/SorDateTime.h"
#include "sor/TSorFile.h"
#include "standin/replacing_file.h"

namespace {

int Usage()
{
  std::fprintf(stderr,
               "usage: sorgen [--seed N] [--date SECONDS] LINK OUT.sor\n"
               "       sorgen [--date SECONDS] --antistokes|--multimode PROFILE LINK OUTBASE\n");
  return 2;
}

bool ParseUnsigned(const char* text, unsigned long long limit, unsigned long long& value)
{
  if (text == nullptr || *text == '\0' || *text == '-')
    return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return errno == 0 && *end == '\0' && value <= limit;
}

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
  bool haveSeed = false;
  unsigned long long seed = 0;
  bool haveDate = false;
  unsigned long long date = 0;
  std::string profile;
  bool multimode = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      if (!ParseUnsigned(argv[++i], ~0ull, seed))
        return Usage();
      haveSeed = true;
    } else if (std::strcmp(argv[i], "--date") == 0 && i + 1 < argc) {
      if (!ParseUnsigned(argv[++i], 0x7FFFFFFFull, date))
        return Usage();
      haveDate = true;
    } else if ((std::strcmp(argv[i], "--antistokes") == 0 || std::strcmp(argv[i], "--multimode") == 0) &&
               i + 1 < argc && profile.empty()) {
      multimode = std::strcmp(argv[i], "--multimode") == 0;
      profile = argv[++i];
    } else {
      return Usage();
    }
  }
  if (argc - i != 2)
    return Usage();
  const std::string linkPath = argv[i];
  const std::string outPath = argv[i + 1];
  if (!profile.empty())
    return haveSeed ? Usage()
                    : WriteAntiStokesSet(multimode, profile, linkPath, outPath,
                                         haveDate ? static_cast<uint32_t>(date) : UtcTimeNow());

  LinkDescription description;
  std::string error;
  if (!LoadLinkDescription(linkPath, description, error)) {
    std::fprintf(stderr, "sorgen: %s: %s\n", linkPath.c_str(), error.c_str());
    return 1;
  }
  if (haveSeed)
    description.acquisition.seed = seed;

  const SyntheticTrace synthetic = AcquireSyntheticTrace(description);
  // A fixed date stamps both blocks alike, so that the file is reproducible.
  const uint32_t utc = haveDate ? static_cast<uint32_t>(date) : UtcTimeNow();
  const int32_t local = haveDate ? static_cast<int32_t>(date) : static_cast<int32_t>(LocalTimeNow());
  TSorData trace;
  FillSorData(synthetic, utc, local, trace);

  {
    TSorFile stream("wb", outPath.c_str());
    if (stream.GetStatus() != SorStatusOk) {
      std::fprintf(stderr, "sorgen: cannot create %s\n", outPath.c_str());
      return 1;
    }
    trace.Write(stream);
    if (stream.GetStatus() != SorStatusOk) {
      std::fprintf(stderr, "sorgen: writing %s failed (status %d)\n", outPath.c_str(), stream.GetStatus());
      return 1;
    }
  }
  const std::string truthPath = TruthPath(outPath);
  const std::string truth = FormatTruth(synthetic);
  if (!win::WriteFileReplacing(truthPath, truth.data(), truth.size())) {
    std::fprintf(stderr, "sorgen: cannot write %s\n", truthPath.c_str());
    return 1;
  }
  return 0;
}

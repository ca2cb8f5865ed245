/*
 * Turns short text descriptions of links into analysed traces. Each description is parsed, run
 * through the synthetic acquisition, stored as trace data and given to the automatic analyzer; the
 * caller owns the result.
 */
#include "SampleTrace.h"

#include <string>

#include "SyntheticTrace.h"
#include "analysis/TAutoAnalyzer.h"

namespace {
// The fibre lengths add up to the event positions: splices at 2000 and 5000, connectors at 3500
// and 7000, the end at 8000. The second splice loses 0.05, exactly the loss threshold given above
// it.
constexpr const char* kLink =
    "link name=panels-8km\n"
    "acquisition wavelength=1550 pulse=100 spacing=1 range=12000 averages=4096 launch=-4 noise=0.001 "
    "bandwidth=50 seed=9\n"
    "file loss-threshold=0.050\n"
    "front reflectance=-45\nfibre length=2000\nsplice loss=0.3\nfibre length=1500\n"
    "connector loss=0.6 reflectance=-40\nfibre length=1500\nsplice loss=0.05\nfibre length=2000\n"
    "connector loss=0.4 reflectance=-50\nfibre length=1000\n"
    "end reflectance=-14\n";
}  // namespace

namespace {

// Further links for several traces on one plot: other wavelengths, launch
// levels and lengths.
const char* const kOtherLinks[] = {
    "link name=panels-1310\n"
    "acquisition wavelength=1310 pulse=100 spacing=1 range=12000 averages=4096 launch=-6 noise=0.001 "
    "bandwidth=50 seed=4\n"
    "front reflectance=-45\nfibre length=3000\nsplice loss=0.2\nfibre length=3000\nend reflectance=-20\n",
    "link name=panels-1625\n"
    "acquisition wavelength=1625 pulse=100 spacing=1 range=12000 averages=4096 launch=-8 noise=0.001 "
    "bandwidth=50 seed=5\n"
    "front reflectance=-45\nfibre length=4000\nconnector loss=0.5 reflectance=-42\nfibre length=6000\n"
    "end reflectance=-14\n",
    "link name=panels-plain\n"
    "acquisition wavelength=1550 pulse=100 spacing=1 range=12000 averages=4096 launch=-11 noise=0.001 "
    "bandwidth=50 seed=6\n"
    "front reflectance=-45\nfibre length=7000\nend reflectance=-30\n",
};

std::unique_ptr<TSorData> MakeTraceOf(const char* link)
{
  LinkDescription description;
  std::string error;
  // A description that does not parse gives a null pointer, and the error text is dropped.
  if (!ParseLinkDescription(link, description, error))
    return nullptr;
  auto data = std::make_unique<TSorData>();
  FillSorData(AcquireSyntheticTrace(description), 1700000000u, 0, *data);
  data->ComputeLevelRange();
  TAutoAnalyzer analyzer;
  // Without thresholds passed in, the analyzer starts from its defaults and takes over those
  // stored in the trace.
  analyzer.AnalyseTrace(data.get(), nullptr);
  return data;
}

}  // namespace

std::unique_ptr<TSorData> MakeSampleTrace() { return MakeTraceOf(kLink); }

std::unique_ptr<TSorData> MakeSampleTraceOf(int variant)
{
  // The limit follows the array's size, so an added link needs no change here. Numbers outside it,
  // such as -1 or 4, give the sample trace.
  if (variant <= 0 || variant > static_cast<int>(sizeof(kOtherLinks) / sizeof(kOtherLinks[0])))
    return MakeSampleTrace();
  return MakeTraceOf(kOtherLinks[variant - 1]);
}

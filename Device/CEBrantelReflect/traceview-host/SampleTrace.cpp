#include "SampleTrace.h"

#include <string>

#include "SyntheticTrace.h"
#include "analysis/TAutoAnalyzer.h"

namespace {
constexpr const char* kLink =
    "link name=panels-8km\n"
    "acquisition wavelength=1550 pulse=100 spacing=1 range=12000 averages=4096 launch=-4 noise=0.001 "
    "bandwidth=50 seed=9\n"
    "front reflectance=-45\nfibre length=2000\nsplice loss=0.3\nfibre length=1500\n"
    "connector loss=0.6 reflectance=-40\nfibre length=1500\nsplice loss=0.05\nfibre length=2000\n"
    "connector loss=0.4 reflectance=-50\nfibre length=1000\n"
    "end reflectance=-14\n";
}  // namespace

std::unique_ptr<TSorData> MakeSampleTrace()
{
  LinkDescription description;
  std::string error;
  if (!ParseLinkDescription(kLink, description, error))
    return nullptr;
  auto data = std::make_unique<TSorData>();
  FillSorData(AcquireSyntheticTrace(description), 1700000000u, 0, *data);
  data->ComputeLevelRange();
  TAutoAnalyzer analyzer;
  analyzer.AnalyseTrace(data.get(), nullptr);
  return data;
}

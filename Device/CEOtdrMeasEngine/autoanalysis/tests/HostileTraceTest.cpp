// Traces that once crashed, hung or blew up the analysis: each is read and
// analysed as the tools do, and the analysis ends with sizes taken from the
// points the file holds.
#include <gtest/gtest.h>

#include <string>

#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

extern const char ANALYSIS_HOSTILE_DIR[];

namespace {

struct Hostile {
  const char* name;
  const char* what;
};

}  // namespace

TEST(HostileTrace, AnalysisEndsWithinThePointsHeld)
{
  const Hostile cases[] = {
      {"soranalyse-heap-overflow-SearchCandidates.sor", "declared count below the data's: window array overrun"},
      {"soranalyse-4GB-NPPW-max.sor", "largest declared count: a 4 GB window array"},
      {"soranalyse-stackoverflow-GI0.sor", "group index 0: endless recursion in the power table"},
      {"soranalyse-hang-FindTraceEnd-negative-pulse.sor", "negative pulse width: endless end search"},
      {"soranalyse-clang-ubsan-GI-2e31.sor", "float to int overflow"},
      {"soranalyse-clang-ubsan-NPPW-2e28.sor", "INT_MIN negation"},
      {"analysis-slow-floor-window-NPPW-max.sor", "floor windows in the 2^31 points declared, not the 12k held"},
      {"analysis-slow-floor-window-time-axis-backwards.sor",
       "1550 groups of wild spacing: a floor window of 2^31 points"},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string(ANALYSIS_HOSTILE_DIR) + "/" + c.name;
    TSorFile stream("rb", path.c_str());
    ASSERT_NE(stream.GetStatus(), SorStatusOpenFailed) << c.what;
    TSorData trace;
    trace.Read(stream);
    ASSERT_EQ(stream.GetStatus(), SorStatusOk) << c.what;
    const int32_t held = GetPointCount(trace);
    ASSERT_GT(held, 0);
    trace.ComputeLevelRange();
    TAutoAnalyzer analyzer;
    analyzer.AnalyseTrace(&trace, nullptr);
    EXPECT_EQ(analyzer.PointCount, held) << c.what;
    EXPECT_EQ(GetPointCount(trace), held) << c.what;
  }
}

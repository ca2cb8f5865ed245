// Traces that once crashed, hung or blew up the analysis: each is read and
// analysed as the tools do, and the analysis ends with sizes taken from the
// points the file holds.
#include <gtest/gtest.h>

#include <string>

#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

// Defined in another source file that must be linked into the test. The name is joined with a
// slash below, so the directory needs none at its end.
extern const char ANALYSIS_HOSTILE_DIR[];

namespace {

// One trace file and the trouble it stands for. The name is used both to open the file and to
// label failures; the description is only printed with a failed check.
struct Hostile {
  const char* name;
  const char* what;
};

}  // namespace

// Sends each file through the whole path of reading, level range and analysis, then checks that
// the point count is still the one held after reading. There is no time limit in the test itself:
// an endless loop shows as a run that does not finish, and a crash ends the run before the later
// cases.
TEST(HostileTrace, AnalysisEndsWithinThePointsHeld)
{
  // A new case needs a row here and its file in the directory. The rows about undefined behaviour
  // depend on a build with the sanitizers to show the fault itself: converting a NaN or a value
  // past the range of int has no defined result, and without them the program may well carry on,
  // leaving only the point counts to be checked.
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
      // Undefined behaviour, found by the sanitizers: float to int of NaN or
      // beyond int's range, int overflow, division by zero.
      {"analysis-ubsan-accuracy-points-nan.sor", "points for an accuracy of NaN"},
      {"analysis-ubsan-end-window-of-a-billion-points.sor", "end search window of a 5 x 10^8 point pulse"},
      {"analysis-ubsan-marker-difference-overflow.sor", "lead-in markers further apart than int holds"},
      {"analysis-ubsan-peak-time-past-int.sor", "reflection peak time of -2.7e10"},
      {"analysis-ubsan-fall-length-nan.sor", "fall of a NaN length in the event search"},
      {"analysis-ubsan-walk-extension-past-int.sor", "end walk extension of 6.4e9 points"},
      {"analysis-ubsan-front-marker-nan.sor", "front event's first marker NaN"},
      {"analysis-ubsan-front-end-time-past-int.sor", "front event's end time of 2^31"},
      {"analysis-ubsan-step-span-nan.sor", "level step span of NaN points"},
      {"analysis-ubsan-section-reflection-nan.sor", "section end reflection of NaN height"},
      {"analysis-ubsan-splice-spread-window-overflow.sor", "splice spread window of 10^9 points, tripled"},
      {"analysis-ubsan-pulse-group-of-infinite-time.sor", "pulse width group of an infinite point index"},
      {"analysis-ubsan-level-at-time-past-int.sor", "level at a time 3.8e12 points away"},
      {"analysis-ubsan-max-level-range-past-int.sor", "highest level over a range ending 2.9e11 points away"},
      {"analysis-ubsan-filter-windows-divide-by-zero.sor", "negative filter windows: a step count divided by 0"},
      {"analysis-ubsan-fall-extent-nan.sor", "fall extent of NaN points"},
      {"analysis-ubsan-point-of-distance-past-int.sor", "point of a distance 2.4e9 points away"},
      {"analysis-ubsan-end-rise-window-tripled.sor", "end walk's rise window of 10^9 points, tripled"},
      {"analysis-ubsan-filter-window-scale-nan.sor", "filter window scale of a NaN noise"},
      {"analysis-ubsan-start-zone-quadrupled.sor", "start zone of 6.5 x 10^8 points, quadrupled"},
      // Seconds to minutes, over points that are not there.
      {"analysis-slow-section-steps-filter-order-overflow.sor",
       "section step windows slid to an event 10^9 points past the data; an order of 10^9 from an infinite height"},
      {"analysis-slow-line-fit-past-the-data.sor", "line fits over markers a million points past the data"},
      {"analysis-slow-peak-search-past-the-data.sor", "peak and low searches over a billion points past the data"},
      {"analysis-slow-split-sections-that-never-shrink.sor",
       "hidden event search that inserted 100 000 events into a line that never shrank"},
      {"analysis-slow-backscatter-integral-past-the-data.sor",
       "return loss integral over a billion points past the data"},
      {"analysis-slow-level-search-from-far-before.sor", "level search from a billion points before the data"},
      {"analysis-slow-slope-stretch-windows-past-the-data.sor",
       "slope stretch search and its window means slid over points past the data"},
      {"analysis-slow-windowed-line-far-before-the-data.sor",
       "windowed line and section fits from a billion points before the data"},
      {"analysis-slow-splice-windows-of-negative-width.sor",
       "splice search with windows of negative width, from far before the data"},
      {"analysis-slow-splice-line-start-far-before.sor",
       "splice search's line start walked back to 10^9 points before the data"},
      {"analysis-slow-section-event-steps-past-the-data.sor",
       "a negative pulse: splice steps over minus millions of points, section events 13.8 M points past the data"},
  };
  for (const Hostile& c : cases) {
    // Adds the file name to every failure in this pass of the loop, also to the check below that
    // prints no description.
    SCOPED_TRACE(c.name);
    const std::string path = std::string(ANALYSIS_HOSTILE_DIR) + "/" + c.name;
    TSorFile stream("rb", path.c_str());
    // A file that cannot be opened is reported apart from one that cannot be read. A failed ASSERT
    // leaves the whole test, so the remaining cases are not run; a failed EXPECT lets the loop go
    // on.
    ASSERT_NE(stream.GetStatus(), SorStatusOpenFailed) << c.what;
    TSorData trace;
    trace.Read(stream);
    // The reader has to accept these files in spite of their odd values. Were it to start refusing
    // one, the case would fail here instead of passing without having reached the analysis.
    ASSERT_EQ(stream.GetStatus(), SorStatusOk) << c.what;
    // Taken before the analysis, so that both comparisons at the end have a reference the analysis
    // cannot have changed.
    const int32_t held = GetPointCount(trace);
    ASSERT_GT(held, 0);
    trace.ComputeLevelRange();
    // A new analyzer for each trace, so no events or settings are left from the case before. It is
    // declared after the trace and so destroyed first, while the trace it was given still exists.
    TAutoAnalyzer analyzer;
    analyzer.AnalyseTrace(&trace, nullptr);
    // A count taken from the file's declared number, which may be near 2^31 for some 12k points
    // held, would differ here.
    EXPECT_EQ(analyzer.PointCount, held) << c.what;
    EXPECT_EQ(GetPointCount(trace), held) << c.what;
  }
}

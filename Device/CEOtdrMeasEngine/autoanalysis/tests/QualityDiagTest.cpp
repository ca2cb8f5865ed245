// Temporary diagnostics (removed before the report).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SyntheticTrace.h"
#include "TAutoAnalyzer.h"
#include "TSorFilter.h"
#include "TraceAccess.h"

// Prints what the filter and the whole analysis find on one synthetic link, for reading by eye;
// beyond the link loading it asserts nothing. One acquired trace feeds three separately filled
// data sets: an analysis whose result is dropped, a filter pass printing its candidates, and the
// analysis whose key events are printed.
TEST(QualityDiag, Print)
{
  const char* name = std::getenv("Q8LINK");
  // Without a link name there is nothing to print, so ordinary runs skip here.
  if (name == nullptr)
    GTEST_SKIP();
  LinkDescription link;
  std::string error;
  ASSERT_TRUE(LoadLinkDescription(std::string(std::getenv("PROJECT_SOURCE_DIR")) + "/platform/devices/otdr/tests/data/" + name + ".link", link, error));
  SyntheticTrace syn = AcquireSyntheticTrace(link);
  {
    TSorData t;
    FillSorData(syn, 1, 2, t);
    t.ComputeLevelRange();
    TAutoAnalyzer a;
    a.AnalyseTrace(&t, nullptr);
  }
  TSorData t;
  FillSorData(syn, 1, 2, t);
  t.ComputeLevelRange();
  {
    TSorData c;
    FillSorData(syn, 1, 2, c);
    c.ComputeLevelRange();
    // The filter gets bare pointers to both buffers, so they must outlive Analyse; the print loop
    // indexes this one up to CandidateCount.
    std::array<FilterCandidate, 100> cand{};
    std::vector<int16_t> windows(static_cast<size_t>(GetPointCount(c)));
    TSorFilter f(&c);
    f.CandidateOutput = cand.data();
    f.WindowOutput = windows.data();
    f.Analyse(7);
    std::printf("filter: %d candidates, first %d flag %d sl %g\n", f.CandidateCount, f.FirstCandidatePoint, f.CandidateFlag, f.SearchLevel);
    for (int32_t i = 0; i < f.CandidateCount; ++i) {
      const FilterCandidate& k = cand[static_cast<size_t>(i)];
      std::printf("  %d start %d event %d ref %d end %d rise %d fall %d kind %c\n", i, k.Start, k.Event, k.Reference, k.End, k.RiseOrder, k.FallOrder, k.KindLetter());
    }
  }
  TAutoAnalyzer a;
  a.AnalyseTrace(&t, nullptr);
  const TSorBlockKeyEvents& k = *t.KeyEvents;
  for (int32_t i = 0; i < k.Events.Count(); ++i) {
    const TSorBlockKeyEvents1E& e = *k.Events.At(i);
    std::printf("%d EPT %d (pt %.1f) ML0 %d ML1 %d ML2 %d ML3 %d ML4 %d loss %.3f refl %.2f %s\n", e.EN, e.EPT, t.TimeToPoint(e.EPT), e.ML0, e.ML1, e.ML2, e.ML3, e.ML4, GetLoss(e), GetReflectance(e), e.EC.c_str());
  }
  // Subtracting the position at time 0 cancels any constant offset; the figure spans 1000 time
  // units, not one.
  std::printf("pts per time: %g\n", t.TimeToPoint(1000) - t.TimeToPoint(0));
}

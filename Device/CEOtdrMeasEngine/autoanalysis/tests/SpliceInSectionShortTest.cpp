// The main detector and the step detector near the ends of short traces.
#include <gtest/gtest.h>

#include <vector>

#include "TestTrace.h"
#include "analysis/LevelStepDetector.h"
#include "analysis/SpliceInSection.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

TEST(SpliceInSection, ShortTracesStayInside)
{
  // Lengths run 2, 9, 16 up to 198. The 0.5 dB drop starts at n / 2, so even the two-point trace
  // has a point on each side of it.
  for (int32_t n = 2; n <= 200; n += 7) {
    std::vector<float> v = Line(n, -5.0f, 0.01f);
    for (int32_t i = n / 2; i < n; ++i)
      v[static_cast<size_t>(i)] -= 0.5f;
    auto t = MakeTrace(v, 10000, 2);
    t->ZRVParameters->SetModeCount(1);
    t->ZRVParameters->Modes[0].BWU1 = 20000;
    t->ZRVParameters->MAX = 40000;
    t->FixedParameters->NF = 30000;
    t->BuildLinearPoints();
    std::vector<int16_t> win(static_cast<size_t>(n), 3);
    // The second pair ends one past the last point and the fourth overruns both ends by five: n =
    // 2 gives {1, 2} and {-5, 7}.
    const int32_t bounds[][2] = {{0, n - 1}, {1, n}, {n / 3, n - 1}, {-5, n + 5}};
    for (const auto& b : bounds) {
      // Set afresh for each pair, so that no search starts from a hint left by another.
      float slope = 0.01f, step = 0;
      int32_t lin = 0, hint = 0;
      const int32_t p = FindSpliceInSection(*t, b[0], b[1], 2000.0f, 0.02f, -0.02f, slope, step, win.data(), lin, hint);
      EXPECT_GE(p, 0) << n;
      EXPECT_LE(p, std::max(b[1], 0) + 1) << n;
      float out = 0;
      const int32_t q = DetectLevelStep(*t, b[0], b[1], 4, 0.1f, 0.1f, -50.0f, 0.01f, out);
      EXPECT_LE(q, b[1]) << n;
    }
  }
}

// The main detector's early exits and its front limit.
#include <gtest/gtest.h>

#include <vector>

#include "TestTrace.h"
#include "analysis/SpliceInSection.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

std::unique_ptr<TSorData> Fibre(std::vector<float> v)
{
  auto t = MakeTrace(v, 10000, 2);
  t->ZRVParameters->SetModeCount(1);
  t->ZRVParameters->Modes[0].BWU1 = 20000;
  t->ZRVParameters->MAX = 40000;
  t->FixedParameters->NF = 30000;  // -30 dB
  t->BuildLinearPoints();
  return t;
}

}  // namespace

TEST(SpliceInSection, StretchesInTheNoise)
{
  auto t = Fibre(std::vector<float>(3000, -35.0f));
  std::vector<int16_t> win(3000, 100);
  float slope = 0.0005f, step = 0;
  int32_t lin = 0, hint = 0;
  // No longer than the window at its end, last point below the floor.
  EXPECT_EQ(FindSpliceInSection(*t, 1000, 1080, 2000.0f, 0.02f, -0.02f, slope, step, win.data(), lin, hint), 0);
  // Longer: half a window in below the floor and the end 3 dB below it.
  for (auto& l : t->DataPoints->Levels)
    l = -34.0f;
  EXPECT_EQ(FindSpliceInSection(*t, 100, 2900, 2000.0f, 0.02f, -0.02f, slope, step, win.data(), lin, hint), 0);
  // No windows: nothing to search with.
  EXPECT_EQ(FindSpliceInSection(*t, 100, 2900, 2000.0f, 0.02f, -0.02f, slope, step, nullptr, lin, hint), 0);
}

TEST(SpliceInSection, KnownHintIsTheFrontLimit)
{
  auto t = Fibre(Line(40000, -10.0f, 0.00002f));
  std::vector<int16_t> win(40000, 4);
  float slope = 0.00002f, step = 0;
  int32_t lin = 0;
  int32_t hint = 30000;
  // The windows reach the hint without a step: the hint comes back.
  EXPECT_EQ(FindSpliceInSection(*t, 100, 39000, 2000.0f, 0.02f, -0.02f, slope, step, win.data(), lin, hint), 30000);
  EXPECT_EQ(hint, 30000);
  hint = 39000;
  EXPECT_EQ(FindSpliceInSection(*t, 100, 39000, 2000.0f, 0.02f, -0.02f, slope, step, win.data(), lin, hint), 0);
}

// The far-end zero correction leaves traces alone that it cannot correct.
#include <gtest/gtest.h>

#include <vector>

#include "TestTrace.h"
#include "analysis/FarEndZeroCorrection.h"
#include "analysis/TraceAccess.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

// 10000 points over rangeKm, maxLevel at floorDb.
std::unique_ptr<TSorData> LongTrace(const std::vector<float>& levels, double rangeKm, double floorDb)
{
  const double time = KmToTime(rangeKm, 1.468);
  // The spacing is the time of one point times 10000, cut to an integer, so that the points given
  // span the whole range.
  auto t = MakeTrace(levels, static_cast<int32_t>(time / levels.size() * 10000));
  t->FixedParameters->AR = static_cast<int32_t>(time);
  t->ZRVParameters->Scale = 1000;
  // The floor is stored as a positive 16-bit number of 0.001 dB: -20 dB becomes 20000. It must lie
  // between 0 and -65.535 dB to fit.
  t->ZRVParameters->MAX = static_cast<uint16_t>(-floorDb * 1000);
  return t;
}

}  // namespace

TEST(FarEndZeroCorrection, UnchangedTraces)
{
  struct Case {
    const char* what;
    double rangeKm;
    double floorDb;
    float fall;  // dB per point
  };
  // Over 10000 points the first two lines fall from -5 to about -35 dB; the third only reaches -10
  // dB and stays above its -20 dB floor.
  const Case cases[] = {
      {"60 km range", 60, -20, 0.003f},
      {"no floor below -1 dB", 100, -0.5, 0.003f},
      {"every window above the floor", 100, -20, 0.0005f},
  };
  for (const Case& c : cases) {
    auto t = LongTrace(Line(10000, -5, c.fall), c.rangeKm, c.floorDb);
    ASSERT_NEAR(GetMaxLevel(*t->ZRVParameters), c.floorDb, 1e-9) << c.what;
    // Compared exactly, so even a tiny shift of one point fails.
    const auto before = t->DataPoints->Levels;
    CorrectZero(t.get());
    EXPECT_EQ(t->DataPoints->Levels, before) << c.what;
  }
  CorrectZero(nullptr);
}

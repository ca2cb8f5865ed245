// The noise spectrum item "AFC" and the smoothing near the noise floor.
#include <gtest/gtest.h>

#include <string>

#include "SyntheticLink.h"
#include "analysis/NoiseSpectrum.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TSorFilter.h"
#include "analysis/TraceAccess.h"

namespace {

// Two steps that deal with noise are run on one link: 4 km of fibre in a range of 8 km, so a long
// stretch of noise follows the fibre end. StoreNoiseSpectrum depends on the key events, so
// AnalyseTrace has to come first. SmoothBelowFloor depends on the linear points and leaves the
// levels alone without them. Both work through a TSorFilter built over the trace, and their effect
// is read from the embedded items or from the levels.
const char* const Link =
    "link name=noise\n"
    "acquisition wavelength=1550 pulse=100 spacing=1 range=8000 averages=16384 launch=-8 noise=0.002 "
    "bandwidth=100 seed=21\n"
    "front reflectance=-50\n"
    "fibre length=4000\n"
    "end reflectance=-20\n";

int32_t CountItems(const TSorData& t, const char* description)
{
  int32_t n = 0;
  for (int32_t i = 0; i < t.EmbData->Items.Count(); ++i)
    n += t.EmbData->Items.At(i)->IsDescribed(description) ? 1 : 0;
  return n;
}

}  // namespace

TEST(NoiseSpectrum, StoredOnceAsRawFloats)
{
  TSorData t;
  ASSERT_TRUE(MakeSyntheticTrace(Link, t));
  {
    // This filter lives in its own block and is gone before the analysis changes the trace; a new
    // one is made afterwards.
    TSorFilter filter(&t);
    EXPECT_EQ(StoreNoiseSpectrum(filter), 0);  // no key events yet
  }
  TAutoAnalyzer a;
  a.AnalyseTrace(&t, nullptr);
  ASSERT_GE(t.KeyEvents->TNKE, 2);
  ASSERT_FALSE(GetLinearPoints(t).empty());
  TSorFilter filter(&t);
  EXPECT_EQ(StoreNoiseSpectrum(filter), 1);
  // Storing again must replace the item: both calls report 1, yet a single "AFC" item may exist.
  EXPECT_EQ(StoreNoiseSpectrum(filter), 1);
  ASSERT_EQ(CountItems(t, "AFC"), 1);
  const int32_t n = GetLinearPoints(t).size();
  for (int32_t i = 0; i < t.EmbData->Items.Count(); ++i)
    if (t.EmbData->Items.At(i)->IsDescribed("AFC")) {
      // One 4-byte float per ten linear points, rounded down: 8000 points would give 800 values
      // and 3200 bytes.
      EXPECT_EQ(t.EmbData->Items.At(i)->DataSize, 4 * (n / 10));
    }
}

// A fibre end at the last point leaves no noise part: nothing is divided
// by an empty count and no item is made.
TEST(NoiseSpectrum, NoNoisePartGivesNothing)
{
  TSorData t;
  ASSERT_TRUE(MakeSyntheticTrace(Link, t));
  TAutoAnalyzer a;
  a.AnalyseTrace(&t, nullptr);
  ASSERT_GE(t.KeyEvents->TNKE, 2);
  const int32_t items = t.EmbData->Items.Count();
  auto& ev = t.KeyEvents->Events;
  // The end is moved to ten points before the last one, too few to form a noise part.
  ev.At(ev.Count() - 1)->EPT = static_cast<int32_t>(t.PointToTime(GetPointCount(t) - 10));
  TSorFilter filter(&t);
  EXPECT_EQ(StoreNoiseSpectrum(filter), 0);
  // With all events at 0 there is no fibre end behind the start, which must give nothing either.
  ev.At(ev.Count() - 1)->EPT = 0;
  for (int32_t i = 1; i < ev.Count(); ++i)
    ev.At(i)->EPT = 0;
  EXPECT_EQ(StoreNoiseSpectrum(filter), 0);
  EXPECT_EQ(t.EmbData->Items.Count(), items);
}

TEST(SmoothBelowFloor, OnlyNearTheFloor)
{
  TSorData t;
  ASSERT_TRUE(MakeSyntheticTrace(Link, t));
  t.BuildLinearPoints();
  ASSERT_FALSE(GetLinearPoints(t).empty());
  const auto before = t.DataPoints->Levels;
  const double th = t.ZRVParameters->GetFloorLevel() + 12;
  TSorFilter filter(&t);
  SmoothBelowFloor(filter, &t);
  int32_t changed = 0;
  // Points above the limit, 12 dB over the floor, must keep exactly their value; below it a change
  // is allowed and at least one is required. The first point is left out of the check.
  for (size_t i = 1; i < before.size(); ++i) {
    if (before[i] > th) {
      EXPECT_EQ(t.DataPoints->Levels[i], before[i]) << i;
    }
    changed += t.DataPoints->Levels[i] != before[i] ? 1 : 0;
  }
  EXPECT_GT(changed, 0);

  // Without linear points nothing happens.
  TSorData u;
  ASSERT_TRUE(MakeSyntheticTrace(Link, u));
  // The loop runs backwards because deleting an item moves the ones behind it forward, and a
  // forward loop would skip one.
  for (int32_t i = u.EmbData->Items.Count() - 1; i >= 0; --i)
    if (u.EmbData->Items.At(i)->IsDescribed("LINF"))
      u.EmbData->Items.Delete(i);
  const auto levels = u.DataPoints->Levels;
  TSorFilter bare(&u);
  SmoothBelowFloor(bare, &u);
  EXPECT_EQ(u.DataPoints->Levels, levels);
}

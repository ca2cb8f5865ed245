// The linear points read through a view: the samples' own values through
// the scale's table where every level is its sample's, bit for bit the
// points built into an array, and never the values of samples changed after
// the view was taken.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "SorTestBytes.h"
#include "SorTestTrace.h"
#include "sor/TSorData.h"

namespace {

uint32_t BitsOf(float value)
{
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Points of view that differ bit for bit from expected (or all, when the
// sizes differ).
int32_t Differing(const SorLinearPointsView& view, const std::vector<float>& expected)
{
  if (view.size() != static_cast<int32_t>(expected.size()))
    return static_cast<int32_t>(expected.size());
  int32_t differing = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    differing += BitsOf(view[i]) != BitsOf(expected[i]) ? 1 : 0;
  return differing;
}

// Every raw value once, on a scale whose floor some levels lie below.
std::vector<uint8_t> AllRawValuesOnAFloorScale(uint16_t flags)
{
  return SorTestEveryRawValue([&](TSorBlockZRVParameters& z, TSorBlockDataPoints1SF&) {
    z.MAX = 30000;
    z.Flags = flags;
  });
}

std::vector<float> BuiltPoints(const std::vector<uint8_t>& file)
{
  TSorData trace;
  EXPECT_EQ(SorTestRead(trace, file), SorStatusOk);
  return trace.EmbData->FindItem("LINF")->ReadLinearPoints();
}

}  // namespace

TEST(SorLinearPointsView, SamplesReadThroughTheTableGiveTheBuiltPoints)
{
  for (const uint16_t flags : {uint16_t{0}, uint16_t{0x3000}}) {
    SCOPED_TRACE(flags);
    const auto file = AllRawValuesOnAFloorScale(flags);
    const std::vector<float> built = BuiltPoints(file);
    TSorData trace;
    ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
    const TEmbData1E* item = trace.EmbData->FindItem("LINF");
    const SorLinearPointsView view = item->LinearPointsView();
    EXPECT_TRUE(view.ReadsSamples());
    EXPECT_EQ(Differing(view, built), 0);
    // Read so, the points still wait on the levels: no array was built.
    EXPECT_TRUE(item->HasPendingLinearPoints());
    EXPECT_EQ(Differing(item->LinearPointsView(), item->ReadLinearPoints()), 0);
  }
}

// Levels that are not their samples' (set past the block), or fewer levels
// than samples: the view reads an array built as before, the points beyond
// the levels the level outside the curve.
TEST(SorLinearPointsView, OtherLevelsAreReadFromBuiltPoints)
{
  const auto file = SorTestStandardFile(200, 300);
  const std::vector<float> asRead = BuiltPoints(file);

  TSorData byHand;
  ASSERT_EQ(SorTestRead(byHand, file), SorStatusOk);
  byHand.DataPoints->Levels[7] = -1.2345f;
  const TEmbData1E* item = byHand.EmbData->FindItem("LINF");
  const SorLinearPointsView view = item->LinearPointsView();
  EXPECT_FALSE(view.ReadsSamples());
  std::vector<float> expected = asRead;
  expected[7] = static_cast<float>(byHand.ZRVParameters->LinearValue(static_cast<double>(-1.2345f)));
  EXPECT_EQ(Differing(view, expected), 0);

  TSorData shortLevels;
  ASSERT_EQ(SorTestRead(shortLevels, file), SorStatusOk);
  shortLevels.DataPoints->Levels.resize(250);
  const SorLinearPointsView cut = shortLevels.EmbData->FindItem("LINF")->LinearPointsView();
  EXPECT_FALSE(cut.ReadsSamples());
  expected = asRead;
  const float outside =
      static_cast<float>(shortLevels.ZRVParameters->LinearValue(static_cast<double>(SorLevelOutside)));
  for (size_t i = 250; i < expected.size(); ++i)
    expected[i] = outside;
  EXPECT_EQ(Differing(cut, expected), 0);
}

// A view taken before the levels change through the block's operations
// keeps reading the points as they stood: the item keeps the samples the
// view reads, and the block goes on with its own.
TEST(SorLinearPointsView, AViewNeverReadsSamplesChangedAfterIt)
{
  const auto file = SorTestStandardFile(200, 300);
  const std::vector<float> asRead = BuiltPoints(file);
  TSorData other;
  ASSERT_EQ(SorTestRead(other, file), SorStatusOk);
  for (int32_t i = 0; i < 300; ++i)
    other.DataPoints->SetLevel(i, -0.5 - 0.01 * i);
  struct Change {
    const char* name;
    std::function<void(TSorData&)> apply;
  };
  const Change changes[] = {
      {"every level set",
       [](TSorData& t) {
         for (int32_t i = 0; i < 300; ++i)
           t.DataPoints->SetLevel(i, -1.0);
       }},
      {"raw levels set",
       [](TSorData& t) {
         for (int32_t i = 0; i < 300; ++i)
           t.DataPoints->SetRawLevel(i, -2.0);
       }},
      {"float levels set", [](TSorData& t) { t.DataPoints->SetLevelF(0, -3.0f); }},
      {"levels of another kind", [](TSorData& t) { t.DataPoints->SetTraceKind(SorTraceTemperature); }},
      {"another block assigned", [&](TSorData& t) { t.DataPoints->Assign(other.DataPoints.get()); }},
      {"the block destroyed", [](TSorData& t) { t.DataPoints = std::make_unique<TSorBlockDataPoints>(); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    TSorData trace;
    ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
    TEmbData1E* item = trace.EmbData->FindItem("LINF");
    const SorLinearPointsView view = item->LinearPointsView();
    ASSERT_TRUE(view.ReadsSamples());
    change.apply(trace);
    EXPECT_EQ(Differing(view, asRead), 0);
    // Taken again, and built, they are the same points.
    EXPECT_EQ(Differing(item->LinearPointsView(), asRead), 0);
    EXPECT_EQ(item->ReadLinearPoints(), asRead);
    EXPECT_EQ(Differing(view, asRead), 0);
  }

  // A view over points built, then the levels changed: the array stays.
  TSorData built;
  ASSERT_EQ(SorTestRead(built, file), SorStatusOk);
  TEmbData1E* item = built.EmbData->FindItem("LINF");
  item->ReadLinearPoints();
  const SorLinearPointsView view = item->LinearPointsView();
  built.DataPoints->SetLevel(3, -1.0);
  EXPECT_EQ(Differing(view, asRead), 0);
}

// The analysis's course: saved measured points copied, the working points
// smoothed while a view is in use, then the points let go. They go back to
// waiting on the saved points, holding nothing of their own.
TEST(SorLinearPointsView, KeptSamplesGoWhenTheSavedLevelsGiveThem)
{
  const auto file = SorTestStandardFile(200, 300);
  const std::vector<float> asRead = BuiltPoints(file);
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
  TEmbData1E* item = trace.EmbData->FindItem("LINF");
  const SorLinearPointsView view = item->LinearPointsView();
  trace.AltDataPoints = std::make_unique<TSorBlockDataPoints>();
  trace.AltDataPoints->Assign(trace.DataPoints.get());
  for (int32_t i = 100; i < 200; ++i)
    trace.DataPoints->SetLevel(i, -2.0);
  EXPECT_FALSE(item->HasPendingLinearPoints());
  EXPECT_EQ(Differing(view, asRead), 0);

  EXPECT_TRUE(trace.ReleaseLinearPoints());
  EXPECT_TRUE(item->HasPendingLinearPoints());
  EXPECT_EQ(Differing(item->LinearPointsView(), asRead), 0);
  // The smoothed levels give other points: kept samples do not go to them.
  TSorData smoothed;
  ASSERT_EQ(SorTestRead(smoothed, file), SorStatusOk);
  TEmbData1E* smoothedItem = smoothed.EmbData->FindItem("LINF");
  smoothedItem->LinearPointsView();
  smoothed.DataPoints->SetLevel(150, -2.0);
  EXPECT_FALSE(smoothed.ReleaseLinearPoints());
  EXPECT_EQ(Differing(smoothedItem->LinearPointsView(), asRead), 0);
}

// A copy of a trace whose points are kept samples holds them built, the
// same values, and the source goes on reading its samples.
TEST(SorLinearPointsView, CopiesOfKeptSamplesHoldTheSamePoints)
{
  const auto file = SorTestStandardFile(200, 300);
  const std::vector<float> asRead = BuiltPoints(file);
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
  const SorLinearPointsView view = trace.EmbData->FindItem("LINF")->LinearPointsView();
  trace.DataPoints->SetLevel(20, -1.0);
  TSorData copy;
  copy.Assign(&trace);
  EXPECT_EQ(copy.EmbData->FindItem("LINF")->ReadLinearPoints(), asRead);
  EXPECT_EQ(Differing(view, asRead), 0);
  EXPECT_TRUE(trace.EmbData->FindItem("LINF")->LinearPointsView().ReadsSamples());
}

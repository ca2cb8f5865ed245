// The periodic pattern of the low-level part and the echo suppression.
#include <gtest/gtest.h>

#include <vector>

#include "TestTrace.h"
#include "analysis/PeriodicPattern.h"
#include "analysis/TraceAccess.h"

using analysis_test::MakeTrace;

namespace {

// 4000 points of 100 time units falling slowly, a 4-point pattern on top.
std::unique_ptr<TSorData> Patterned(float amplitude, int16_t ser)
{
  const float pattern[4] = {2, -2, 1, -1};
  std::vector<float> levels;
  for (int32_t i = 0; i < 4000; ++i)
    levels.push_back(-5 - 0.0005f * i + amplitude * pattern[i % 4]);
  auto t = MakeTrace(levels, 1000000);
  t->ZRVParameters->Modes.resize(1);
  t->ZRVParameters->Modes[0].SER = ser;
  t->ZRVParameters->SNL = 30000;  // floor level -27.6 dB
  return t;
}

}  // namespace

TEST(PeriodicPattern, UnusablePeriods)
{
  auto t = Patterned(0.01f, 3);
  const auto before = t->DataPoints->Levels;
  EXPECT_EQ(RemovePeriodicPattern(t.get()), -1);  // SER below 4
  // A half pulse longer than the period.
  auto u = Patterned(0.01f, 4);
  u->FixedParameters->PWU[0] = 20000;
  EXPECT_EQ(RemovePeriodicPattern(u.get()), -1);
  EXPECT_EQ(t->DataPoints->Levels, before);
  EXPECT_EQ(RemovePeriodicPattern(nullptr), -1);
}

TEST(PeriodicPattern, MeasuredAndSubtracted)
{
  auto t = Patterned(0.01f, 4);
  const int32_t rms = RemovePeriodicPattern(t.get());
  // The pattern of amplitude 0.02 / 0.01 dB has an rms of about 15.8 mdB.
  EXPECT_NEAR(rms, 15, 2);
  // What remains is close to the plain fall.
  for (int32_t i = 1000; i < 1100; ++i)
    EXPECT_NEAR(LevelAtPointF(*t, i), -5 - 0.0005 * i, 0.003) << i;
}

TEST(PeriodicPattern, NoCleanPeriodsGiveZero)
{
  // Periods whose means jump by more than 0.1 dB are never clean.
  std::vector<float> levels;
  for (int32_t i = 0; i < 4000; ++i)
    levels.push_back(-5 - ((i / 4) % 2 ? 0.3f : 0.0f));
  auto t = MakeTrace(levels, 1000000);
  t->ZRVParameters->Modes.resize(1);
  t->ZRVParameters->Modes[0].SER = 4;
  t->ZRVParameters->SNL = 30000;
  const auto before = t->DataPoints->Levels;
  EXPECT_EQ(RemovePeriodicPattern(t.get()), 0);
  EXPECT_EQ(t->DataPoints->Levels, before);
}

TEST(SuppressEchoes, DefaultModeRecordChangesNothing)
{
  auto t = Patterned(0.01f, 1);
  t->ZRVParameters->Modes[0] = TSorBlockZRVParameters::ModeRecord();  // SER 1, TAKT 2: P = 0
  const auto before = t->DataPoints->Levels;
  SuppressEchoes(t.get(), 1);
  EXPECT_EQ(t->DataPoints->Levels, before);
  t->ZRVParameters->Modes[0].TAKT = 0;
  SuppressEchoes(t.get(), 1);
  EXPECT_EQ(t->DataPoints->Levels, before);
}

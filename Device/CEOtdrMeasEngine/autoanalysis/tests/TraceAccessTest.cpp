/*
 * Checks the conversions between the physical values the analysis uses and the scaled integers a
 * trace stores, and the access to levels by point, time and distance. The field tests fill single
 * blocks by hand; the level and distance tests use small traces built in memory, where one point
 * lasts one time unit, so a time and a point index are the same number. Such a trace holds its
 * levels twice, as floats and as 16-bit samples of a group, and some tests make the two disagree
 * on purpose.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestTrace.h"
#include "analysis/TraceAccess.h"

using analysis_test::MakeTrace;

TEST(TraceAccess, FreeConversions)
{
  EXPECT_DOUBLE_EQ(TimeToKm(1e5, 1.468), 1e5 / 1.468 * 2.99792500e-5);
  EXPECT_DOUBLE_EQ(KmToTime(TimeToKm(12345.0, 1.468), 1.468), 12345.0);
  EXPECT_EQ(PulseNsToTime(10), 50.0);
  // Ratios use 5 log10, not 10: 5 dB is a factor of 10 and a factor of 100 is 10 dB.
  EXPECT_DOUBLE_EQ(DbToRatio(5), 10.0);
  EXPECT_DOUBLE_EQ(RatioToDb(100), 10.0);
  // The logarithm has no finite value at zero or below, so such ratios give 0 dB.
  EXPECT_EQ(RatioToDb(0), 0.0);
  EXPECT_EQ(RatioToDb(-3), 0.0);
}

TEST(TraceAccess, FixedParameterThresholds)
{
  TSorBlockFixedParameters fp;
  struct Case {
    // Setter, getter and the field between them are held as pointers, so a row checks the stored
    // integer as well as the value read back.
    void (*set)(TSorBlockFixedParameters&, double);
    double x;
    uint16_t TSorBlockFixedParameters::*field;
    uint16_t stored;
    double (*get)(const TSorBlockFixedParameters&);
    double read;
  };
  // Thresholds are stored in thousandths and rounded: 0.0004 gives 0, 0.0005 gives 1. Reflectance
  // is stored without its sign, -60 as 60000, and the getter puts the minus back.
  const Case cases[] = {
      {SetLossThreshold, 0.2, &TSorBlockFixedParameters::LT, 200, GetLossThreshold, 0.2},
      {SetLossThreshold, 0.0004, &TSorBlockFixedParameters::LT, 0, GetLossThreshold, 0.0},
      {SetLossThreshold, 0.0005, &TSorBlockFixedParameters::LT, 1, GetLossThreshold, 0.001},
      {SetReflectanceThreshold, -60, &TSorBlockFixedParameters::RT, 60000, GetReflectanceThreshold, -60.0},
      {SetEndThreshold, 3.0, &TSorBlockFixedParameters::ET, 3000, GetEndThreshold, 3.0},
      // Beyond the 16-bit field: clamped, not wrapped.
      {SetReflectanceThreshold, -70, &TSorBlockFixedParameters::RT, 65535, GetReflectanceThreshold, -65.535},
      {SetLossThreshold, 70, &TSorBlockFixedParameters::LT, 65535, GetLossThreshold, 65.535},
      {SetEndThreshold, -1, &TSorBlockFixedParameters::ET, 0, GetEndThreshold, 0.0},
  };
  for (const Case& c : cases) {
    c.set(fp, c.x);
    EXPECT_EQ(fp.*c.field, c.stored) << c.x;
    EXPECT_DOUBLE_EQ(c.get(fp), c.read) << c.x;
  }
}

TEST(TraceAccess, NoiseFloorAndSpacing)
{
  TSorBlockFixedParameters fp;
  fp.NF = 30000;
  fp.NFSF = 1000;
  EXPECT_DOUBLE_EQ(GetNoiseFloor(fp), -30.0);
  // A scale factor of 0 counts as 1000. Otherwise the floor is -NF x NFSF / 1,000,000: 30000 x
  // 2000 gives -60 dB.
  fp.NFSF = 0;
  EXPECT_DOUBLE_EQ(GetNoiseFloor(fp), -30.0);
  fp.NFSF = 2000;
  EXPECT_DOUBLE_EQ(GetNoiseFloor(fp), -60.0);
  fp.SetPulseWidthsCount(2);
  fp.DS = {25000, 50000};
  // DS is per 10,000 points, so 50000 means 5 time units per point; a group index past the last
  // gives 0.
  EXPECT_DOUBLE_EQ(GetPointSpacingOfGroup(fp, 1), 5.0);
  EXPECT_EQ(GetPointSpacingOfGroup(fp, 2), 0.0);
}

TEST(TraceAccess, PulseDurationByGroup)
{
  TSorBlockFixedParameters fp;
  fp.SetPulseWidthsCount(2);
  fp.PWU = {10, 100};
  fp.DS = {10000, 10000};
  fp.NPPW = {5, 5};
  fp.AO = 0;
  fp.FPO = 0;
  // Five points per group at one time unit each: time 2 falls into the first group, 10 ns x 5 = 50
  // time units, and time 7 into the second. Times behind the last group take its pulse, and
  // without groups the duration is 0.
  EXPECT_EQ(GetPulseDurationAt(fp, 2.0), 50.0);
  EXPECT_EQ(GetPulseDurationAt(fp, 7.0), 500.0);
  EXPECT_EQ(GetPulseDurationAt(fp, 1000.0), 500.0);
  fp.SetPulseWidthsCount(0);
  EXPECT_EQ(GetPulseDurationAt(fp, 1.0), 0.0);
}

TEST(TraceAccess, KeyEventLossIsLimitedTo16Bits)
{
  struct Case {
    double x;
    int32_t readLoss;
    int16_t el;
  };
  // The loss is kept twice in thousandths: ReadLoss has 32 bits and EL 16, and each is clamped to
  // its own range. 40 dB is 40000 in ReadLoss but stops at 32767 in EL.
  const Case cases[] = {
      {32.767, 32767, 32767},
      {40, 40000, 32767},
      {-0.5, -500, -500},
      {0.1234, 123, 123},
      // Below the 16-bit range: clamped as well.
      {-40, -40000, -32768},
      {1e12, INT32_MAX, 32767},
  };
  for (const Case& c : cases) {
    TSorBlockKeyEvents1E e;
    SetLoss(e, c.x);
    EXPECT_EQ(e.ReadLoss, c.readLoss) << c.x;
    EXPECT_EQ(e.EL, c.el) << c.x;
    // Reading goes through the wide field, so a loss of 40 dB comes back whole although EL is
    // clamped.
    EXPECT_DOUBLE_EQ(GetLoss(e), c.readLoss * 0.001);
  }
}

TEST(TraceAccess, KeyEventFields)
{
  TSorBlockKeyEvents1E e;
  // These fields cut toward zero where the thresholds round: 345.6 is stored as 345 and -45678.9
  // as -45678.
  SetAci(e, 0.3456);
  EXPECT_EQ(e.ACI, 345);
  SetAci(e, -40);
  EXPECT_EQ(e.ACI, -32768);
  SetReflectance(e, -45.6789);
  EXPECT_EQ(e.ER, -45678);
  EXPECT_DOUBLE_EQ(GetReflectance(e), -45.678);
  // The second character decides: E, D and O mark an end, F does not. A code too short to have one
  // is no end.
  const struct {
    const char* code;
    bool end;
  } codes[] = {{"0F9999", false}, {"1E9999", true}, {"0D9999", true}, {"2O9999", true}, {"0", false}};
  for (const auto& c : codes) {
    e.EC = c.code;
    EXPECT_EQ(IsEndEvent(e), c.end) << c.code;
  }
  TSorBlockKeyEvents k;
  SetEndToEndLoss(k, 12.3456);
  EXPECT_EQ(k.EEL, 12345);
  EXPECT_DOUBLE_EQ(GetEndToEndLoss(k), 12.345);
}

TEST(TraceAccess, MakerParameterAccessors)
{
  TSorBlockZRVParameters z;
  z.MAX = 30000;
  z.Scale = 1000;
  // MAX holds the level without its sign, so 30000 at a scale of 1000 is -30 dB.
  EXPECT_DOUBLE_EQ(GetMaxLevel(z), -30.0);
  SetCtThreshold(z, 0.25);
  EXPECT_EQ(z.CT, 250);
  EXPECT_DOUBLE_EQ(GetCtThreshold(z), 0.25);
  // A negative threshold is stored as 0.
  SetCtThreshold(z, -1);
  EXPECT_EQ(z.CT, 0);
}

TEST(TraceAccess, LevelsOutsideTheTraceRead655)
{
  auto trace = MakeTrace({-1.0f, -2.0f, -3.0f});
  EXPECT_EQ(GetPointCount(*trace), 3);
  EXPECT_EQ(LevelAtPoint(*trace, -1), -65.5);
  EXPECT_EQ(LevelAtPoint(*trace, 3), -65.5);
  EXPECT_EQ(LevelAtPointF(*trace, 3), -65.5f);
  EXPECT_EQ(LevelAtPoint(*trace, 1), -2.0);
  // No group at all.
  trace->DataPoints->Groups.Clear();
  // Levels still has its three entries here; the count also depends on the group, so without one
  // each point reads as outside.
  EXPECT_EQ(GetPointCount(*trace), 0);
  EXPECT_EQ(GetFirstGroup(*trace->DataPoints), nullptr);
  EXPECT_EQ(LevelAtPoint(*trace, 0), -65.5);
}

// A stretch read as a whole reads what single reads give, wherever it lies:
// inside the points, across either end, and where the levels and the
// group's samples differ in count (the shorter of the two is held).
TEST(TraceAccess, AStretchReadWholeReadsAsSinglePoints)
{
  auto trace = MakeTrace({-1.0f, -2.0f, -3.0f, -4.0f});
  auto longer = MakeTrace({-1.0f, -2.0f, -3.0f, -4.0f});
  longer->DataPoints->Levels.push_back(-5.0f);
  auto shorter = MakeTrace({-1.0f, -2.0f, -3.0f, -4.0f});
  shorter->DataPoints->Levels.pop_back();
  struct Case {
    const TSorData* trace;
    int32_t first, end;
    bool held;
  };
  // An empty stretch inside the points, 2 to 2, counts as held, but a reversed one, 3 to 1, does
  // not. With five levels over four samples, or three over four, the fifth or fourth point is
  // already outside.
  const Case cases[] = {
      {trace.get(), 0, 4, true},    {trace.get(), 1, 3, true},   {trace.get(), 2, 2, true},
      {trace.get(), -1, 3, false},  {trace.get(), 2, 5, false},  {trace.get(), 3, 1, false},
      {longer.get(), 0, 4, true},   {longer.get(), 0, 5, false}, {shorter.get(), 0, 3, true},
      {shorter.get(), 0, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.end << " of " << c.trace->DataPoints->Levels.size());
    EXPECT_EQ(HeldLevels(*c.trace, c.first, c.end) != nullptr, c.held);
    // The callback takes its reader as a generic parameter, so it compiles with whatever reader
    // type ReadLevels passes in. Its indexes are those of the trace, not counted from the start of
    // the stretch.
    const std::vector<float> whole = ReadLevels(*c.trace, c.first, c.end, [&](const auto& level) {
      std::vector<float> read;
      for (int32_t i = c.first; i < c.end; ++i)
        read.push_back(level(i));
      return read;
    });
    std::vector<float> single;
    for (int32_t i = c.first; i < c.end; ++i)
      single.push_back(LevelAtPointF(*c.trace, i));
    EXPECT_EQ(whole, single);
  }
}

TEST(TraceAccess, DistancesWithAndWithoutUserOffset)
{
  auto trace = MakeTrace(std::vector<float>(100, -5.0f));
  // Matches the GI of 146800 that MakeTrace sets.
  const double n = 1.468;
  // At one time unit per point this offset equals 20 points, which is why point 30 becomes point
  // 50 below.
  trace->GeneralParameters->UO = 20;
  EXPECT_DOUBLE_EQ(PointToDistanceNoOffset(*trace, 50), 50 / n * 2.99792500e-5);
  EXPECT_DOUBLE_EQ(TimeToDistanceNoOffset(*trace, 50), 50 / n * 2.99792500e-5);
  const double km = TimeToDistanceNoOffset(*trace, 30);
  EXPECT_NEAR(DistanceToTimeNoOffset(*trace, km), 30.0, 1e-9);
  EXPECT_NEAR(DistanceToPointNoOffset(*trace, km), 30.0, 1e-9);
  // With the offset, the same distance lies UO further along.
  EXPECT_NEAR(DistanceToPoint(*trace, km), 50.0, 1e-9);
  EXPECT_DOUBLE_EQ(LevelAtDistanceKm(*trace, km), -5.0);
  SetLowestLevel(*trace, -40);
  SetHighestLevel(*trace, -1);
  EXPECT_EQ(GetLowestLevel(*trace), -40.0);
  EXPECT_EQ(GetHighestLevel(*trace), -1.0);
}

TEST(TraceAccess, LinearPointsOnlyWhenBuilt)
{
  auto trace = MakeTrace({-1.0f, -2.0f, -3.0f, -4.0f});
  EXPECT_TRUE(GetLinearPoints(*trace).empty());
  EXPECT_FALSE(HasLinearPointsItem(*trace));
  trace->ZRVParameters->MAX = 10000;
  trace->BuildLinearPoints();
  EXPECT_TRUE(HasLinearPointsItem(*trace));
  // Fetched after the build, since the view taken before it was empty.
  const SorLinearPointsView linear = GetLinearPoints(*trace);
  ASSERT_EQ(linear.size(), 4);
  EXPECT_FLOAT_EQ(linear[1], static_cast<float>(LinearValueAtPoint(*trace, 1)));
}

// A closing run of one code after noise is left out of what varies once it
// is too long for noise; a short run, a run that is most of the trace (a
// step to a flat level), a trace of one code, a trace without points and a
// trace without noise, whose fibre falls straight into the run, keep every
// point.
TEST(TraceAccess, VaryingPointsStopBeforeAFlatClosingRun)
{
  // A sawtooth from -30 to -31.8 dB in steps of 0.3, so neighbouring points never share a code.
  const auto noisy = [](int32_t n) {
    std::vector<float> v;
    for (int32_t i = 0; i < n; ++i)
      v.push_back(-30.0f - 0.3f * static_cast<float>(i % 7));
    return v;
  };
  // A run of 30 is kept and one of 32 is left out. At 400 + 400 the run is exactly half of the
  // trace and still left out, while 940 of 1000 points is too large a share and stays.
  const struct {
    int32_t varying, flat, expected;
  } cases[] = {{500, 0, 500}, {500, 30, 530}, {500, 32, 500},  {2000, 800, 2000},
               {0, 200, 200}, {10, 20, 30},   {60, 940, 1000}, {400, 400, 400}};
  for (const auto& c : cases) {
    std::vector<float> levels = noisy(c.varying);
    levels.insert(levels.end(), static_cast<size_t>(c.flat), -64.0f);
    auto trace = MakeTrace(levels);
    EXPECT_EQ(VaryingPointCount(*trace), c.expected) << c.varying << " + " << c.flat;
  }
  auto empty = MakeTrace({});
  EXPECT_EQ(VaryingPointCount(*empty), 0);
  // Falls 0.0001 dB per point, so about ten neighbours share a code of 0.001 dB. The closing 800
  // points are as long as in the 2000 + 800 case, but without noise before them all 2800 count.
  std::vector<float> fibre;
  for (int32_t i = 0; i < 2000; ++i)
    fibre.push_back(-8.0f - 0.0001f * static_cast<float>(i));
  fibre.insert(fibre.end(), 800, -64.0f);
  EXPECT_EQ(VaryingPointCount(*MakeTrace(fibre)), 2800);
}

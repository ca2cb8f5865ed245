// The words a measurement writes into the trace model: maker-block setters,
// the growth of the noise record, the noise floor, the levels of the data
// points and the trace's measurement record.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MakerBlockTestIo.h"
#include "SorTestTrace.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"

using makertest::ReadBlock;
using makertest::WriteBlock;

namespace {

// What GetNoiseLevel hands back through its two output arguments, held together so that a test can
// take both from one call.
struct NoiseState {
  int16_t level;
  int32_t repetitions;
};

NoiseState NoiseOf(const TSorBlockZRVParameters& z)
{
  NoiseState s{0, 0};
  // Passing TNL, the count of steps, asks for the state after the last one: the level and
  // repetitions accumulated over the whole record.
  z.GetNoiseLevel(z.TNL, s.level, s.repetitions);
  return s;
}

// (NAVR, SNR) pairs of the noise record.
std::vector<std::pair<int, int>> Pairs(const TSorBlockZRVParameters& z)
{
  // Widened to int so that a whole record compares directly with a list of plain numbers, order
  // included.
  std::vector<std::pair<int, int>> out;
  for (const auto& step : z.NoiseSteps)
    out.emplace_back(step.NAVR, step.SNR);
  return out;
}

// With SNL at 0 the first step's difference is the level itself, and scales of 1 make the pairs
// hold unscaled units.
void SetScales(TSorBlockZRVParameters& z, uint16_t nlsf, uint16_t nasf)
{
  z.SNL = 0;
  z.NLSF = nlsf;
  z.NASF = nasf;
}

}  // namespace

TEST(MeasurementSetters, LinearityFactorLinearBelowThreeLogarithmicFromThree)
{
  struct Case {
    double x;
    uint16_t lf;
  };
  // Below 3 the word is x times 10000, so 2.9999 gives 29999. From 3 on it is 5000 lg x with bit
  // 15 added: for 10 that is 5000 + 32768 = 37768.
  const Case cases[] = {
      {0.0, 0},      {1.0, 10000}, {2.9999, 29999}, {3.0, 35154},  // 5000 lg 3 = 2385.6 -> 2386, plus bit 15
      {10.0, 37768},
  };
  for (const Case& c : cases) {
    TSorBlockZRVParameters z;
    EXPECT_EQ(z.SetLinearityFactor(c.x), c.lf) << c.x;
    EXPECT_EQ(z.LF, c.lf) << c.x;
  }
}

TEST(MeasurementSetters, FLevelSetsTheFactorAndOneLevelBit)
{
  struct Case {
    double x;
    int16_t tenths;
    uint16_t bits;
    int32_t result;
  };
  // The bit is chosen from the unrounded factor: 0.89 is stored as 9 tenths just like 0.9, yet
  // sets no bit and returns 0.
  const Case cases[] = {
      {1.5, 15, 0x0040, 1},
      {0.9, 9, 0x0020, 1},
      {0.89, 9, 0x0000, 0},
      {2.0, 20, 0x0040, 1},
  };
  for (const Case& c : cases) {
    TSorBlockZRVParameters z;
    z.Flags = 0x8071;  // bits 4-6 are replaced, the others stay
    EXPECT_EQ(z.SetFLevel(c.x), c.result) << c.x;
    EXPECT_EQ(z.FLevel10, c.tenths) << c.x;
    EXPECT_EQ(z.Flags, 0x8001 | c.bits) << c.x;
  }
}

TEST(MeasurementSetters, TemperatureApdWordsAndMaxFromLinear)
{
  TSorBlockZRVParameters z;
  // Hundredths of a kelvin: (25 + 273.15) * 100 = 29815. The value -99 is a special case that
  // stores 0, where the formula would give 17415.
  EXPECT_EQ(z.SetTemperature2(25.0), 29815);
  EXPECT_EQ(z.TEMP2, 29815);
  EXPECT_EQ(z.SetTemperature2(-99.0), 0);
  EXPECT_EQ(z.TEMP2, 0);

  // Both words are hundredths, rounded to nearest: 123.4 becomes 123 and 567.8 becomes 568. The
  // second word is the one returned.
  EXPECT_EQ(z.SetApdWords(1.234, 5.678), 568);
  EXPECT_EQ(z.ApdWord1(), 123);
  EXPECT_EQ(z.ApdWord2(), 568);

  // The 24-bit full scale FFF000h: 5 lg x = 36.123 dB.
  EXPECT_EQ(z.SetMaxFromLinear(16773120.0), 36123);
  EXPECT_EQ(z.MAX, 36123);
  // 10^6.5: about 32500.
  EXPECT_NEAR(z.SetMaxFromLinear(3162277.0), 32500, 1);
}

TEST(MeasurementSetters, RoleNamedWordsAreStoredInTheirPlaces)
{
  TSorBlockZRVParameters z;
  z.LaserRef() = 700;
  z.GainStepRef() = 5210;
  z.AdcWord() = 4000;
  z.SetApdWords(12.0, 34.0);
  z.AcquisitionRange() = 500000;
  // The word is unsigned, so -25 is held as 65511 and must be cast back to int16_t to be read as
  // negative.
  z.ZeroRatioDiff() = static_cast<uint16_t>(-25);

  TSorBlockZRVParameters back;
  ASSERT_EQ(ReadBlock(back, WriteBlock(z, 224), 224), 0);
  EXPECT_EQ(back.Correction[0], 700);
  EXPECT_EQ(back.Reserved218[0], 5210);
  EXPECT_EQ(back.Reserved218[1], 4000);
  EXPECT_EQ(back.Reserved218[2], 1200);
  EXPECT_EQ(back.Reserved218[3], 3400);
  EXPECT_EQ(back.Reserved219, 500000);
  EXPECT_EQ(static_cast<int16_t>(back.Reserved221), -25);
}

TEST(MeasurementSetters, AveragingStepFullPairsAndRemainders)
{
  struct Case {
    int32_t s;
    uint32_t r;
    std::vector<std::pair<int, int>> pairs;
  };
  // Each pair is (NAVR, SNR). A remainder pair closes the step even when nothing is left, hence
  // the {0, 0} after exactly 127 or -128. Negative differences use full pairs of -128: -300 = -128
  // - 128 - 44.
  const Case cases[] = {
      // dS 300, dN 10: two full level pairs, then the remainders.
      {300, 10, {{0, 127}, {0, 127}, {10, 46}}},
      {127, 0, {{0, 127}, {0, 0}}},
      {-128, 0, {{0, -128}, {0, 0}}},
      {-300, 0, {{0, -128}, {0, -128}, {0, -44}}},
      // Repetitions in full pairs of 127, the level in the same pairs.
      {200, 300, {{127, 127}, {127, 0}, {46, 73}}},
      {5, 3, {{3, 5}}},
  };
  for (const Case& c : cases) {
    TSorBlockZRVParameters z;
    SetScales(z, 1, 1);
    z.AppendAveragingStep(c.s, c.r);
    EXPECT_EQ(Pairs(z), c.pairs) << c.s << " " << c.r;
    EXPECT_EQ(z.TNL, c.pairs.size());
  }
}

TEST(MeasurementSetters, AveragingStepsAccumulateToTheGivenLevelAndRepetitions)
{
  // The scales the module writes: NLSF 10 and NASF the first portion.
  TSorBlockZRVParameters z;
  SetScales(z, 10, 4);
  z.SNL = 12000;
  // The level equals SNL, so its difference is 0, and 4 repetitions over NASF 4 give 1: the pair
  // {1, 0}.
  z.AppendAveragingStep(12000, 4);
  const std::vector<std::pair<int, int>> first{{1, 0}};
  EXPECT_EQ(Pairs(z), first);

  // Both arguments are running totals, not increments. The level grows by 1500, or 150 units of
  // NLSF, which is more than one pair can hold (127 + 23); the repetitions grow by 12, or 3 units
  // of NASF.
  z.AppendAveragingStep(13500, 16);
  NoiseState n = NoiseOf(z);
  EXPECT_EQ(n.level, 13500);
  EXPECT_EQ(n.repetitions, 16);

  z.AppendAveragingStep(14000, 64);
  n = NoiseOf(z);
  EXPECT_EQ(n.level, 14000);
  EXPECT_EQ(n.repetitions, 64);
  // Earlier steps are kept in front.
  EXPECT_EQ(z.NoiseSteps.front().NAVR, 1);

  // The record survives the file.
  TSorBlockZRVParameters back;
  // The pairs are only scaled differences, so the level and repetitions come back right only if
  // SNL and both scales are read back too.
  ASSERT_EQ(ReadBlock(back, WriteBlock(z, 224), 224), 0);
  EXPECT_EQ(Pairs(back), Pairs(z));
  n = NoiseOf(back);
  EXPECT_EQ(n.level, 14000);
  EXPECT_EQ(n.repetitions, 64);
}

TEST(MeasurementSetters, AveragingStepWithZeroScalesDoesNotDivideByZero)
{
  // NASF 0 (a 16-bit count of 65536 shots wraps to it): the level is
  // still recorded, the repetitions cannot change.
  TSorBlockZRVParameters z;
  SetScales(z, 10, 0);
  z.AppendAveragingStep(500, 65536);
  NoiseState n = NoiseOf(z);
  EXPECT_EQ(n.level, 500);
  EXPECT_EQ(n.repetitions, 0);

  TSorBlockZRVParameters y;
  // The opposite case: with NLSF 0 the level stays at SNL, while the repetitions are still
  // recorded as 20 / 2 = 10 units.
  SetScales(y, 0, 2);
  y.AppendAveragingStep(500, 20);
  n = NoiseOf(y);
  EXPECT_EQ(n.level, 0);
  EXPECT_EQ(n.repetitions, 20);
}

TEST(MeasurementSetters, NoiseFloorScales)
{
  TSorBlockFixedParameters f;
  f.NFSF = 10000;
  // The floor's magnitude in dB is NF * NFSF / 1000000: 3000 * 10000 gives 30. For -70 the call
  // replaces the scale as well, and 65055 * 1076 gives 69.999, as the fraction of NF is dropped.
  f.SetNoiseFloor(-30.0);
  EXPECT_EQ(f.NFSF, 10000);
  EXPECT_EQ(f.NF, 3000);
  f.SetNoiseFloor(-70.0);
  EXPECT_EQ(f.NFSF, 1076);
  EXPECT_EQ(f.NF, 65055);
}

TEST(MeasurementSetters, LevelsOfTemperatureCurvesAreSigned)
{
  TSorBlockDataPoints d;
  d.FirstGroup()->Points = {65535, 0, 1000};
  d.FirstGroup()->SF = 1000;
  d.ComputeLevels();
  ASSERT_EQ(d.Levels.size(), 3u);
  EXPECT_FLOAT_EQ(d.Levels[0], -65.535f);
  EXPECT_FLOAT_EQ(d.Levels[2], -1.0f);
  // Changing the kind recomputes the levels without another ComputeLevels call. The same stored
  // samples are now taken as signed and keep their sign: 65535 is -1, so -0.001, and 1000 turns
  // from -1.0 to 1.0.
  d.SetTraceKind(SorTraceTemperature);
  EXPECT_FLOAT_EQ(d.Levels[0], -0.001f);
  EXPECT_FLOAT_EQ(d.Levels[2], 1.0f);
}

TEST(MeasurementSetters, NestedTraceIsACopyWithItsWrittenSize)
{
  TSorData source;
  source.FixedParameters->SetPulseWidthsCount(1);
  source.DataPoints->FirstGroup()->Points.assign(100, 1234);
  TEmbData1E item;
  item.SetNestedTrace(&source);
  ASSERT_NE(item.GetNestedTrace(), nullptr);
  // Compared before the source is changed below, since the item keeps the size of the trace as it
  // was when nested.
  EXPECT_EQ(item.DataSize, source.GetWrittenSize());
  source.DataPoints->FirstGroup()->Points.assign(10, 1);
  EXPECT_EQ(item.GetNestedTrace()->DataPoints->FirstGroup()->Points.size(), 100u);
}

TEST(MeasurementSetters, MeasurementRecordTravelsWithCopiesNotFiles)
{
  TSorData trace;
  trace.AveragingOverride = 2;
  trace.OverrideAverages = 64;
  trace.OverrideAveragingTime = 150;
  trace.MeasuredPointSpacing = 0.00255;
  trace.MeasuredWindowPoints = 15000;
  trace.MeasuredWindowStart = 100.0;
  trace.MeasuredWindowEnd = 200000.0;

  TSorData copy;
  copy.Assign(&trace);
  EXPECT_EQ(copy.AveragingOverride, 2);
  EXPECT_EQ(copy.OverrideAverages, 64);
  EXPECT_DOUBLE_EQ(copy.MeasuredPointSpacing, 0.00255);
  EXPECT_EQ(copy.MeasuredWindowPoints, 15000);
  EXPECT_DOUBLE_EQ(copy.MeasuredWindowStart, 100.0);
  EXPECT_DOUBLE_EQ(copy.MeasuredWindowEnd, 200000.0);

  // Reset by assigning an empty trace; a file read does not hold it.
  TSorData empty;
  // Assign overwrites the record even with defaults, so values from the earlier copy do not
  // linger.
  copy.Assign(&empty);
  EXPECT_EQ(copy.AveragingOverride, 0);
  EXPECT_EQ(copy.MeasuredWindowPoints, 0);
  TSorData read;
  ASSERT_EQ(SorTestRead(read, SorTestWrite(trace)), 0);
  EXPECT_EQ(read.AveragingOverride, 0);
  EXPECT_DOUBLE_EQ(read.MeasuredWindowEnd, 0.0);
}

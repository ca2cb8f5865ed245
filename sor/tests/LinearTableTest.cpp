// The shared table of linear values: every sample on every kind of scale
// gives the very bits the pow gives its level, a level that is not its
// sample's own is computed, and one table serves each scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "sor/SorLinearTable.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockZRVParameters.h"

namespace {

uint64_t Bits(double value)
{
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

uint32_t Bits(float value)
{
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

const SorLinearTable::Scale Scales[] = {
    {1000, false, -30.0, 1},    {1000, false, 0.0, 1},    {1000, false, -0.0, 2}, {2000, false, -40.0, 4},
    {-1000, false, -10.0, 3},   {500, false, -65.535, 2}, {10000, true, 0.0, 1},  {-300, true, -5.0, 1},
    {32767, false, -2147.0, 4}, {1, false, -0.065535, 1}, {0, false, -1.0, 2},
};

// A block of n samples counting up from first on the scale's SF and kind.
std::unique_ptr<TSorBlockDataPoints> BlockOf(const SorLinearTable::Scale& scale, uint32_t first, uint32_t n)
{
  auto owned = std::make_unique<TSorBlockDataPoints>();
  TSorBlockDataPoints& block = *owned;
  block.TraceKind = scale.temperature ? SorTraceTemperature : SorTraceReflectogram;
  block.FirstGroup()->SF = static_cast<int16_t>(scale.sf);
  for (uint32_t v = first; v < first + n; ++v)
    block.FirstGroup()->Points.push_back(static_cast<uint16_t>(v));
  block.ComputeLevels();
  return owned;
}

}  // namespace

TEST(SorLinearTable, EverySampleGivesThePowOfItsLevel)
{
  for (const SorLinearTable::Scale& scale : Scales) {
    SCOPED_TRACE(testing::Message() << "SF " << scale.sf << " floor " << scale.floor << " factor "
                                    << scale.belowFloorFactor << (scale.temperature ? " temperature" : ""));
    const auto table = SorLinearTable::Of(scale);
    const auto owned = BlockOf(scale, 0, 65536);
    const TSorBlockDataPoints& block = *owned;
    int32_t levelsDiffering = 0;
    int32_t valuesDiffering = 0;
    // Twice: once filling the entries, once reading them back.
    for (int pass = 0; pass < 2; ++pass)
      for (uint32_t v = 0; v < 65536; ++v) {
        const float level = block.GetLevel(static_cast<int32_t>(v));
        levelsDiffering += Bits(table->Level(static_cast<uint16_t>(v))) != Bits(level) ? 1 : 0;
        const double expected =
            TSorBlockZRVParameters::LinearValueOnScale(static_cast<double>(level), scale.floor, scale.belowFloorFactor);
        valuesDiffering += Bits(table->Value(static_cast<uint16_t>(v))) != Bits(expected) ? 1 : 0;
      }
    EXPECT_EQ(levelsDiffering, 0);
    EXPECT_EQ(valuesDiffering, 0);
  }
}

TEST(SorLinearTable, LevelsNotTheSamplesOwnAreComputed)
{
  const SorLinearTable::Scale scale{1000, false, 0.0, 2};
  const auto owned = BlockOf(scale, 0, 300);
  TSorBlockDataPoints& block = *owned;
  // A level set by hand beside its stored sample, and the -0.0 that the
  // sample 0 level equals but does not share the sign of.
  block.SetLevelF(10, -3.25f);
  block.Levels[0] = -0.0f;
  const SorPointLinearValues values(block, scale.floor, scale.belowFloorFactor);
  const auto pow = [&](double level) {
    return TSorBlockZRVParameters::LinearValueOnScale(level, scale.floor, scale.belowFloorFactor);
  };
  for (int32_t i : {0, 1, 10, 11, 299})
    EXPECT_EQ(Bits(values.At(i, static_cast<double>(block.GetLevel(i)))), Bits(pow(block.GetLevel(i)))) << i;
  // Outside the samples the level given is all there is.
  for (int32_t i : {-1, 300, 1 << 30})
    EXPECT_EQ(Bits(values.At(i, -12.5)), Bits(pow(-12.5))) << i;
  EXPECT_NE(Bits(pow(-0.0)), Bits(pow(0.0)));

  std::vector<float> filled(300);
  values.Fill(0, block.Levels.data(), 300, filled.data());
  for (int32_t i = 0; i < 300; ++i)
    EXPECT_EQ(Bits(filled[static_cast<size_t>(i)]), Bits(static_cast<float>(pow(block.GetLevel(i))))) << i;
}

// Levels filled a block at a time are each what the point's own look-up
// gives, wherever in a block a level set by hand (or a -0.0 beside the
// sample 0) falls; the table's floats are given only for a range of the
// samples' own levels.
TEST(SorLinearTable, FilledLevelsAreThoseOfEachPointsLookUp)
{
  // The last scale is this test's own, so its floats start unfilled.
  const SorLinearTable::Scale fresh{1000, false, -31.25, 3};
  for (const SorLinearTable::Scale& scale : {Scales[0], Scales[3], Scales[4], Scales[6], Scales[7], fresh}) {
    SCOPED_TRACE(testing::Message() << "SF " << scale.sf << (scale.temperature ? " temperature" : ""));
    auto owned = BlockOf(scale, 0, 0);
    TSorBlockDataPoints& block = *owned;
    std::mt19937 random(static_cast<uint32_t>(scale.sf + 70000));
    std::vector<uint16_t>& samples = block.FirstGroup()->Points;
    // Noise over many runs of samples, and a smooth stretch in one or two.
    for (int32_t i = 0; i < 1000; ++i)
      samples.push_back(i % 97 == 0           ? 0
                        : i >= 300 && i < 700 ? static_cast<uint16_t>(9000 + i)
                                              : static_cast<uint16_t>(20000 + random() % 30000));
    block.ComputeLevels();
    const std::vector<float> own = block.Levels;
    const auto table = SorLinearTable::Of(scale);
    for (const int32_t changed : {-1, 0, 63, 64, 127, 500, 999}) {
      std::vector<float> levels = own;
      if (changed == 0)
        levels[0] = -0.0f;  // sample 0 reads +0.0
      else if (changed > 0)
        levels[static_cast<size_t>(changed)] -= 0.5f;
      block.Levels = levels;
      const SorPointLinearValues values(block, scale.floor, scale.belowFloorFactor);
      for (const auto& [first, count] : {std::pair{0, 1000}, {0, 64}, {1, 127}, {63, 66}, {100, 899}, {990, 10}}) {
        SCOPED_TRACE(testing::Message() << "changed " << changed << ", points " << first << " + " << count);
        std::vector<float> filled(static_cast<size_t>(count));
        values.Fill(first, levels.data() + first, count, filled.data());
        int32_t differing = 0;
        for (int32_t k = 0; k < count; ++k) {
          const float expected = static_cast<float>(values.At(first + k, static_cast<double>(levels[first + k])));
          differing += Bits(filled[static_cast<size_t>(k)]) != Bits(expected) ? 1 : 0;
        }
        EXPECT_EQ(differing, 0);
        const float* floats = table->FloatValuesIfLevels(samples.data() + first, levels.data() + first, count);
        EXPECT_EQ(floats == nullptr, changed >= first && changed < first + count);
        for (int32_t k = first; floats != nullptr && k < first + count; ++k)
          ASSERT_EQ(Bits(floats[samples[k]]), Bits(static_cast<float>(table->Value(samples[k])))) << k;
      }
    }
  }
}

TEST(SorLinearTable, OneTablePerScale)
{
  const SorLinearTable::Scale a{1000, false, -30.0, 1};
  SorLinearTable::Scale b = a;
  EXPECT_EQ(SorLinearTable::Of(a).get(), SorLinearTable::Of(b).get());
  b.belowFloorFactor = 2;
  EXPECT_NE(SorLinearTable::Of(a).get(), SorLinearTable::Of(b).get());
  // The floor by its bits, as the pow sees it.
  const SorLinearTable::Scale plus{1000, false, 0.0, 1};
  const SorLinearTable::Scale minus{1000, false, -0.0, 1};
  const auto tablePlus = SorLinearTable::Of(plus);
  const auto tableMinus = SorLinearTable::Of(minus);
  EXPECT_NE(tablePlus.get(), tableMinus.get());
  // A table in use stays valid however many scales come after it.
  for (int32_t sf = 1; sf <= 20; ++sf)
    SorLinearTable::Of({sf, false, -1.0, 1});
  EXPECT_EQ(Bits(tablePlus->Value(0)), Bits(TSorBlockZRVParameters::LinearValueOnScale(0.0, 0.0, 1)));
}

TEST(SorLinearTable, NearValuesLieWithinTheirBound)
{
  // Levels every 4099th float from -400 to 400 dB (and the linear stretch
  // around the floor) on floors and below-floor factors of every kind.
  const struct {
    double floor;
    int32_t factor;
  } scales[] = {{0.0, 1}, {-65.535, 1}, {-30.0, 2}, {12.5, 4}, {-2147.0, 3}};
  for (const auto& s : scales) {
    SCOPED_TRACE(testing::Message() << "floor " << s.floor << " factor " << s.factor);
    double worst = 0;
    int32_t linearDiffering = 0;
    for (uint32_t bits = 0; bits < 0x43C80000u; bits += 4099)
      for (const uint32_t sign : {0u, 0x80000000u}) {
        float level = 0;
        const uint32_t pattern = bits | sign;
        std::memcpy(&level, &pattern, sizeof level);
        const double exact = TSorBlockZRVParameters::LinearValueOnScale(level, s.floor, s.factor);
        const double near = TSorBlockZRVParameters::LinearValueOnScaleNear(level, s.floor, s.factor);
        if (std::fabs(exact) <= 2)
          linearDiffering += Bits(exact) != Bits(near) ? 1 : 0;
        else if (std::isfinite(exact))
          worst = std::max(worst, std::fabs(near - exact) / std::fabs(exact));
        else
          EXPECT_EQ(Bits(exact), Bits(near)) << level;
      }
    EXPECT_EQ(linearDiffering, 0);
    EXPECT_LE(worst, TSorBlockZRVParameters::LinearValueNearError);
  }
}

TEST(SorLinearTable, TheSampleLookUpIsAtsWhereItHasOne)
{
  const SorLinearTable::Scale scale{1000, false, -20.0, 2};
  const auto owned = BlockOf(scale, 0, 200);
  TSorBlockDataPoints& block = *owned;
  // A level stored beside its sample, not the sample's own.
  block.Levels[7] = -3.2504f;
  const SorPointLinearValues values(block, scale.floor, scale.belowFloorFactor);
  for (int32_t i : {-1, 0, 6, 7, 8, 199, 200}) {
    const double level = i < 0 || i >= 200 ? -3.25 : static_cast<double>(block.GetLevel(i));
    double value = 123;
    const bool fromSample = values.FromSample(i, level, value);
    EXPECT_EQ(fromSample, i >= 0 && i < 200 && i != 7) << i;
    EXPECT_EQ(Bits(fromSample ? value : 123.0), Bits(fromSample ? values.At(i, level) : 123.0)) << i;
  }
}

// The receiver corrections on hand-made records: the non-linearity
// polynomial with its bookkeeping, and the running-mean response.
#include <gtest/gtest.h>

#include <vector>

#include "NonlinearityCorrection.h"
#include "ResultTraceFixtures.h"
#include "RunningMeanCorrection.h"

namespace {

using Samples = std::vector<uint32_t>;

// Full scale 1000 above a zero of 100: scale 0.001, u0 = 0.9.
void MakeReceiverTrace(TAcqTrace& t)
{
  // The scale is 1 / 1000 and the span 1000 - 100 = 900. The samples cover one below zero, one at
  // zero, one a single count above it, and a last one of 1001, just past full scale, with x = 901.
  t.fullScale = 1000;
  t.zeroLevel = 100;
  t.gain = 1.0;
  MakeMain(t, 0, 1, {50, 100, 101, 301, 501, 1001});
}

}  // namespace

TEST(ResultNonlinearity, NoCoefficientsKeepsSamplesAndDoesTheBookkeeping)
{
  TAcqTrace t;
  MakeReceiverTrace(t);
  // A leftover coefficient, which the call has to replace with the one it was given, here 0.
  t.linCoeff = 3.0;
  CorrectNonlinearity(t, 0.0f, 0.0f, 0);
  EXPECT_DOUBLE_EQ(t.nonlinFactor, 1.0);
  EXPECT_EQ(t.span, 900u);
  EXPECT_DOUBLE_EQ(t.linCoeff, 0.0);
  EXPECT_DOUBLE_EQ(t.scale, 0.001);
  EXPECT_DOUBLE_EQ(t.zeroRatio, 0.1);
  EXPECT_EQ(SamplesOf(t.segMain), (Samples{50, 100, 101, 301, 501, 1001}));
}

TEST(ResultNonlinearity, ASmallFactorDoesNotRebuildLevels)
{
  TAcqTrace t;
  MakeReceiverTrace(t);
  // 1 + a x 0.9 = 1.0005: at most 1.001, so bookkeeping only.
  CorrectNonlinearity(t, 0.0005f / 0.9f, 0.0f, 1);
  EXPECT_NEAR(t.nonlinFactor, 1.0005, 1e-6);
  // Even though mode 1 asks for levels, none are allocated when the factor is this close to 1.
  EXPECT_EQ(t.levels, nullptr);
  EXPECT_EQ(SamplesOf(t.segMain), (Samples{50, 100, 101, 301, 501, 1001}));
}

TEST(ResultNonlinearity, LinearCorrectionAboveTheThreshold)
{
  // a = 0.5: k = 0.0005, t = 0.4; y = (x k + 1) x + zero, truncated. The
  // sample below zero and the one at zero stay.
  const Samples want{50, 100, 101, 321, 581, 1406};
  // On a record not corrected before, both modes have to agree; they part only when a correction
  // is repeated.
  for (int32_t mode : {0, 1}) {
    TAcqTrace t;
    MakeReceiverTrace(t);
    CorrectNonlinearity(t, 0.5f, 0.0f, mode);
    EXPECT_EQ(SamplesOf(t.segMain), want) << mode;
    EXPECT_NEAR(t.nonlinFactor, 1.45, 1e-6);
    // The span grows by the factor at full scale, 1 + 0.5 x 0.9 = 1.45, so 900 becomes 1305.
    EXPECT_EQ(t.span, 1305u);
    EXPECT_DOUBLE_EQ(t.linCoeff, 0.5);
  }
}

TEST(ResultNonlinearity, QuadraticCorrectionInPlace)
{
  TAcqTrace t;
  MakeReceiverTrace(t);
  CorrectNonlinearity(t, 0.5f, 0.2f, 0);
  // ((a - u b) u + 1) x + zero with u = x / 1000.
  EXPECT_EQ(SamplesOf(t.segMain), (Samples{50, 100, 101, 319, 568, 1260}));
  EXPECT_NEAR(t.nonlinFactor, 1.288, 1e-6);
  EXPECT_EQ(t.span, 1159u);
}

// Mode 1 keeps the uncorrected levels, and a negative mode starts from them again, so the
// coefficient can be changed without the earlier correction staying in the samples.
TEST(ResultNonlinearity, NegativeModeReplacesAnEarlierCorrection)
{
  TAcqTrace once;
  MakeReceiverTrace(once);
  CorrectNonlinearity(once, 0.25f, 0.0f, 1);

  TAcqTrace twice;
  MakeReceiverTrace(twice);
  CorrectNonlinearity(twice, 0.5f, 0.0f, 1);
  CorrectNonlinearity(twice, 0.25f, 0.0f, -1);
  EXPECT_EQ(SamplesOf(twice.segMain), SamplesOf(once.segMain));
  EXPECT_DOUBLE_EQ(twice.linCoeff, 0.25);

  // Mode 0 corrects the corrected samples again.
  TAcqTrace compound;
  MakeReceiverTrace(compound);
  CorrectNonlinearity(compound, 0.5f, 0.0f, 0);
  CorrectNonlinearity(compound, 0.25f, 0.0f, 0);
  // With 0.25 alone 501 becomes 541, but the first pass here has already taken it to 581, and a
  // second positive coefficient only raises it further.
  EXPECT_NE(SamplesOf(compound.segMain), SamplesOf(once.segMain));
}

TEST(ResultNonlinearity, NegativeModeWithoutLevelsAndZeroFullScale)
{
  TAcqTrace t;
  MakeReceiverTrace(t);
  // No earlier call has kept levels, so there is nothing to start from. The factor is still
  // updated, which means that nonlinFactor alone does not prove the samples were corrected.
  CorrectNonlinearity(t, 0.5f, 0.0f, -1);
  EXPECT_NEAR(t.nonlinFactor, 1.45, 1e-6);
  EXPECT_EQ(SamplesOf(t.segMain), (Samples{50, 100, 101, 301, 501, 1001}));

  TAcqTrace none;
  MakeReceiverTrace(none);
  // A zero full scale allows no scale to be formed, so the call leaves before the bookkeeping and
  // the old coefficient 7 remains.
  none.fullScale = 0;
  none.linCoeff = 7.0;
  CorrectNonlinearity(none, 0.5f, 0.0f, 0);
  EXPECT_DOUBLE_EQ(none.linCoeff, 7.0);
  EXPECT_DOUBLE_EQ(none.scale, 1.0);
  EXPECT_DOUBLE_EQ(none.nonlinFactor, 1.0);
  EXPECT_EQ(SamplesOf(none.segMain), (Samples{50, 100, 101, 301, 501, 1001}));
}

TEST(ResultNonlinearity, CorrectsEverySegment)
{
  TAcqTrace t;
  MakeReceiverTrace(t);
  FillSegment(t.segFirst, -4, 2, {501});
  FillSegment(t.segLast, 20, 2, {301});
  CorrectNonlinearity(t, 0.5f, 0.0f, 1);
  EXPECT_EQ(SamplesOf(t.segFirst), (Samples{581}));
  EXPECT_EQ(SamplesOf(t.segLast), (Samples{321}));
  // One level buffer serves all three segments: 1 + 6 + 1 samples.
  EXPECT_EQ(t.levelCount, 8);
}

namespace {

// Amplitude 100 thousandths (K = 10) and a time constant that gives a mean
// of N = 4 samples at D = 1.
const TUnitOTDR::AttenuationPair kPulsePair{100.0, 0.00035};

// A single sample 1000 above an otherwise flat zero, so every change behind it is the response of
// the running mean.
void MakePulseTrace(TAcqTrace& t)
{
  t.zeroLevel = 1000;
  MakeMain(t, 0, 1, {1000, 1000, 2000, 1000, 1000, 1000, 1000, 1000});
}

}  // namespace

TEST(ResultRunningMean, PulseRaisesTheTailThenTheFloorIsLowered)
{
  TAcqTrace t;
  MakePulseTrace(t);
  // A noise start inside the eight samples is what allows the offset at the end to be removed.
  t.noiseStart = 0;
  // At the pulse the mean rises to 1000 / 4 = 250, and the sample loses 1000 / 10 and gains 250 /
  // 10: 2000 - 100 + 25 = 1925. Afterwards the mean shrinks by a quarter per sample, and a tenth
  // of it is added: 187.5 gives 1019, 140.6 gives 1014.
  ApplyRunningMeanCorrection(t, &kPulsePair, 1.0, 1);
  // Before the removal: 1000 1000 1925 1019 1014 1011 1008 1006; the mean
  // ends 59 above zero, r = 6, and everything below zero + 24000 drops by 6.
  EXPECT_EQ(SamplesOf(t.segMain), (Samples{994, 994, 1919, 1013, 1008, 1005, 1002, 1000}));
}

TEST(ResultRunningMean, ShortRecordKeepsTheOffset)
{
  TAcqTrace t;
  MakePulseTrace(t);
  t.noiseStart = 100;  // beyond the 8 samples
  ApplyRunningMeanCorrection(t, &kPulsePair, 1.0, 1);
  EXPECT_EQ(SamplesOf(t.segMain), (Samples{1000, 1000, 1925, 1019, 1014, 1011, 1008, 1006}));
}

// A pair that cannot give a usable mean must be skipped without touching a sample; a zero
// interval, for instance, leaves no sample count to average over.
TEST(ResultRunningMean, CasesThatChangeNothing)
{
  const Samples pulse{1000, 1000, 2000, 1000, 1000, 1000, 1000, 1000};
  struct Case {
    const char* name;
    TUnitOTDR::AttenuationPair pair;
    int32_t step;
    double D;
  };
  const Case cases[] = {
      {"no amplitude", {0.0, 0.00035}, 1, 1.0},
      {"tiny amplitude", {5e-7, 0.00035}, 1, 1.0},
      {"main step 3", {100.0, 0.00035}, 3, 1.0},
      {"no sampling interval", {100.0, 0.00035}, 1, 0.0},
      {"negative time constant", {100.0, -0.00035}, 1, 1.0},
      {"negative amplitude", {-100.0, 0.00035}, 1, 1.0},
  };
  for (const Case& c : cases) {
    TAcqTrace t;
    MakePulseTrace(t);
    t.segMain.step = c.step;
    ApplyRunningMeanCorrection(t, &c.pair, c.D, 1);
    EXPECT_EQ(SamplesOf(t.segMain), pulse) << c.name;
  }

  // A record lying exactly at its zero gives a mean of 0, so nothing is added and nothing is
  // lowered.
  TAcqTrace flat;
  flat.zeroLevel = 1000;
  MakeMain(flat, 0, 1, {1000, 1000, 1000, 1000});
  ApplyRunningMeanCorrection(flat, &kPulsePair, 1.0, 1);
  EXPECT_EQ(SamplesOf(flat.segMain), (Samples{1000, 1000, 1000, 1000}));
}

TEST(ResultRunningMean, PairsApplyOneAfterTheOther)
{
  // An empty pair is passed over and does not disturb the result of the one before it.
  const TUnitOTDR::AttenuationPair withEmpty[2] = {kPulsePair, {0.0, 0.0}};
  TAcqTrace a;
  MakePulseTrace(a);
  ApplyRunningMeanCorrection(a, withEmpty, 1.0, 2);
  TAcqTrace b;
  MakePulseTrace(b);
  ApplyRunningMeanCorrection(b, &kPulsePair, 1.0, 1);
  EXPECT_EQ(SamplesOf(a.segMain), SamplesOf(b.segMain));

  const TUnitOTDR::AttenuationPair twice[2] = {kPulsePair, kPulsePair};
  TAcqTrace c;
  MakePulseTrace(c);
  ApplyRunningMeanCorrection(c, twice, 1.0, 2);
  // This works on the samples already corrected above, so b now carries two passes, as c does from
  // a single call with two pairs.
  ApplyRunningMeanCorrection(b, &kPulsePair, 1.0, 0);  // a count of 0 is one pair
  EXPECT_EQ(SamplesOf(c.segMain), SamplesOf(b.segMain));
}

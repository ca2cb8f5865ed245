// The receiver noise commands: reply decoding, check words and their
// recovery, and the values read from the simulated receiver of known noise.
#include <cmath>

#include "AcqTestSupport.h"

namespace {

TEST_F(MeasDeviceTest, NoiseStatisticsEntryDecodesWithItsCheckWord)
{
  TMeasDevice& d = OnScript(110);
  // One entry: m = 16, q = 2^17, check 1 + 16 + 0 + 2 = 0x0013.
  Expect("> 7C 00 01\n< 00 00 10 00 00 00 02 00 13 00\n");
  double z = 0.0, sqo = 0.0, spread = -1.0;
  EXPECT_EQ(d.ReadNoiseStats(z, sqo, spread, 1), 10);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  EXPECT_DOUBLE_EQ(sqo, 1.0);
  EXPECT_DOUBLE_EQ(spread, 0.0);
  EXPECT_DOUBLE_EQ(z, 1.0 - 1.0 / 4095.0);
  EXPECT_EQ(d.ErrorCode, 0);
}

TEST_F(MeasDeviceTest, NoiseStatisticsWithAWrongCheckTwiceAnswersZeroAndLogs)
{
  TMeasDevice& d = OnScript(110);
  UseLog();
  // Each wrong check is reported; the probe finds the link healthy.
  Expect(
      "> 7C 00 01\n< 00 00 10 00 00 00 02 00 14 00\n> 08\n< 6E\n"
      "> 7C 00 01\n< 00 00 10 00 00 00 02 00 00 00\n> 08\n< 6E\n");
  double z = 0.5, sqo = 7.0, spread = 0.0;
  EXPECT_EQ(d.ReadNoiseStats(z, sqo, spread, 1), 0);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  EXPECT_EQ(d.ErrorCode, 0);
  // Nothing was taken from the bad replies.
  EXPECT_EQ(sqo, 7.0);
  EXPECT_EQ(z, 0.5);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "O|NoiseCRC|1 ");
}

TEST_F(MeasDeviceTest, NoiseCommandsRefuseWhileAnErrorIsPending)
{
  TMeasDevice& d = OnScript(110);
  d.ErrorCode = 5;
  double z = 0.0, sqo = 0.0, spread = 0.0;
  EXPECT_EQ(d.ReadNoiseStats(z, sqo, spread, 4), -1);
  EXPECT_EQ(d.ReadNoiseSample(z, sqo), -1);
  EXPECT_TRUE(script->Written().empty());
}

TEST_F(MeasDeviceTest, SingleNoiseSampleDecodesTheOlderCommand)
{
  TMeasDevice& d = OnScript(107);
  // A = (16 x 3890.25 + 0.5) x 65536, Q = 2^17 x 4 (sigma 2), two spare bytes.
  const uint32_t a = static_cast<uint32_t>((16.0 * 3890.25 + 0.5) * 65536.0);
  char reply[64];
  std::snprintf(reply, sizeof reply, "> 7B\n< %02X %02X %02X %02X 00 00 08 00 00 00 00\n", a & 0xFF, (a >> 8) & 0xFF,
                (a >> 16) & 0xFF, a >> 24);
  Expect(reply);
  double z = 0.0, sqo = 0.0;
  EXPECT_EQ(d.ReadNoiseSample(z, sqo), 11);
  EXPECT_DOUBLE_EQ(sqo, 2.0);
  EXPECT_NEAR(z, 1.0 - 16.0 * 3890.25 / 65520.0, 1e-12);
  // No noise at all is not a reading.
  Expect("> 7B\n< 00 00 00 00 00 00 00 00 00 00 00\n");
  EXPECT_EQ(d.ReadNoiseSample(z, sqo), -1);
  EXPECT_DOUBLE_EQ(sqo, 2.0);
}

// The simulated receiver's noise against the value it was given.
struct KnownNoise {
  uint8_t code;
  double sigma;
  double dark;
};

class NoiseOnSimulator : public MeasDeviceTest, public ::testing::WithParamInterface<KnownNoise> {};

TEST_P(NoiseOnSimulator, ReadsTheNoiseAndZeroFractionItWasGiven)
{
  const KnownNoise& k = GetParam();
  OtdrPersonality p = DefaultOtdrPersonality();
  p.codeByte = k.code;
  p.noiseCodes = k.sigma;
  p.darkZeroRatio = k.dark;
  OnSimulator(p);
  TMeasDevice& d = Bind(k.code);
  double z = 0.0, sqo = 0.0, spread = -1.0;
  ASSERT_GT(d.MeasureNoise(z, sqo, spread, 8), 0);
  // Rounding to whole codes adds 1/12 to the variance.
  const double expected = std::sqrt(k.sigma * k.sigma + 1.0 / 12.0);
  EXPECT_NEAR(sqo, expected, 0.02 * expected);
  EXPECT_NEAR(z, k.dark, 0.001);
  EXPECT_GT(spread, 0.0);
  EXPECT_LT(spread, 0.05 * expected);
}

INSTANTIATE_TEST_SUITE_P(Commands, NoiseOnSimulator,
                         ::testing::Values(KnownNoise{107, 2.0, 0.05},  // single samples (0x7B)
                                           KnownNoise{110, 2.0, 0.05},  // statistics (0x7C)
                                           KnownNoise{110, 6.5, 0.08}));

TEST_F(MeasDeviceTest, NoiseStatisticsRecoverFromAShortReply)
{
  OtdrPersonality p = DefaultOtdrPersonality();
  p.codeByte = 110;
  auto sim = OnSimulator(p);
  TMeasDevice& d = Bind(110);
  UseLog();
  OtdrFaults faults;
  faults.shortReplies = 1;
  sim->SetFaults(faults);
  double z = 0.0, sqo = 0.0, spread = 0.0;
  // The short reply is reported, the device reset, and the second attempt reads.
  EXPECT_EQ(d.ReadNoiseStats(z, sqo, spread, 4), 28);
  EXPECT_EQ(d.ErrorCode, 0);
  EXPECT_EQ(sim->SoftResets(), 1);
  EXPECT_NEAR(sqo, 2.02, 0.05);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0].rfind("O|NoiseCRC|4 ", 0), 0u) << log.lines[0];
}

}  // namespace

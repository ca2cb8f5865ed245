// Segment loads: port-sized blocks, leading outputs before the first
// position, the inversion of the sums, and the join of hardware segments.
#include <numeric>

#include "AcqTestSupport.h"

namespace {

void PutBE(Bytes& b, uint32_t v)
{
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v & 0xFF));
}

// The load command of `count` points at `offset`, step `n`, and its reply
// of one raw value with its trailer.
void ExpectBlock(TranscriptDriver& script, int32_t offset, int32_t n, int32_t count, uint32_t raw)
{
  Bytes cmd = {'v', 0};
  PutBE(cmd, static_cast<uint32_t>(offset % 15360));
  PutBE(cmd, static_cast<uint32_t>(1024 + offset));
  PutBE(cmd, static_cast<uint32_t>(n));
  PutBE(cmd, static_cast<uint32_t>(count));
  Bytes reply;
  uint32_t sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t b[3] = {static_cast<uint8_t>(raw), static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw >> 16)};
    reply.insert(reply.end(), b, b + 3);
    sum += b[0] + 256u * b[1] + b[2];
  }
  reply.push_back(static_cast<uint8_t>(sum & 0xFF));
  reply.push_back(static_cast<uint8_t>((sum >> 8) & 0xFF));
  script.Expect(cmd).Answer(reply);
}

TMeasDevice& ScaledForLoads(TMeasDevice& d)
{
  // One hardware segment of 7832 positions at the buffer offset.
  d.Serial = 2;
  d.Takt = 1;
  d.SampleCount = 7832;
  d.BuildPlan();
  d.Options[TMeasDeviceRoot::kOptCrcMode] = 1;
  d.BufferPos = 0;
  d.BufferBase = 1024;
  d.BufferSize = 15360;
  d.RawMax = 4095 * 1020;
  d.RawOffset = d.RawMax + 1020;
  d.OutShift = 2;
  d.SumShift = 0;
  d.FullScaleLevel = d.RawMax * 4;
  return d;
}

TEST_F(MeasDeviceTest, ASegmentIsLoadedInPortSizedBlocksAndInverted)
{
  TMeasDevice& d = ScaledForLoads(OnScript(107));
  ASSERT_EQ(port->GetMaxBlock(), 4096);
  // (4096 - 2) / 3 = 1364 points a block.
  ExpectBlock(*script, 0, 1, 1364, 4000000);
  ExpectBlock(*script, 1364, 1, 1364, 3900000);
  ExpectBlock(*script, 2728, 1, 272, 3800000);
  std::vector<uint32_t> out(3000);
  uint32_t fullScale = 0, floor = 7;
  EXPECT_EQ(d.TMeasDeviceBase::LoadSegment(0, 1, 3000, out.data(), &fullScale, &floor), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  EXPECT_EQ(out[0], (4176900u - 4000000u) * 4);
  EXPECT_EQ(out[1364], (4176900u - 3900000u) * 4);
  EXPECT_EQ(out[2999], (4176900u - 3800000u) * 4);
  EXPECT_EQ(fullScale, 4176900u * 4);
  EXPECT_EQ(floor, 0u);  // no floor outside overload passes
}

TEST_F(MeasDeviceTest, OutputsBeforeTheFirstPositionRepeatTheFollowingOnes)
{
  TMeasDevice& d = ScaledForLoads(OnScript(107));
  // Start -4 at step 2: two leading outputs; three points from position 0.
  Bytes cmd = {'v', 0, 0, 0, 0x04, 0x00, 0, 2, 0, 3};
  script->Expect(cmd).Answer({0x10, 0, 0, 0x20, 0, 0, 0x30, 0, 0, 0x60, 0});
  std::vector<uint32_t> out(5);
  uint32_t fullScale = 0;
  EXPECT_EQ(d.TMeasDeviceBase::LoadSegment(-4, 2, 5, out.data(), &fullScale, nullptr), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  const uint32_t top = 4176900u * 4;
  EXPECT_EQ(out,
            (std::vector<uint32_t>{top - 0x10 * 4, top - 0x20 * 4, top - 0x10 * 4, top - 0x20 * 4, top - 0x30 * 4}));
}

TEST_F(MeasDeviceTest, SumsAtOrAboveFullScaleInvertToNoLight)
{
  TMeasDevice& d = ScaledForLoads(OnScript(107));
  const uint32_t rawMax = 4176900, rawOffset = rawMax + 1020;
  EXPECT_EQ(d.InvertSum(rawMax), 0u);
  EXPECT_EQ(d.InvertSum(rawMax + 500), 0u);
  // At or beyond the offset the offset is taken off first.
  EXPECT_EQ(d.InvertSum(rawOffset + 100), (rawMax - 100) * 4);
  EXPECT_EQ(d.InvertSum(0), rawMax * 4);
}

// Two hardware segments of 3000 positions; the samples up to the join lie
// 50 above the rest, with a noise of one code.
class SegmentJoinTest : public ::testing::Test {
protected:
  SegmentJoinTest()
  {
    d.Serial = 2;
    d.Takt = 1;
    d.LsT = 6;
    // A short pulse: the edge test looks a pulse width + 5 points ahead,
    // which must stay before the 8 points the windows keep from the join.
    d.PulseTicks = 1;
    d.SetPlanWord(1, 2);
    d.SetPlanWord(2 + 4, 3000);
    d.SetPlanWord(2 + 6 + 4, 3000);
    x.resize(6000);
    for (size_t i = 0; i < x.size(); ++i)
      x[i] = 100000 + (i % 2 ? 1 : -1) + (i < kJoin ? 50 : 0);
  }
  double Mean(size_t from, size_t to) const
  {
    return std::accumulate(x.begin() + static_cast<long>(from), x.begin() + static_cast<long>(to), 0.0) /
           static_cast<double>(to - from);
  }
  // The join lies at the first segment's length plus the positions lost
  // between segments (SegmentPoints(0, 1) = 12).
  static constexpr size_t kJoin = 3012;
  TMeasDevice d;
  std::vector<uint32_t> x;
};

TEST_F(SegmentJoinTest, TheStepBeforeTheJoinIsTakenOff)
{
  ASSERT_EQ(d.SegmentPoints(0, 1), 12);
  EXPECT_NEAR(Mean(2000, 3000) - Mean(4000, 5000), 50.0, 0.01);
  d.CorrectSegmentJoin(x.data(), 0, 6000, 1);
  EXPECT_NEAR(Mean(2000, 3000) - Mean(4000, 5000), 0.0, 0.01);
  EXPECT_NEAR(Mean(0, 1000), 100000.0, 0.01);
}

TEST_F(SegmentJoinTest, OneSegmentOnlySmoothsAndKeepsTheLevels)
{
  d.SetPlanWord(1, 1);
  d.CorrectSegmentJoin(x.data(), 0, 6000, 1);
  EXPECT_NEAR(Mean(2000, 3000) - Mean(4000, 5000), 50.0, 0.01);
}

TEST_F(SegmentJoinTest, ARealEdgeOfTheTraceIsNotCorrected)
{
  // A reflection-like edge: the difference collapses a pulse width later.
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = 100000 + (i % 2 ? 1 : -1) + ((i >= 2600 && i < 2605) ? 5000 : 0);
  const std::vector<uint32_t> before = x;
  d.CorrectSegmentJoin(x.data(), 0, 6000, 1);
  // Only the smoothing near the join may touch samples.
  for (size_t i = 0; i < 3000; ++i)
    ASSERT_EQ(x[i], before[i]) << i;
}

TEST(AcqClampAndAverage, NegativePositionChangesNothing)
{
  TMeasDevice d;
  std::vector<uint32_t> x(100, 7);
  x[3] = 1000;
  EXPECT_EQ(d.ClampAndAverage(x.data(), -1, 100, 1), 0);
  EXPECT_EQ(x[3], 1000u);
  // At 0: samples 2..5 are held within the range of 0 and 6..9; then a
  // running mean of four.
  EXPECT_EQ(d.ClampAndAverage(x.data(), 0, 100, 1), 1);
  EXPECT_EQ(x[3], 7u);
}

}  // namespace

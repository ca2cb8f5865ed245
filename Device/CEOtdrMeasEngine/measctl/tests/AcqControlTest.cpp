// Byte-exact exchanges of the acquisition commands: the plan upload and
// start, the cycle commands, the cycle wait and the zero level.
#include "AcqTestSupport.h"

namespace {

// The plan of 7832 fine positions in two phases, 4 pulse ticks, 15 shots a
// cycle: one segment at the buffer offset.
void PlanTenKm(TMeasDevice& d)
{
  d.Serial = 2;
  d.Takt = 1;
  d.PulseTicks = 4;
  d.ShotsPerCycle = 15;
  d.CyclesPerPass = 68;
  d.SampleCount = 7832;
  d.StartSample = 0;
  d.ExtraSample = 0;
  d.GapPoints = 0;
  d.BuildPlan();
}

// The 43 words of that plan, high byte first.
const char kTenKmWords[] =
    "00 00 00 01 "                          // mask, count
    "00 04 00 00 00 04 04 00 1E 98 0F 4C "  // segment 0: 7832 positions, 3916 points
    "00 05 00 00 00 05 20 00 00 02 00 01 "  // segments 1..4 unused
    "00 06 00 00 00 06 20 00 00 02 00 01 "
    "00 07 00 00 00 07 20 00 00 02 00 01 "
    "00 08 00 00 00 08 20 00 00 02 00 01 "
    "00 02 00 04 00 0F 00 00 00 00 00 01 00 00 00 00 "  // Serial, pulse, shots, start, 36, Takt, 38, 39
    "00 D2 00 00 00 00";                                // Window / 2, mask, ModeZ

TEST_F(MeasDeviceTest, PlanUploadAtLevelTwoIsOneBlockWriteThenTheStart)
{
  TMeasDevice& d = OnScript(107);
  PlanTenKm(d);
  EXPECT_EQ(d.SegmentCount(), 1);
  Expect(std::string("> 20 80 3F 00 00 2B ") + kTenKmWords + "\n> 91\n< 07\n");
  EXPECT_EQ(d.UploadPlan(0), 1);
  EXPECT_EQ(d.ErrorCode, 0);
  EXPECT_EQ(d.LastOverload, -1);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  // Upload only: no start.
  Expect(std::string("> 20 80 3F 00 00 2B ") + kTenKmWords + "\n");
  EXPECT_EQ(d.UploadPlan(1), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

TEST_F(MeasDeviceTest, PlanUploadAtLevelZeroWritesEveryWordAfterTwoAddresses)
{
  TMeasDevice& d = OnScript(100);
  PlanTenKm(d);
  // Each word is the level-0 data write 32 high low; an address command
  // precedes word 0 and word 32.
  std::string words = kTenKmWords, bytes = "> 10 3F 00";
  for (size_t k = 0; k < 43; ++k) {
    if (k == 32)
      bytes += " 10 3F 20";
    bytes += " 32 " + words.substr(6 * k, 5);
  }
  Expect(bytes + "\n> 91\n< 07\n");
  EXPECT_EQ(d.UploadPlan(0), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  // One Write for the whole image.
  EXPECT_EQ(script->WriteSizes().front(), 3 * 2 + 3 * 43u);
}

TEST_F(MeasDeviceTest, StartNotAnsweredIsErrorEighteen)
{
  UseLog();
  TMeasDevice& d = OnScript(107);
  PlanTenKm(d);
  Expect(std::string("> 20 80 3F 00 00 2B ") + kTenKmWords + "\n> 91\n");
  EXPECT_EQ(d.UploadPlan(0), 0);
  EXPECT_EQ(d.ErrorCode, 18);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].substr(0, 10), "O|clr_ovl|");
}

TEST_F(MeasDeviceTest, BuildPlanSplitsALongSpanIntoBankSegments)
{
  TMeasDevice& d = OnScript(107);
  d.Serial = 2;
  d.SampleCount = 2 * 12000;  // beyond one bank of 15360 positions
  d.GapPoints = 0;
  d.BuildPlan();
  // Banks of whole phase triples: 6 x (15360 / 6) = 15360, the rest 8640
  // in pieces of 8192.
  ASSERT_EQ(d.SegmentCount(), 3);
  EXPECT_EQ(d.PlanWord(0), 0x3);
  // The long second segment goes first.
  EXPECT_EQ(d.SegmentWord(0, 4), 448);
  EXPECT_EQ(d.SegmentWord(2, 4), 15360);
  EXPECT_EQ(d.SegmentWord(2, 3), 1024);
  EXPECT_EQ(d.SegmentWord(1, 4), 8192);
  EXPECT_EQ(d.SegmentWord(1, 5), 4096);
}

TEST_F(MeasDeviceTest, CycleCommandsByFormAndLevel)
{
  script = RegisterTranscriptDriver();
  OpenPort();
  Bytes block = Block(107);
  TMeasDeviceBase base;
  base.BindPort(block.data(), port.get());
  base.CyclesPerPass = 68;
  // The short forms of the base device.
  Expect("> 88 00 44\n> 8F 03 03 00 44\n> 84 00 44\n");
  EXPECT_EQ(base.SetCycle(TCycleRecord{4, 1, 1, 2.0}), 1);
  EXPECT_EQ(base.SetCycle(TCycleRecord{6, 1, 1, 3.0}), 1);
  EXPECT_EQ(base.SetCycle(TCycleRecord{2, 1, 1, 1.0}), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure();

  // The derived device: 0x8F at level 2, checked 0x8E at level 3.
  TMeasDevice& d = Bind(107);
  d.CyclesPerPass = 68;
  Expect("> 8F 01 01 00 44\n");
  EXPECT_EQ(d.SetCycle(TCycleRecord{2, 1, 1, 1.0}), 1);
  EXPECT_EQ(d.LastOverload, -1);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  TMeasDevice& d3 = Bind(108);
  d3.CyclesPerPass = 68;
  Expect("> 8E 01 01 00 44 FE BB\n< 07\n");
  EXPECT_EQ(d3.SetCycle(TCycleRecord{2, 1, 1, 1.0}), 1);
  EXPECT_EQ(d3.ErrorCode, 0);
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

TEST_F(MeasDeviceTest, CycleWaitCountsTheShotsOfTheDoneWord)
{
  TMeasDevice& d = OnScript(107);
  d.CyclesPerPass = 68;
  d.ShotsPerCycle = 15;
  TParametersMF s = TenKmSettings();
  Expect("< 03 00\n");
  EXPECT_EQ(d.WaitCycle(s), 1);
  EXPECT_EQ(d.ShotCount, 1020);
  EXPECT_EQ(d.RingOffset, 3);
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

TEST_F(MeasDeviceTest, CycleWaitAtLevelZeroWithoutAByteFailsQuietly)
{
  TMeasDevice& d = OnScript(100);
  d.CyclesPerPass = 1;
  d.ShotsPerCycle = 1;
  TParametersMF s = TenKmSettings();
  s.LmaxNs = 1000.0;
  EXPECT_EQ(d.WaitCycle(s), 0);
  EXPECT_EQ(d.ErrorCode, 0);
  EXPECT_EQ(d.ShotCount, 0);
  // The handshake after the done byte.
  Expect("< 07\n> 00\n< 05 00\n");
  EXPECT_EQ(d.WaitCycle(s), 2);
  EXPECT_EQ(d.ShotCount, 1);
  EXPECT_EQ(d.RingOffset, 5);
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

// The zero window of 800 positions from 7000 at level 2: "x", then "z"
// with the mean's low 16 bits (3968000 = 0x3C8C00).
const char kZeroX[] = "> 78 00 1B 58 1F 58 00 01 03 20\n";
const char kZeroZ[] = "> 7A 00 1B 58 1F 58 00 01 03 20 8C 00\n";

void ScaleFor1020Shots(TMeasDevice& d)
{
  d.RawMax = 4095 * 1020;
  d.RawOffset = d.RawMax + 1020;
  d.OutShift = 2;
  d.SumShift = 0;
  d.FullScaleLevel = d.RawMax * 4;
}

TEST_F(MeasDeviceTest, ZeroLevelAndNoiseFromTheTwoAccumulatorCommands)
{
  TMeasDevice& d = OnScript(107);
  PlanTenKm(d);
  ScaleFor1020Shots(d);
  // Sum 800 x 3968000, squares 800 x 64^2.
  Expect(std::string(kZeroX) + "< 00 80 35 BD 00\n" + kZeroZ + "< 00 00 32 00 00\n");
  uint32_t level = 0, noise = 0, scale = 0;
  EXPECT_EQ(d.MeasureZero(7000, 1, 800, level, noise, scale), (4176900 - 3968000) * 4);
  EXPECT_EQ(level, (4176900u - 3968000u) * 4);
  EXPECT_EQ(noise, 4u * 64);
  EXPECT_EQ(scale, 4176900u * 4);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  // No deviation at all: noise 0, still a success.
  Expect(std::string(kZeroX) + "< 00 80 35 BD 00\n" + kZeroZ + "< 00 00 00 00 00\n");
  EXPECT_GT(d.MeasureZero(7000, 1, 800, level, noise, scale), 0);
  EXPECT_EQ(noise, 0u);
  EXPECT_EQ(d.ErrorCode, 0);
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

TEST_F(MeasDeviceTest, ZeroLevelWithAWrongCheckIsRepeatedAndReported)
{
  UseLog();
  TMeasDevice& d = OnScript(108);
  PlanTenKm(d);
  ScaleFor1020Shots(d);
  const std::string y = "> 79 00 1B 58 1F 58 00 01 03 20\n";
  Expect(y + "< 00 80 35 BD 00 06 7C\n" + y + "< 00 80 35 BD 00 06 7B\n> 08\n< 6C\n");
  uint32_t level = 0, noise = 0, scale = 0;
  EXPECT_EQ(d.MeasureZero(7000, 1, 800, level, noise, scale), 0);
  EXPECT_EQ(d.ErrorCode, 0);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "O|crcZero|0 ");
}

}  // namespace

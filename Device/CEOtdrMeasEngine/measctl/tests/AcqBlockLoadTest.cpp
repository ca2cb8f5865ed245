// Block loads: check words, retries, the repair of a failed load, and the
// overload-coded words with their runs.
#include <algorithm>

#include "AcqTestSupport.h"

namespace {

// A pass of the default link read once cleanly; then the same sums read
// again with a fault injected must give the same samples.
class AcqFaultTest : public AcqTest {
protected:
  void AcquireOnePass()
  {
    sim = OnSimulator();
    TMeasDevice& d = InitOnSimulator();
    ASSERT_EQ(d.ErrorCode, 0);
    settings = TenKmSettings();
    settings.Switches.crcMode = 1;
    ASSERT_EQ(d.SetupAcquisition(settings), 1);
    ASSERT_EQ(d.SetCycle(TCycleRecord::Of(settings)), 1);
    ASSERT_EQ(d.WaitCycle(settings), 1);
    d.PlanReadout(clean, FinalView(settings, d));
    ASSERT_EQ(d.ReadPass(clean), 1);
  }

  void ExpectSameSamples(const TAcqTrace& a)
  {
    ASSERT_EQ(a.segMain.count, clean.segMain.count);
    EXPECT_TRUE(
        std::equal(a.segMain.samples.get(), a.segMain.samples.get() + a.segMain.count, clean.segMain.samples.get()));
  }

  std::shared_ptr<OtdrDevice> sim;
  TParametersMF settings;
  TAcqTrace clean;
};

TEST_F(AcqFaultTest, ACheckWordErrorIsRepairedByTheRetry)
{
  AcquireOnePass();
  TMeasDevice& d = *device;
  UseLog();
  const int32_t crcBefore = d.Options[TMeasDeviceRoot::kOptCrcMode];
  OtdrFaults faults;
  faults.badChecks = 1;
  sim->SetFaults(faults);
  TAcqTrace again;
  d.PlanReadout(again, FinalView(settings, d));
  ASSERT_EQ(d.ReadPass(again), 1);
  EXPECT_EQ(d.ErrorCode, 0);
  ExpectSameSamples(again);
  // One failure counted, reported with both sums, and the link probed.
  EXPECT_EQ(d.Options[TMeasDeviceRoot::kOptCrcMode], crcBefore + 1);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].substr(0, 14), "O|Bad CRC: PC ");
  EXPECT_NE(log.lines[0].find(", DSP "), std::string::npos);
  EXPECT_EQ(sim->SoftResets(), 0);
}

TEST_F(AcqFaultTest, ALostReplyIsReportedAndLoadedAgain)
{
  AcquireOnePass();
  TMeasDevice& d = *device;
  UseLog();
  OtdrFaults faults;
  faults.lostReplies = 1;
  sim->SetFaults(faults);
  TAcqTrace again;
  d.PlanReadout(again, FinalView(settings, d));
  ASSERT_EQ(d.ReadPass(again), 1);
  EXPECT_EQ(d.ErrorCode, 0);
  ExpectSameSamples(again);
  // The short transfer and the count failure of the same attempt.
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "O|ld_block:|0 ");
  EXPECT_EQ(log.lines[1].substr(0, 12), "O|Bad count ");
  EXPECT_EQ(sim->SoftResets(), 0);
}

TEST_F(AcqFaultTest, AShortenedReplyIsLoadedAgain)
{
  AcquireOnePass();
  TMeasDevice& d = *device;
  OtdrFaults faults;
  faults.shortReplies = 1;
  faults.droppedBytes = 5;
  sim->SetFaults(faults);
  TAcqTrace again;
  d.PlanReadout(again, FinalView(settings, d));
  ASSERT_EQ(d.ReadPass(again), 1);
  ExpectSameSamples(again);
}

// Two points at offset 0, step 1, level 2 with check words.
const char kLoadTwo[] = "> 76 00 00 00 04 00 00 01 00 02\n";

TMeasDevice& CheckedDevice(TMeasDevice& d)
{
  d.Options[TMeasDeviceRoot::kOptCrcMode] = 1;
  d.BufferPos = 0;
  d.BufferBase = 1024;
  d.BufferSize = 15360;
  return d;
}

TEST_F(MeasDeviceTest, ThreeEqualCheckFailuresLeaveTheValuesUnrepaired)
{
  UseLog();
  TMeasDevice& d = CheckedDevice(OnScript(107));
  // 0x010005 and 0x020005 differ above their equal low 16 bits; the
  // trailer is 1 too high each time.
  std::string steps;
  for (int i = 0; i < 3; ++i)
    steps += std::string(kLoadTwo) + "< 05 00 01 05 00 02 0E 00\n> 08\n< 6B\n";
  Expect(steps);
  uint32_t out[2] = {};
  EXPECT_EQ(d.TMeasDeviceBase::LoadBlock(0, 1, 2, 0, out, 0), 0);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  EXPECT_EQ(out[0], 0x010005u);
  EXPECT_EQ(out[1], 0x020005u);
  EXPECT_EQ(d.ErrorCode, 0);
  EXPECT_EQ(d.Options[TMeasDeviceRoot::kOptCrcMode], 4);
  EXPECT_EQ(log.lines.size(), 3u);
}

TEST_F(MeasDeviceTest, DifferentCheckFailuresRepairTheUpperBitsAndFail)
{
  TMeasDevice& d = CheckedDevice(OnScript(107));
  Expect(std::string(kLoadTwo) + "< 05 00 01 05 00 02 0E 00\n> 08\n< 6B\n" + kLoadTwo +
         "< 05 00 01 05 00 02 0F 00\n> 08\n< 6B\n" + kLoadTwo + "< 05 00 01 05 00 02 0E 00\n> 08\n< 6B\n");
  uint32_t out[2] = {};
  EXPECT_EQ(d.TMeasDeviceBase::LoadBlock(0, 1, 2, 0, out, 0), 0);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  EXPECT_EQ(out[0], 0x020005u);
  EXPECT_EQ(out[1], 0x020005u);
  EXPECT_EQ(d.ErrorCode, 22);
}

TEST_F(MeasDeviceTest, ACorrectTrailerEndsTheLoadAtOnce)
{
  TMeasDevice& d = CheckedDevice(OnScript(107));
  Expect(std::string(kLoadTwo) + "< 05 00 01 05 00 02 0D 00\n");
  uint32_t out[2] = {};
  EXPECT_EQ(d.TMeasDeviceBase::LoadBlock(0, 1, 2, 0, out, 0), 8);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  EXPECT_EQ(out[0], 0x010005u);
  // Level 0 without check words takes exactly the data bytes, any count.
  TMeasDevice& d0 = Bind(100);
  d0.BufferSize = 15360;
  d0.BufferBase = 1024;
  Expect(std::string(kLoadTwo) + "< 05 00 01 05 00 02\n");
  EXPECT_EQ(d0.TMeasDeviceBase::LoadBlock(0, 1, 2, 0, out, 0), 6);
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

TEST_F(MeasDeviceTest, SummedLoadsAskTheDeviceToScale)
{
  TMeasDevice& d = OnScript(107);
  d.Options[TMeasDeviceRoot::kOptSseMode] = 1;
  d.BufferSize = 15360;
  d.BufferBase = 1024;
  // n = 1000, s = -1: flag 0xC000, k = bits(999) = 10, shift byte -11.
  Expect("> 76 F5 00 00 04 00 03 E8 C0 01\n< E8 03 00 00 00\n");
  uint32_t out[1] = {};
  EXPECT_NE(d.TMeasDeviceBase::LoadBlock(0, 1000, 1, -1, out, 0), 0);
  EXPECT_EQ(out[0], 1000u * 1024 / 1000);
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

TEST_F(MeasDeviceTest, OverloadWordsWithARun)
{
  TMeasDevice& d = OnScript(107);
  d.Options[TMeasDeviceRoot::kOptCrcMode] = 1;
  d.BufferSize = 15360;
  d.BufferBase = 1024;
  d.PassIndex = 1;
  // 5, a run of 3 at m, 7; the check word 0x000E.
  Expect("> 76 00 00 00 04 00 00 01 40 05 00 10\n< 05 00 FF FF 03 00 07 00 0E 00\n");
  uint32_t out[5] = {};
  EXPECT_EQ(d.TMeasDeviceBase::LoadOver(0, 1, 5, 0, out, 0x0010, 1000), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  EXPECT_EQ(std::vector<uint32_t>(out, out + 5), (std::vector<uint32_t>{5, 1000, 1000, 1000, 7}));
  // A wrong check word costs an attempt; the second is taken.
  Expect(
      "> 76 00 00 00 04 00 00 01 40 05 00 10\n< 05 00 FF FF 03 00 07 00 0F 00\n"
      "> 76 00 00 00 04 00 00 01 40 05 00 10\n< 05 00 FF FF 03 00 07 00 0E 00\n");
  EXPECT_EQ(d.TMeasDeviceBase::LoadOver(0, 1, 5, 0, out, 0x0010, 1000), 1);
  EXPECT_EQ(d.Options[TMeasDeviceRoot::kOptCrcMode], 2);
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

}  // namespace

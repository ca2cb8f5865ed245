// Byte-exact exchanges of the command primitives and their recovery.
#include "MeasTestSupport.h"

namespace {

// Holds the send half only, so each test appends the answer it wants: "< 07" lets the recovery go
// on to its probe, while a script that ends earlier makes the recovery fail.
const char kSoftReset[] = "> 73 6F 66 74 72 65 73 65 74 18 40 0F\n";

// Below level 108 the register word goes out high byte first and no answer is awaited. At 108 a
// check word precedes it, chosen so that both add up to zero in 16 bits: 0xF7BF + 0x0841 =
// 0x10000. The device must then answer 07.
TEST_F(MeasDeviceTest, FlexRegFramesByLevel)
{
  TMeasDevice& d = OnScript(107);
  Expect("> 85 08 41\n");
  EXPECT_EQ(d.FlexReg(0x0841), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure();

  TMeasDevice& d3 = Bind(108);
  Expect("> 85 F7 BF 08 41\n< 07\n");
  EXPECT_EQ(d3.FlexReg(0x0841), 1);
  EXPECT_EQ(d3.ErrorCode, 0);
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

// Any answer other than 07 starts the recovery: soft reset, its 07, then a probe that returns the
// level, 6C = 108. The log line carries the refused answer 5 and the outcome of the recovery.
TEST_F(MeasDeviceTest, FlexRegRefusedIsReportedAndRecoveredBySoftReset)
{
  UseLog();
  TMeasDevice& d = OnScript(108);
  Expect(std::string("> 85 F7 BF 08 41\n< 05\n") + kSoftReset + "< 07\n> 08\n< 6C\n");
  EXPECT_EQ(d.FlexReg(0x0841), 0);  // the write failed, whatever recovery did
  EXPECT_EQ(d.ErrorCode, 0);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "O|CRC_FlexReg|5 SftR+");
}

// The script ends after the refusal, so the soft reset finds no answer and the error stays set.
TEST_F(MeasDeviceTest, FailedRecoveryLeavesErrorOne)
{
  UseLog();
  TMeasDevice& d = OnScript(108);
  Expect("> 85 F7 BF 08 41\n< 05\n");
  EXPECT_EQ(d.FlexReg(0x0841), 0);
  EXPECT_EQ(d.ErrorCode, 1);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "O|CRC_FlexReg|5 errSftR");
  // Sticky: the next primitive sends nothing.
  const size_t written = script->Written().size();
  EXPECT_EQ(d.FlexReg(0x0E00), 0);
  EXPECT_EQ(script->Written().size(), written);
}

// With ErrorCode still 0 there is nothing to recover, so no soft reset goes out and the log text
// ends after the number and its space.
TEST_F(MeasDeviceTest, ReportWithoutPendingErrorOnlyProbes)
{
  UseLog();
  TMeasDevice& d = OnScript(107);
  Expect("> 08\n< 6B\n");
  EXPECT_EQ(d.ReportDeviceError("set_meas", 12), 0);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "O|set_meas|12 ");
}

TEST_F(MeasDeviceTest, OverloadStepIsSentOnceUntilCleared)
{
  TMeasDevice& d = OnScript(107);
  d.OvlLevels = 3;
  // The second argument is sent first. Only two of the three SetOverload calls appear here,
  // because the repeat is answered from the remembered step; ClearOverload forgets that step once
  // 92 is acknowledged.
  Expect("> 12 02 01\n> 92\n< 07\n> 12 02 01\n");
  EXPECT_EQ(d.SetOverload(1, 2), 1);
  EXPECT_EQ(d.SetOverload(1, 2), 1);
  EXPECT_EQ(d.ClearOverload(), 1);
  EXPECT_EQ(d.SetOverload(1, 2), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

TEST_F(MeasDeviceTest, OverloadWithFewLevelsSendsNothing)
{
  TMeasDevice& d = OnScript(107);
  EXPECT_EQ(d.SetOverload(1, 2), 1);
  EXPECT_TRUE(script->Written().empty());
}

TEST_F(MeasDeviceTest, SensorReadAtLevelThreeChecksItsSum)
{
  UseLog();
  TMeasDevice& d = OnScript(108);
  uint16_t value = 0;
  // Two words arrive low byte first: the value 0x1234 and its check, value plus channel, 0x1234 +
  // 0x10 = 0x1244.
  Expect("> A6 10\n< 34 12 44 12\n");
  EXPECT_EQ(d.ReadAdc(0x10, value), 1);
  EXPECT_EQ(value, 0x1234);

  // A wrong sum is no reading, even though recovery clears the error.
  Expect(std::string("> A6 10\n< 34 12 00 00\n") + kSoftReset + "< 07\n> 08\n< 6C\n");
  // ErrorCode is 0 again after the recovery, so a caller can recognise the lost reading only by
  // the return value.
  EXPECT_EQ(d.ReadAdc(0x10, value), 0);
  EXPECT_EQ(d.ErrorCode, 0);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "O|CRC_ADC|16 SftR+");
}

TEST_F(MeasDeviceTest, SensorReadBelowLevelThreeIsAWordLowFirst)
{
  TMeasDevice& d = OnScript(107);
  uint16_t value = 0;
  Expect("> A5 17\n< 34 12\n");
  EXPECT_EQ(d.ReadAdc(0x17, value), 1);
  EXPECT_EQ(value, 0x1234);
}

TEST_F(MeasDeviceTest, OffsetConverterOnlyAtLevelZero)
{
  TMeasDevice& d = OnScript(107);
  // Above level zero the call counts as done although nothing is sent.
  EXPECT_EQ(d.SetOffsetDac(22528), 1);
  EXPECT_TRUE(script->Written().empty());
  TMeasDevice& d0 = Bind(100);
  Expect("> A3 01 05 80\n");  // 22528 / 16 = 0x0580, no acknowledge
  EXPECT_EQ(d0.SetOffsetDac(22528), 0);
  EXPECT_EQ(d0.ErrorCode, 27);
}

TEST_F(MeasDeviceTest, IoPortExchangeSetsTheLaserBit)
{
  TMeasDevice& d = OnScript(107);
  d.Unit->SetLaserCount(2);
  d.Unit->TL = 2;
  d.Unit->ActiveLaser = 1;
  Expect("> 38\n< 11\n> DD\n< FF\n> 3B\n");  // (FF & 33) | (4 << 1)
  EXPECT_EQ(d.SetPathBits(), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

TEST_F(MeasDeviceTest, ModeRegisterByLevel)
{
  TMeasDevice& d = OnScript(107);
  d.Options[TMeasDeviceRoot::kOptSw12] = 1;
  // At level 107 the mode is not cached, so the same call sends its bytes twice.
  Expect("> 0C 07\n> 0C 07\n");
  EXPECT_EQ(d.SetModeRegister(3), 1);
  EXPECT_EQ(d.SetModeRegister(3), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure();

  TMeasDevice& d3 = Bind(108);
  EXPECT_EQ(d3.SetModeRegister(0), 1);  // already mode 0: nothing sent
  // The same zero-sum framing as FlexReg: 0xF0FD + 0x0F03 = 0x10000.
  Expect("> 85 F0 FD 0F 03\n< 07\n");
  EXPECT_EQ(d3.SetModeRegister(3), 1);
  EXPECT_EQ(d3.SetModeRegister(3), 1);  // cached
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

}  // namespace

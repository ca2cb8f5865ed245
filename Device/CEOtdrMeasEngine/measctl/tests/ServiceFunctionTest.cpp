// The service codes of both device classes, the stop and the cooling.
#include "MeasTestSupport.h"
#include "TMeasModule.h"

namespace {

// An unknown code must leave the input value alone and cope with a null output pointer, on the
// base class as on the derived one.
TEST_F(MeasDeviceTest, UnknownCodesAnswerZeroOnBothClasses)
{
  TMeasDeviceBase base;
  TMeasDevice derived;
  for (int32_t code : {0, 14, 31, -1}) {
    int32_t in = 5;
    EXPECT_EQ(base.ServiceFunction(code, &in, nullptr), 0) << code;
    EXPECT_EQ(derived.ServiceFunction(code, &in, nullptr), 0) << code;
    EXPECT_EQ(in, 5) << code;
  }
  base.ProgramId[7] = 0x5A;
  derived.ProgramId[7] = 0x5A;
  int32_t in = 0;
  EXPECT_EQ(base.ServiceFunction(4, &in, nullptr), 1);
  EXPECT_EQ(in, 0x5A);
  in = 0;
  // The derived class does not fall back on the base for code 4: it answers 0 and leaves the input
  // at 0, although its ProgramId holds the same byte.
  EXPECT_EQ(derived.ServiceFunction(4, &in, nullptr), 0);
  EXPECT_EQ(in, 0);
}

// Codes 1 to 3 hand out addresses of the device's own objects, not copies, so a caller may use
// them only while the device lives.
TEST_F(MeasDeviceTest, TextAndUnitCodesHandOutTheDeviceObjects)
{
  TMeasDevice d;
  int32_t in = 0;
  void* out = nullptr;
  EXPECT_EQ(d.ServiceFunction(1, &in, &out), 1);
  EXPECT_EQ(out, &d.ModelText);
  EXPECT_EQ(d.ServiceFunction(2, &in, &out), 1);
  EXPECT_EQ(out, &d.SerialNumberText);
  EXPECT_EQ(d.ServiceFunction(3, &in, &out), 1);
  EXPECT_EQ(out, d.Unit.get());
}

// Without MeasParams there is no total to divide by, so 500 shots still give 0. With them the
// total is 100 x 20 = 2000 shots, and 500 of these are 25 percent.
TEST_F(MeasDeviceTest, ProgressWithoutRecordIsZero)
{
  TMeasDevice d;
  d.ShotCount = 500;
  int32_t in = -1;
  EXPECT_EQ(d.ServiceFunction(5, &in, nullptr), 1);
  EXPECT_EQ(in, 0);
  d.MeasParams = std::make_unique<TParametersMF>();
  d.MeasParams->ScaleAVR = 100;
  d.MeasParams->AVR = 20;
  EXPECT_EQ(d.ServiceFunction(5, &in, nullptr), 1);
  EXPECT_EQ(in, 25);
}

// The answer is one less than the mode in both cases: 1 gives 0 and 4 gives 3.
TEST_F(MeasDeviceTest, CheckFailureCountFollowsCrcMode)
{
  TMeasDevice d;
  d.Options[TMeasDeviceRoot::kOptCrcMode] = 1;
  EXPECT_EQ(d.ServiceFunction(11, nullptr, nullptr), 0);
  d.Options[TMeasDeviceRoot::kOptCrcMode] = 4;
  EXPECT_EQ(d.ServiceFunction(11, nullptr, nullptr), 3);
}

TEST_F(MeasDeviceTest, LinkSpeedAtLevelZeroIsNotMeasured)
{
  TMeasDevice& d = OnScript(100);
  int32_t in = 0;
  EXPECT_EQ(d.ServiceFunction(23, &in, nullptr), 1);
  EXPECT_EQ(in, 1);
  EXPECT_TRUE(script->Written().empty());
}

// A value of 300 is refused and leaves PwmStart at 64; 100 is stored, though the answer is 0 both
// times.
TEST_F(MeasDeviceTest, ApdStepOutsideAMeasurementChangesNothing)
{
  TMeasDevice d;
  d.MeasureFlag = 1;
  d.Unit->PwmStart = 64;
  int32_t in = 300;
  EXPECT_EQ(d.ServiceFunction(20, &in, nullptr), 0);
  EXPECT_EQ(d.Unit->PwmStart, 64);
  in = 100;
  EXPECT_EQ(d.ServiceFunction(20, &in, nullptr), 0);
  EXPECT_EQ(d.Unit->PwmStart, 100);
  in = 512;
  d.Unit->PWMax = 200;
  // For 512 the answer is the PwmStart stored one step earlier, so the order of these steps
  // matters. The input is replaced by PWMax, and a tuning request is left in the unit.
  EXPECT_EQ(d.ServiceFunction(20, &in, nullptr), 100);
  EXPECT_EQ(in, 200);
  EXPECT_EQ(d.Unit->ApdTuneRequest, 1);
}

// The value is sent as two bytes: 0x0103 gives 01 from the high byte and 0x03 x 16 = 0x30 as the
// low one. The device's answer byte becomes the return value.
TEST_F(MeasDeviceTest, SwitchRequestsByCode)
{
  TMeasDevice& d = OnScript(107);
  // r = -2: 07, then the switch command with 0.
  Expect("> 07\n> 04 00 00\n< 01\n");
  int32_t in = -2;
  EXPECT_EQ(d.ServiceFunction(24, &in, nullptr), 1);
  EXPECT_EQ(in, 0);
  // r >= 0: 04, r >> 8, r x 16.
  Expect("> 04 01 30\n< 02\n");
  in = 0x0103;
  EXPECT_EQ(d.ServiceFunction(24, &in, nullptr), 2);
  // No answer: 0, and no error is raised.
  Expect("> 04 00 10\n");
  in = 1;
  EXPECT_EQ(d.ServiceFunction(24, &in, nullptr), 0);
  EXPECT_EQ(d.ErrorCode, 0);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  in = -5;
  // Nothing is scripted for -5, and it still answers 1.
  EXPECT_EQ(d.ServiceFunction(24, &in, nullptr), 1);
}

// A value of -1 resets the port first and then ends in the same switch command as a value of 0,
// whose answer is returned.
TEST_F(MeasDeviceTest, SwitchResetQueriesAndRecurses)
{
  TMeasDevice& d = OnScript(107);
  d.SetModelNumber(620);
  Expect("> 80\n< 21\n> 01\n> 04 00 00\n< 01\n");
  int32_t in = -1;
  EXPECT_EQ(d.ServiceFunction(24, &in, nullptr), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  EXPECT_EQ(script->Controls().back(), TLocalPort::kIoctlReset);
}

// The answer byte 6B is 107 in decimal, and it is handed back as the return value.
TEST_F(MeasDeviceTest, CodeQueryAfterResetAnswersTheCode)
{
  TMeasDevice& d = OnScript(107);
  Expect("> 80\n< 21\n> 00\n> 08\n< 6B\n");
  EXPECT_EQ(d.ServiceFunction(22, nullptr, nullptr), 107);
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

TEST_F(MeasDeviceTest, SettingsSwitchNeedsARunningProgram)
{
  TMeasDevice& d = OnScript(107);
  // In state 104 the call is refused; the same input 0 succeeds further down, once the state is
  // 107.
  d.SetDspState(104);
  int32_t in = 0;
  EXPECT_EQ(d.ServiceFunction(17, &in, nullptr), 0);
  d.SetDspState(107);
  in = 2;
  EXPECT_EQ(d.ServiceFunction(17, &in, nullptr), 1);
  Expect("> 00\n");
  in = 0;
  EXPECT_EQ(d.ServiceFunction(17, &in, nullptr), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  // A missing settings file answers 0.
  in = 1;
  EXPECT_EQ(d.ServiceFunction(17, &in, nullptr), 0);
}

TEST_F(MeasDeviceTest, ModelSectionFromTheSettingsTable)
{
  TMeasDevice d;
  const std::string path = temp.Write("table.ini", "[Model]\nNumOvl=3\nADC=1023\nAdrPrm=100\n");
  const TString text(path.c_str());
  // For code 18 the third argument carries input: it points to a pointer to the path text, which
  // the device keeps in ExtraText.
  const TString* slot = &text;
  int32_t code = 108;
  EXPECT_EQ(d.ServiceFunction(18, &code, &slot), 1);
  EXPECT_STREQ(d.ExtraText.c_str(), path.c_str());
  EXPECT_EQ(d.CodeByte(), 108);
  EXPECT_EQ(d.OvlLevels, 3);
  EXPECT_EQ(d.PlanAddress, 100);
  EXPECT_EQ((*d.HwConst)[TMeasDeviceRoot::kFullScale], 1023);
  // Integer division: 65280 / 1023 is 63.8, cut to 63.
  EXPECT_EQ(d.Lckl, 65280 / 1023);
  EXPECT_EQ(d.CmdOver, 1);
  EXPECT_EQ(d.LsT, 6);
}

// The 0 returned here does not mean a refusal, so the copy is proved by the model number 735 taken
// from the block.
TEST_F(MeasDeviceTest, IdentificationBlockIsCopiedByCode29)
{
  TMeasDevice d;
  Bytes block = Block(107, 735);
  uint8_t* slot = block.data();
  EXPECT_EQ(d.ServiceFunction(29, nullptr, &slot), 0);
  EXPECT_EQ(d.ModelNumber(), 735);
}

// Each refusal is tried in turn: first TsMode 0, then a pending error with TsMode 2. Both answer 0
// and send nothing.
TEST_F(MeasDeviceTest, CoolingOnlyForCoolableUnitsWithoutError)
{
  TMeasDevice& d = OnScript(107);
  EXPECT_EQ(d.SetCooling(1), 0);
  EXPECT_EQ(d.SetCooling(0), 0);  // TsMode 0
  d.TsMode = 2;
  d.ErrorCode = 5;
  EXPECT_EQ(d.SetCooling(0), 0);
  EXPECT_TRUE(script->Written().empty());
  d.ErrorCode = 0;
  Expect("> 85 08 41\n");
  // An argument of 0 turns the cooling on here, as CoolingOn shows, so it must not be read as an
  // off switch.
  EXPECT_EQ(d.SetCooling(0), 1);
  EXPECT_EQ(d.CoolingOn(), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

TEST_F(MeasDeviceTest, StopTurnsTheLasersOffAndKeepsTheCacheClear)
{
  TMeasDevice& d = OnScript(107);
  // This starting word differs from 0xA4, so the check after Stop shows that the word sent last
  // was also stored.
  d.LastSwitchWord = 0x0A40;
  d.AfterStop = 0;
  // Lasers off, then the path is set again for the stopped state: the bias
  // (step 4 of 4 units), and the switch word with the after-stop and
  // no-pulse bits.
  Expect("> 85 0E 00\n> 85 08 80\n> 85 0A A4\n");
  EXPECT_EQ(d.Stop(), 0);
  EXPECT_EQ(d.LastSwitchWord, 0xA4);
  EXPECT_EQ(d.AfterStop, 1);
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

}  // namespace

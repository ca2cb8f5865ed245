// The program check and boot paths of LoadProgram, and the firmware text at
// level 0, byte by byte.
#include "DspImageWriter.h"
#include "MeasTestSupport.h"

namespace {

TEST_F(MeasDeviceTest, RunningProgramIsOnlyProbed)
{
  TMeasDevice& d = OnScript(107);
  d.SetDspState(107);
  Expect("> 08\n< 6B\n");
  EXPECT_EQ(d.LoadProgram(1), 0);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  EXPECT_EQ(script->Controls().size(), 4u);  // the port's own preparation only
}

TEST_F(MeasDeviceTest, SilentProbeIsErrorOne)
{
  TMeasDevice& d = OnScript(107);
  Expect("> 08\n");
  EXPECT_EQ(d.LoadProgram(1), 1);
  EXPECT_EQ(d.ErrorCode, 1);
}

TEST_F(MeasDeviceTest, BootWithoutTypeByteLoadsNothing)
{
  TMeasDevice& d = OnScript(107);
  const std::string path = temp.Write("dsp.bin", BinaryImage({0x112233}));
  Expect("> 80\n");
  EXPECT_EQ(d.BootDsp(path.c_str(), "BIN", 256), 0);
  EXPECT_EQ(d.ErrorCode, 12);
  EXPECT_EQ(Hex(script->Written()), "80");
  EXPECT_EQ(d.ResetWord(), 1024);
}

TEST_F(MeasDeviceTest, BootLoadsStartsAndReadsTheState)
{
  TMeasDevice& d = OnScript(107);
  const std::string path = temp.Write("dsp.bin", BinaryImage({0x112233}));
  Expect("> 80\n< 21\n> 11 01 00 33 33 11 22\n> 08\n< 6B\n> 09 01 00\n> 80\n< 21\n> 08\n< 6B\n");
  EXPECT_EQ(d.BootDsp(path.c_str(), "BIN", 256), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  EXPECT_EQ(d.DspState(), 107);
  EXPECT_EQ(d.ResetWord(), 257);
  // An empty kind loads nothing.
  EXPECT_EQ(d.BootDsp(path.c_str(), "", 256), 1);
}

TEST_F(MeasDeviceTest, MissingImageIsErrorTen)
{
  TMeasDevice& d = OnScript(107);
  Expect("> 80\n< 21\n");
  EXPECT_EQ(d.BootDsp(temp.File("none.bin").c_str(), "BIN", 256), 0);
  EXPECT_EQ(d.ErrorCode, 10);
}

TEST_F(MeasDeviceTest, FirmwareTextAtLevelZeroIsReadWordByWord)
{
  TMeasDevice& d = OnScript(100);
  // Characters 3k, 3k+1, 3k+2 arrive as the middle, high and low byte.
  Expect("> 11 04 00\n> 23\n< 46 4D 49\n> 11 04 01\n> 23\n< 3D 44 41\n> 11 04 02\n> 23\n< 24 42 00\n");
  char text[512];
  EXPECT_EQ(d.ReadFirmwareText(text), 7);
  EXPECT_STREQ(text, "MFID=AB");
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

}  // namespace

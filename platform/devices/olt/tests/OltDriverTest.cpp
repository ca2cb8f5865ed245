// The power-meter amplifier through CreateFile and DeviceIoControl: the
// input the state file sets, the ranges the switches give, the converter's
// clipping, the dark offset, a driver that is missing or failing.
#include <gtest/gtest.h>

#include <cmath>

#include "olt/OltDriver.h"
#include "win/TempMachine.h"
#include "win/device.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/handle.h"

namespace {

// gtest builds a new fixture for each test, so every test has its own machine_. The tests steer
// the simulated input only through the state file that SetInput writes, and reach the driver by
// way of a handle from Open.
class OltDriverTest : public ::testing::Test {
protected:
  // Registration happens once for the whole suite, before the first Open.
  static void SetUpTestSuite() { ASSERT_TRUE(RegisterOltDriver()); }

  HANDLE Open()
  {
    return CreateFileW(u"OLT1:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  }
  static BOOL Control(HANDLE h, DWORD code)
  {
    return DeviceIoControl(h, code, nullptr, 0, nullptr, 0, nullptr, nullptr);
  }
  static uint32_t Sample(HANDLE h)
  {
    // The preset lies above any 16-bit reading, so a call that succeeds without writing its output
    // cannot pass for a sample.
    uint32_t in = 128, out = 0xFFFFFFFF;
    EXPECT_TRUE(DeviceIoControl(h, OltDriver::kReadPower, &in, 4, &out, 4, nullptr, nullptr));
    return out;
  }
  // Switches as the meter sets range r.
  static void Range(HANDLE h, int r)
  {
    // Range 2 is off, on, on for switches 0 to 2, range 1 is on, off, on and range 0 is on, off,
    // off. A failed ASSERT in here ends only this helper; the test itself runs on.
    const bool s0 = r != 2, s1 = r == 2, s2 = r != 0;
    ASSERT_TRUE(Control(h, s0 ? OltDriver::kSwitchOn[0] : OltDriver::kSwitchOff[0]));
    ASSERT_TRUE(Control(h, s1 ? OltDriver::kSwitchOn[1] : OltDriver::kSwitchOff[1]));
    ASSERT_TRUE(Control(h, s2 ? OltDriver::kSwitchOn[2] : OltDriver::kSwitchOff[2]));
  }
  static void SetInput(const OltInput& input) { ASSERT_TRUE(OltStateFile::Write(input)); }

  win::testing::TempMachine machine_{win::MachineKind::Instrument, "olt"};
};

TEST_F(OltDriverTest, SamplesFollowTheInputRangeAndSupply)
{
  OltInput input;
  input.noise = 0;
  input.powerDbm[1550] = -20.0;  // 10 uW at 1 A/W: 10 uA
  SetInput(input);
  HANDLE h = Open();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  Range(h, 2);
  EXPECT_EQ(Sample(h), 0u) << "no signal while the amplifier is off";
  ASSERT_TRUE(Control(h, OltDriver::kEnableOn));
  const struct {
    int range;
    double resistance;
  } cases[] = {{2, 1000.0}, {1, 10000.0}, {0, 1000000.0}};
  for (const auto& c : cases) {
    Range(h, c.range);
    // Offset 8, a dark part that grows with the resistance, then 10 uA through it against 2.5 V
    // full scale: 270 counts for range 2, 2630 for range 1, and 262200 for range 0, which the
    // limit cuts to 65535.
    const double expected =
        std::min(65535.0, std::round(8.0 + 5.2e-5 * c.resistance + 10e-6 * c.resistance / 2.5 * 65535));
    EXPECT_EQ(Sample(h), static_cast<uint32_t>(expected)) << "range " << c.range;
  }
  // Range 0 is still set and was clipping, so a reading of 0 shows that the supply switch removes
  // the dark offset as well as the signal.
  ASSERT_TRUE(Control(h, OltDriver::kEnableOff));
  EXPECT_EQ(Sample(h), 0u);
  CloseHandle(h);
}

TEST_F(OltDriverTest, DarkInputGivesTheOffsetAndNoiseIsSeeded)
{
  OltInput input;
  input.noise = 2.0;
  input.seed = 7;
  SetInput(input);
  HANDLE h = Open();
  ASSERT_TRUE(Control(h, OltDriver::kEnableOn));
  Range(h, 0);
  std::vector<uint32_t> first;
  double sum = 0;
  for (int i = 0; i < 200; ++i) {
    first.push_back(Sample(h));
    sum += first.back();
  }
  // The expected value is 8 + 5.2e-5 x 1e6 = 60, the same offset formula as in the test above,
  // averaged here over 200 noisy readings.
  EXPECT_NEAR(sum / 200, 60.0, 0.6) << "the dark offset of the most sensitive range";
  CloseHandle(h);
  // The same seed again (a new driver sequence after the seed changes back).
  input.seed = 8;
  SetInput(input);
  h = Open();
  ASSERT_TRUE(Control(h, OltDriver::kEnableOn));
  Range(h, 0);
  // This reading makes the driver work with seed 8 before the file returns to 7. Without it the
  // open handle might never see a change of seed.
  Sample(h);
  input.seed = 7;
  SetInput(input);
  std::vector<uint32_t> again;
  for (int i = 0; i < 200; ++i)
    again.push_back(Sample(h));
  EXPECT_EQ(again, first);
  CloseHandle(h);
}

TEST_F(OltDriverTest, ResponsivityWeighsEachWavelength)
{
  OltInput input;
  input.noise = 0;
  input.powerDbm[850] = -30.0;
  input.powerDbm[1310] = -30.0;
  // Each -30 dBm is 1 uW, so the currents add to 1.45 uA: 14.5 mV across 10 kOhm, about 380.1
  // counts. The dark offset is not part of IdealCounts.
  const double expected = 1e-6 * (0.55 + 0.90) * 1e4 / 2.5 * 65535;
  EXPECT_NEAR(OltAmplifier::IdealCounts(input, 1e4), expected, 1e-6);
  // 1430 nm lies 120 nm into a 180 nm interval, which gives about 0.933; 600 nm gets the same 0.55
  // that 850 nm has above.
  EXPECT_DOUBLE_EQ(OltAmplifier::Responsivity(1430), 0.90 + 0.05 * 120 / 180);
  EXPECT_DOUBLE_EQ(OltAmplifier::Responsivity(600), 0.55);
}

TEST_F(OltDriverTest, StrongLightClipsAtFullScale)
{
  OltInput input;
  input.noise = 0;
  // 0 dBm is 1 mW, about 1 mA, which across 1 MOhm is 400 times the 2.5 V full scale.
  input.powerDbm[1550] = 0.0;
  SetInput(input);
  HANDLE h = Open();
  ASSERT_TRUE(Control(h, OltDriver::kEnableOn));
  Range(h, 0);
  EXPECT_EQ(Sample(h), 65535u);
  CloseHandle(h);
}

TEST_F(OltDriverTest, MissingDriverAndFailingCalls)
{
  OltInput input;
  input.missing = true;
  SetInput(input);
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  // The error code must be read before any other call can replace it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
  const char* kinds[] = {"read", "switch", "enable"};
  for (const char* kind : kinds) {
    OltInput failing;
    failing.fail = kind;
    SetInput(failing);
    HANDLE h = Open();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    uint32_t in = 128, out = 0;
    const BOOL read = DeviceIoControl(h, OltDriver::kReadPower, &in, 4, &out, 4, nullptr, nullptr);
    const BOOL sw = Control(h, OltDriver::kSwitchOn[1]);
    const BOOL en = Control(h, OltDriver::kEnableOn);
    // Comparing two truth values checks both directions: the chosen kind of call must fail, and
    // the other two must still succeed.
    EXPECT_EQ(read == FALSE, std::string(kind) == "read") << kind;
    EXPECT_EQ(sw == FALSE, std::string(kind) == "switch") << kind;
    EXPECT_EQ(en == FALSE, std::string(kind) == "enable") << kind;
    CloseHandle(h);
  }
}

}  // namespace

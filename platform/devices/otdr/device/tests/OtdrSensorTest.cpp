// The simulated receiver's photodiode bias and cooler: the noise and dark
// level by bias code, the cooler drive read on channel 22, and foreign light
// on the port read there without a cooler.
#include <cmath>
#include <optional>

#include "OtdrHost.h"

namespace {

// Noise and zero fraction of the 0x7C statistics (one entry of 4096 readings).
void ReadStats(OtdrHost& host, double& sigma, double& zero)
{
  Bytes r = host.Exchange({0x7C, 0x00, 0x01}, 10);
  ASSERT_EQ(r.size(), 10u);
  zero = 1.0 - Low16(r, 2) / 16.0 / 4095.0;
  sigma = std::sqrt((Low16(r, 4) + 65536.0 * Low16(r, 6)) / 131072.0);
}

struct BiasCase {
  uint8_t code;  // register 0x08 (bit 0 is the cooler)
  double sigmaFactor;
  double zeroRise;
};

class OtdrBias : public ::testing::TestWithParam<BiasCase> {};

TEST_P(OtdrBias, NoiseAndDarkLevelFollowTheBiasCode)
{
  OtdrPersonality p = DefaultOtdrPersonality();
  p.apd = true;
  p.noiseCodes = 4.0;
  OtdrHost host(p);
  const BiasCase& c = GetParam();
  host.Write({0x85, 0x08, c.code});
  ASSERT_EQ(host.Device().Register(0x08), c.code);
  double sigma = 0.0, zero = 0.0;
  ReadStats(host, sigma, zero);
  const double expected = std::sqrt(std::pow(4.0 * c.sigmaFactor, 2) + 1.0 / 12.0);
  EXPECT_NEAR(sigma, expected, 0.03 * expected);
  EXPECT_NEAR(zero, 0.05 + c.zeroRise, 0.001);
}

// k = code without bit 0: sigma x (1 + 3 (k/128)^2), zero + 0.5 (k/128)^4.
INSTANTIATE_TEST_SUITE_P(Codes, OtdrBias,
                         ::testing::Values(BiasCase{0x00, 1.0, 0.0}, BiasCase{0x40, 1.75, 0.03125},
                                           BiasCase{0x41, 1.75, 0.03125}, BiasCase{0x80, 4.0, 0.5}));

// The cooler reading as the module converts it.
double CoolerOf(OtdrHost& host)
{
  Bytes r = host.Exchange({0xA5, 22}, 2);
  EXPECT_EQ(r.size(), 2u);
  return (0.2188153846153846 - Low16(r, 0) * 3.7267839687194526e-5 * 0.09230769230769231) * 20;
}

TEST(OtdrCooler, DriveSettlesOnceSwitchedOnAndStaysOnWithLaterBiasWords)
{
  OtdrPersonality p = DefaultOtdrPersonality();
  p.thermostat = 2;
  p.coolerDrive = 1.5;
  p.coolerTimeMs = 2000.0;
  OtdrHost host(p);
  EXPECT_NEAR(CoolerOf(host), 0.01, 0.001);
  EXPECT_FALSE(host.Device().CoolerOn());
  host.Write({0x85, 0x08, 0x41});
  EXPECT_TRUE(host.Device().CoolerOn());
  const double start = CoolerOf(host);
  host.Clock().Advance(2000);
  const double oneTau = CoolerOf(host);
  EXPECT_NEAR(oneTau, 1.5 + (start - 1.5) * std::exp(-1.0), 0.01);
  // A bias word without the cooler bit leaves it running.
  host.Write({0x85, 0x08, 0x20});
  host.Clock().Advance(30000);
  EXPECT_NEAR(CoolerOf(host), 1.5, 0.001);
  EXPECT_TRUE(host.Device().CoolerOn());
  // The soft reset switches it off.
  host.Write({'s', 'o', 'f', 't', 'r', 'e', 's', 'e', 't', 0x18, 0x00, 0x00});
  host.Read(1);
  EXPECT_FALSE(host.Device().CoolerOn());
  EXPECT_NEAR(CoolerOf(host), 0.01, 0.001);
}

TEST(OtdrCooler, WithoutThermostatTwoChannel22IsThePortLight)
{
  OtdrPersonality p = DefaultOtdrPersonality();
  p.thermostat = 1;
  p.channel22 = 1234;
  OtdrHost host(p);
  host.Write({0x85, 0x08, 0x41});
  Bytes r = host.Exchange({0xA5, 22}, 2);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(Low16(r, 0), 1234);
}

// Foreign light adds counts linear in its power, full scale at the
// personality's power, and changes between two readings.
TEST(OtdrPortLight, ForeignLightAddsToChannel22WhileTheDeviceRuns)
{
  OtdrPersonality p = DefaultOtdrPersonality();
  std::string error;
  ASSERT_TRUE(ParseOtdrPersonality("channel22=10\nportfullscale=-10\n", "", p, error)) << error;
  EXPECT_EQ(p.portFullScaleDbm, -10.0);
  OtdrHost host(p);
  auto channel22 = [&host] {
    Bytes r = host.Exchange({0xA5, 22}, 2);
    EXPECT_EQ(r.size(), 2u);
    return r.size() == 2 ? Low16(r, 0) : -1;
  };
  struct Case {
    std::optional<double> dBm;
    int counts;
  };
  for (const Case& c : {Case{std::nullopt, 10}, Case{-20.0, 10 + 6554}, Case{-13.0, 10 + 32845}, Case{-10.0, 65535},
                        Case{5.0, 65535}, Case{-80.0, 10}, Case{std::nullopt, 10}}) {
    host.Device().SetForeignLight(c.dBm);
    EXPECT_EQ(host.Device().ForeignLight(), c.dBm);
    EXPECT_EQ(channel22(), c.counts) << (c.dBm ? *c.dBm : 0.0);
  }
}

TEST(OtdrCooler, PersonalityKeysSetTheCooler)
{
  OtdrPersonality p;
  std::string error;
  ASSERT_TRUE(ParseOtdrPersonality("thermostat=2\ncooler=2.25\ncoolertime=500\n", "", p, error)) << error;
  EXPECT_EQ(p.coolerDrive, 2.25);
  EXPECT_EQ(p.coolerTimeMs, 500.0);
  EXPECT_FALSE(ParseOtdrPersonality("cooler=5\n", "", p, error));
  EXPECT_FALSE(ParseOtdrPersonality("coolertime=0\n", "", p, error));
}

}  // namespace

// Acquisition planning, estimates and the zero-level scaling, on a device
// that is given its clock and needs no hardware.
#include <cmath>
#include <cstring>

#include "AcqEstimates.h"
#include "AcqNumbers.h"
#include "AcqTestSupport.h"

namespace {

void GiveClock(TMeasDeviceRoot& d, double clock)
{
  std::memcpy(d.DevInfo.data() + devinfo::kClockValue, &clock, sizeof clock);
}

// A port that moves nothing but reports a speed and a block size.
class SpeedPort : public TPort {
public:
  SpeedPort(int32_t speed, int32_t block) : block_(block) { Speed = speed; }
  int GetMaxBlock() override { return block_; }

private:
  int32_t block_;
};

TEST(AcqPlanning, PulseTicksRoundAnEighthUp)
{
  TMeasDevice d;
  GiveClock(d, 80.0);  // 25 ns a tick
  TParametersMF s = TenKmSettings();
  struct Case {
    double pulseNs;
    uint16_t ticks;
  };
  const Case cases[] = {{10.0, 0}, {21.875, 1}, {21.8, 0}, {100.0, 4}, {1000.0, 40}};
  for (const Case& c : cases) {
    s.PulseNs = c.pulseNs;
    EXPECT_EQ(d.PulseTicksOf(&s), c.ticks) << c.pulseNs;
  }
  EXPECT_EQ(d.PulseTicksOf(nullptr), 1);
}

TEST(AcqPlanning, DerivedStartDelayAndPointIndexAgree)
{
  TMeasDevice d;
  GiveClock(d, 80.0);
  d.Serial = 2;
  d.Takt = 1;
  // k 0, one point spacing, 94 - (12 half ticks + 100 tenths) - Dly 232.
  EXPECT_DOUBLE_EQ(d.StartDelay(), 12.5 + 94.0 - (150.0 + 10.0) - 232.0);
  EXPECT_EQ(d.PointIndex(d.StartDelay(), 0), 0);
  EXPECT_EQ(d.PointIndex(d.StartDelay() + 25.0 * 100, 0), 100);
  d.Serial = 1;
  d.Takt = 2;  // k = (2 - 2) / 2 - 1
  EXPECT_DOUBLE_EQ(d.StartDelay(), -25.0 + 50.0 + 94.0 - 160.0 - 232.0);
  // Behind the first segment the extra samples count as one point.
  d.StartSample = 0;
  d.ExtraSample = 40;
  const double T = (0 + 2.0 * 10) * 25.0 + d.StartDelay();
  EXPECT_EQ(d.PointIndex(T + 25.0 * 39, 10), 10);
  EXPECT_EQ(d.PointIndex(T + 25.0 * (40 + 2 * 5), 10), 15);
}

TEST(AcqPlanning, SegmentPointsAndDelayPoints)
{
  TMeasDevice d;
  d.Serial = 4;
  d.LsT = 6;
  d.Takt = 8;
  EXPECT_EQ(d.SegmentPoints(0, 1), 3);  // 3.4 truncated
  EXPECT_EQ(d.SegmentPoints(1, 1), 6 - 3);
  d.Options[TMeasDeviceRoot::kOptModeZ] = 1;
  EXPECT_EQ(d.SegmentPoints(0, 1), 1);  // 1.5 + 0.4
  d.Options[TMeasDeviceRoot::kOptModeZ] = 0;
  d.DelayPoints0 = 3;
  EXPECT_EQ(d.DelayPointsFromDl0(), 3);  // 4 * 3 * 2 / 8 + 0.4
  d.Takt = 0;                            // a division by zero in the unit file gives no points
  EXPECT_EQ(d.SegmentPoints(0, 1), 0);
  EXPECT_EQ(d.DelayPointsFromDl0(), 0);
}

TEST_F(AcqTest, SetupRefusesSettingsForAnotherUnitAndTimingThatDividesByZero)
{
  auto sim = OnSimulator();
  TMeasDevice& d = InitOnSimulator();
  ASSERT_EQ(d.ErrorCode, 0);
  TParametersMF s = TenKmSettings();
  s.Unit = "***";
  d.PulseTicks = 77;
  EXPECT_EQ(d.SetupAcquisition(s), 0);
  EXPECT_EQ(d.ErrorCode, 11);
  struct Case {
    int16_t serial, takt;
    double sum;
  };
  const Case cases[] = {{0, 1, 1.0}, {2, 0, 1.0}, {2, 1, 0.0}, {-1, 1, 1.0}};
  for (const Case& c : cases) {
    d.ErrorCode = 0;
    s = TenKmSettings();
    s.Serial = c.serial;
    s.Takt = c.takt;
    s.Sum = c.sum;
    EXPECT_EQ(d.SetupAcquisition(s), 0);
    EXPECT_EQ(d.ErrorCode, 11);
  }
  // Refused before anything was planned.
  EXPECT_EQ(d.PulseTicks, 77);
}

TEST_F(AcqTest, SetupTakesTheBufferOffsetFromTheResetWord)
{
  auto sim = OnSimulator();
  TMeasDevice& d = InitOnSimulator();
  d.SetResetWord(1025);
  TParametersMF s = TenKmSettings();
  d.SetupAcquisition(s);
  EXPECT_EQ(d.BufferOffset, 1026);
  EXPECT_EQ(d.BufferLimit, 8192 * 2 - 1026);
  EXPECT_EQ(d.SumPortions, 64);
}

TEST_F(AcqTest, SetupOfTenKilometresGivesOneWindowOverTheRange)
{
  auto sim = OnSimulator();
  TMeasDevice& d = InitOnSimulator();
  TParametersMF s = TenKmSettings();
  s.Pulse = s.PulseNs = 50000.0;  // above the laser's Tmax 20000
  ASSERT_EQ(d.SetupAcquisition(s), 1);
  EXPECT_DOUBLE_EQ(s.PulseNs, 20000.0);
  EXPECT_EQ(d.PulseTicks, 800);
  // e = index of the range + 3, the window the whole range.
  const int32_t e = d.PointIndex(s.LmaxNs, 0) + 3;
  EXPECT_EQ(d.StartSample, 0);
  EXPECT_EQ(d.PointsLast, 4 * (e / 4) - 1);
  EXPECT_EQ(d.SampleCount, 2 * d.PointsLast);
  EXPECT_EQ(d.ReadLength, 1 * (e + 3) + 2 * (420 + 8));
  EXPECT_EQ(d.ShotCount, 0);
  EXPECT_EQ(d.BufferBase, d.BufferOffset);
}

TEST_F(AcqTest, ShotsPerCycleKeepTheCycleSumsInSixteenBitsAndNeverReachZero)
{
  auto sim = OnSimulator();
  TMeasDevice& d = InitOnSimulator();
  struct Case {
    double sum;
    uint16_t scaleAvr;
    int32_t lckl;
    int32_t shots, cycles;
  };
  const Case cases[] = {
      {1.0, 1024, 15, 15, 68},     // Lckl bound
      {1.0, 1024, 40, 16, 64},     // 16 x 4095 <= 65520
      {1.0, 10, 15, 10, 1},        // ScaleAVR bound
      {1.0, 0, 15, 1, 1},          // ScaleAVR 0 is 1
      {100.0, 1024, 15, 1, 1024},  // Lckl / Sum below 1 still shoots
  };
  for (const Case& c : cases) {
    TParametersMF s = TenKmSettings();
    s.Sum = c.sum;
    s.ScaleAVR = c.scaleAvr;
    d.Lckl = c.lckl;
    d.ErrorCode = 0;
    d.SetupAcquisition(s);
    EXPECT_EQ(d.ShotsPerCycle, c.shots) << c.sum << " " << c.scaleAvr;
    EXPECT_EQ(d.CyclesPerPass, c.cycles) << c.sum << " " << c.scaleAvr;
    EXPECT_EQ(s.ScaleAVR, c.shots * c.cycles);
  }
}

TEST(AcqEstimates, MeasureTimeTable)
{
  TMeasDevice d;
  GiveClock(d, 80.0);
  SpeedPort slow(115200, 0), whole(115200, -1), dead(0, 0);
  TParametersMF s = TenKmSettings();
  s.LmaxNs = s.L2 = 100000.0;
  s.ScaleAVR = 1000;
  s.AVR = 4;
  // base = 4000 / 1000 x 1e5 ns x 1000 x 2 = 0.8 s; x (5 / 1 / 15 + 1).
  const double acquisition = 0.8 * (5.0 / 15 + 1);
  // 8000 points and 4 read-out steps, 3 bytes each, at 115200 bit/s x f / 10.
  const double transfer = (8000 + 500.0 * 4) * 3;
  struct Case {
    TPort* port;
    int32_t vA;
    double seconds;
  };
  const Case cases[] = {
      {nullptr, 0, acquisition},
      {nullptr, 1, 0.8 * (7.0 / 15 + 1)},
      {&slow, 0, transfer / (115200 * 0.8 * 0.1) + acquisition},
      {&whole, 0, transfer / (115200 * 1.0 * 0.1) + acquisition},
      {&dead, 0, acquisition},  // a port with no speed adds no transfer
  };
  for (const Case& c : cases) {
    d.Port = c.port;
    d.Options[TMeasDeviceRoot::kOptVA] = c.vA;
    EXPECT_NEAR(d.EstimateMeasureTime(s, 4000), c.seconds, 1e-9) << c.vA;
  }
  d.Port = nullptr;
  d.Options[TMeasDeviceRoot::kOptVA] = 0;
  s.ScaleAVR = 0;
  EXPECT_EQ(d.EstimateMeasureTime(s, 4000), 0.0);
  // Averaging steps for 10 s: a = 0.22 s a step, m1 = 45; both corrections
  // use the time of 45 steps (12 s): 45 - 2 / 0.22 = 35.9, truncated.
  s.ScaleAVR = 1000;
  EXPECT_EQ(d.AveragesForTime(s, 10.0), 35);
  s.LmaxNs = 0.0;
  EXPECT_EQ(d.AveragesForTime(s, 10.0), 0);
}

TEST(AcqEstimates, ZeroScalingAndLevels)
{
  EXPECT_EQ(acqnum::BitWidth(1), 1);
  EXPECT_EQ(acqnum::BitWidth(4096), 13);
  EXPECT_EQ(acqnum::BitWidth(0), 0);
  TMeasDevice d;
  d.RawMax = 1 << 26;
  d.RawOffset = (1 << 26) + 64;
  d.WideSums = 0;
  d.SetupZeroScaling();
  EXPECT_EQ(d.SumShift, -3);
  EXPECT_EQ(d.SumShift & 0xFF, 0xFD);
  EXPECT_EQ(d.RawMax, 1 << 23);
  EXPECT_EQ(d.RawOffset, ((1 << 26) + 64) >> 3);
  EXPECT_EQ(d.OutShift, 0);
  EXPECT_EQ(d.FullScaleLevel, 1 << 23);
  d.RawMax = 4095 * 1020;  // 22 bits
  d.WideSums = 0;
  d.SetupZeroScaling();
  EXPECT_EQ(d.SumShift, 0);
  EXPECT_EQ(d.OutShift, 2);
  EXPECT_EQ(d.FullScaleLevel, 4095 * 1020 * 4);

  d.RawMax = 1000;
  d.RawOffset = 100;
  d.OutShift = 2;
  EXPECT_EQ(d.RawToLevel(300), 3200u);
  EXPECT_EQ(d.RawToLevel(50), 3800u);
  EXPECT_EQ(d.InvertSum(300), 3200u);
  // Above full scale (after the offset fold) is no light.
  d.RawOffset = 2000;
  EXPECT_EQ(d.InvertSum(1500), 0u);
  EXPECT_EQ(d.RawToLevel(1500), 0u);
  EXPECT_EQ(d.InvertSum(1000), 0u);
}

TEST(AcqEstimates, FilterIndexByPulse)
{
  struct Case {
    double ns;
    int32_t index;
  };
  const Case cases[] = {{10, 0}, {30, 0}, {31, 1}, {300, 1}, {3000, 2}, {3001, 3}, {20000, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(FilterIndex(c.ns), c.index) << c.ns;
}

}  // namespace

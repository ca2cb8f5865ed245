// Fibre length detection: the probes, the judgement of the end, ghosts and
// the echo point, on the fibre model's link library.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AcqTestSupport.h"
#include "LengthTestSupport.h"
#include "UnitFormulas.h"

namespace {

using lengthtest::FibreProbeDevice;
using lengthtest::LibraryLink;
using lengthtest::ParseLink;
using lengthtest::TwoWayEndNs;

// The probe's bin (ns) for a link of this two-way length on the test unit:
// the coarse probe's 10 us bins decide the fine probe's pulse.
int32_t FineBinNs(double endNs)
{
  const double coarse = std::min(std::floor(endNs / 10000.0 + 1.0) * 11 / 10, 158.0) * 10000.0;
  return coarse < 80000.0 ? 100 : coarse < 360000.0 ? 1000 : 1500;
}

std::string InlineLink(int32_t metres, bool ghosts)
{
  return std::string("link name=inline ghosts=") + (ghosts ? "on" : "off") +
         "\nfront reflectance=-25\nfibre length=" + std::to_string(metres) + "\nend reflectance=-14\n";
}

TEST(LengthDetection, LinksGiveTheirLengthWithinTheProbeResolution)
{
  // The detected length is the end found in the bins (the pulse's own bin
  // and the bin of the peak past it) widened by 8/7, so 7/8 of it lies
  // within four bins of the end.
  const std::vector<std::string> links = {
      DefaultOtdrPersonality().linkText,
      LibraryLink("short-1550-noisy.link"),
      LibraryLink("break-1550.link"),
      LibraryLink("short-1310-clean.link"),
      InlineLink(5000, false),
      InlineLink(20000, false),
      InlineLink(30000, false),
      // 40 km in the noise: the bins twice as far as the end reflection
      // hold noise only, not its echo.
      LibraryLink("long-1310-noisy.link"),
  };
  for (const std::string& text : links) {
    const FibreLink link = ParseLink(text);
    SCOPED_TRACE(link.name + " " + std::to_string(TwoWayEndNs(link)));
    FibreProbeDevice d(link);
    const double end = TwoWayEndNs(link);
    const int32_t length = d.DetectFibreLength(1, 0);
    EXPECT_EQ(d.ErrorCode, 0);
    EXPECT_EQ(length, d.DetectedLength);
    EXPECT_GT(length, end);
    EXPECT_NEAR(length * 7.0 / 8.0, end, 4.0 * FineBinNs(end));
    // No echo: three quarters of the end still show backscatter.
    EXPECT_EQ(d.EchoPosition, 0.0);
  }
}

TEST(LengthDetection, LongLinksEndWithTheCoarseProbe)
{
  // 50 km: the coarse end lies beyond a third of its row, so the length is
  // 1.1 x the coarse end, itself widened by 11/10 (10 us bins).
  const FibreLink link = ParseLink(LibraryLink("long-1550-clean.link"));
  FibreProbeDevice d(link);
  const double end = TwoWayEndNs(link);
  const int32_t length = d.DetectFibreLength(1, 0);
  EXPECT_EQ(d.ErrorCode, 0);
  EXPECT_NEAR(length, 1.1 * 1.1 * end, 1.1 * 2 * 10000.0);
  // No fine probe ran: one pass of the coarse probe only.
  EXPECT_EQ(d.cycles, 1);
  EXPECT_EQ(d.BackscatterRatio, 0.0f);
}

TEST(LengthDetection, AGhostWidensTheLengthToCoverItsEcho)
{
  for (int32_t metres : {5000, 20000}) {
    SCOPED_TRACE(metres);
    const FibreLink plain = ParseLink(InlineLink(metres, false));
    const FibreLink ghosted = ParseLink(InlineLink(metres, true));
    const double end = TwoWayEndNs(plain);
    FibreProbeDevice a(plain), b(ghosted);
    const int32_t without = a.DetectFibreLength(1, 0);
    const int32_t with = b.DetectFibreLength(1, 0);
    EXPECT_NEAR(without * 7.0 / 8.0, end, 4.0 * FineBinNs(end));
    // The echo of the end at twice its distance is inside the window.
    EXPECT_NEAR(with * 7.0 / 8.0, 2.0 * end, 4.0 * FineBinNs(2.0 * end));
    // The echo point lies in the dark between the end and its echo.
    EXPECT_GT(b.EchoPosition, end);
    EXPECT_LT(b.EchoPosition, 2.0 * end);
    EXPECT_LT(b.EchoLevel, 0.001);
  }
}

TEST(LengthDetection, StartLevelsGoToTheCurrentLaser)
{
  FibreProbeDevice d(ParseLink(LibraryLink("short-1550-noisy.link")));
  d.DetectFibreLength(1, 0);
  ASSERT_GT(d.BackscatterRatio, 0.0f);
  const TLaserRecord& l = d.Unit->Lasers[0];
  // A 1.5 us bin: the first fibre bin over the one two pulses later, by W.
  EXPECT_NEAR(l.MeasuredBackscatter, unitformulas::DefaultBackscatter(*d.Unit) + 10.0 * std::log10(d.BackscatterRatio),
              1e-4);
  EXPECT_EQ(l.MeasuredStartLoss, d.StartLossDb);
}

TEST(LengthDetection, TheCurrentLaserIsKeptWhateverTheSelector)
{
  const FibreLink link = ParseLink(DefaultOtdrPersonality().linkText);
  for (int32_t selector : {0, 1, 2, 7, -3}) {
    SCOPED_TRACE(selector);
    FibreProbeDevice d(link);
    d.Unit->SetLaserCount(2);
    d.Unit->Lasers[1] = d.Unit->Lasers[0];
    d.Unit->ActiveLaser = 1;
    EXPECT_GT(d.DetectFibreLength(selector, 0), 0);
    EXPECT_EQ(d.Unit->ActiveLaser, 1);
  }
}

TEST(LengthDetection, TheFlagChangesNoLengthAndFlagZeroDividesNothing)
{
  // Without the flag there is no limit; with it the limit (in bins) lies far
  // beyond any probe row, so both find the same length.
  for (const std::string& text : {InlineLink(5000, true), InlineLink(20000, false)}) {
    const FibreLink link = ParseLink(text);
    FibreProbeDevice a(link), b(link);
    const int32_t free = a.DetectFibreLength(1, 0);
    const int32_t limited = b.DetectFibreLength(1, 1);
    EXPECT_GT(free, 0);
    EXPECT_EQ(free, limited);
  }
}

TEST(LengthDetection, AnErrorAtTheStartMeasuresNothing)
{
  FibreProbeDevice d(ParseLink(DefaultOtdrPersonality().linkText));
  d.DetectedLength = 12345;
  d.BackscatterRatio = 3.0f;
  d.ErrorCode = 19;
  EXPECT_EQ(d.DetectFibreLength(1, 1), 0);
  EXPECT_EQ(d.DetectedLength, 0);
  EXPECT_EQ(d.BackscatterRatio, 0.0f);
  EXPECT_EQ(d.cycles, 0);
}

TEST(LengthDetection, AJumperInsideTheFirstBinsIsShortAndBounded)
{
  // 30 m: the whole link lies in the first bins; the judgement reads no bin
  // outside the row and gives a short length.
  FibreProbeDevice d(ParseLink(LibraryLink("shorter-than-deadzone-1310.link")));
  const int32_t length = d.DetectFibreLength(1, 0);
  EXPECT_EQ(d.ErrorCode, 0);
  EXPECT_GT(length, 0);
  EXPECT_LT(length, 10000);
}

TEST(LengthDetection, ShortBinRowsEndAtTheFirstBinsTheDetectionChecks)
{
  // Fewer than five bins, all strong: no end inside the row is found; the
  // answer 5 lies beyond it, and the detection reads such bins as 0.
  for (int32_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    TAcqTrace t;
    t.segMain.count = n;
    t.segMain.Allocate();
    for (int32_t i = 0; i < n; ++i)
      t.segMain.samples[i] = 1000000;
    t.noiseRms = 10;
    EXPECT_EQ(FindSignalEnd(t), 5);
  }
}

TEST(LengthDetection, ServiceCodesReachTheDetection)
{
  const FibreLink link = ParseLink(InlineLink(5000, false));
  FibreProbeDevice d(link);
  int32_t in = 1;
  EXPECT_EQ(d.ServiceFunction(27, &in, nullptr), 1);
  EXPECT_EQ(in, d.DetectedLength);
  EXPECT_NEAR(in * 7.0 / 8.0, TwoWayEndNs(link), 300.0);
  // Code 28 sets the length directly; code 30 measures again.
  in = 777;
  d.ServiceFunction(28, &in, nullptr);
  EXPECT_EQ(d.DetectedLength, 777);
  in = 1;
  EXPECT_EQ(d.ServiceFunction(30, &in, nullptr), 1);
  EXPECT_NEAR(in * 7.0 / 8.0, TwoWayEndNs(link), 300.0);
}

TEST(LengthDetection, ProbeAcquireBinsOnePulseAndRemovesTheZero)
{
  FibreProbeDevice d(ParseLink(InlineLink(5000, false)));
  TParametersMF s;
  s.Unit = d.Unit->ID;
  s.LmaxNs = 100000.0;
  s.L2 = 100000.0;
  s.Takt = 4;
  s.Serial = 1;
  s.Sum = 1.0;
  s.PulseNs = 1000.0;
  s.ScaleAVR = 600;
  s.AVR = 1;
  s.Switches.sseMode = 1;
  TAcqTrace t;
  const double ratio = d.ProbeAcquire(s, t);
  // 1 us of 100 ns points: 10 points a bin, the whole buffer in bins.
  EXPECT_EQ(t.segMain.step, 10);
  EXPECT_EQ(t.segMain.count, d.SampleCount / 10);
  EXPECT_EQ(t.zeroLevel, 0u);
  // The dark zero of 5 % of full scale, over the full scale less the zero.
  EXPECT_NEAR(ratio, 0.05 / 0.95, 1e-6);
  // The fibre is lit in the first bins and dark behind its end (49 us).
  EXPECT_GT(t.segMain.samples[5], 100 * t.noiseRms);
  EXPECT_LT(t.segMain.samples[t.segMain.count - 2], 3 * t.noiseRms);
  EXPECT_EQ(t.noiseStart, static_cast<int32_t>(100000.0 / 100.0 * 0.95));
}

TEST(LengthDetection, JudgeFibreEndCases)
{
  TMeasDeviceBase d;
  const uint32_t e = 100000;  // the expected start level
  // Bins of 1 us: the level e falling slowly to an end reflection of 3e at
  // bin 120, dark behind.
  std::vector<uint32_t> bins(200, 0);
  for (int32_t i = 0; i < 120; ++i)
    bins[static_cast<size_t>(i)] = e - 100 * i;
  bins[120] = 3 * e;
  // The start at the expected level: 1.1 x (end + 1) bins.
  EXPECT_EQ(d.JudgeFibreEnd(bins.data(), 200, 150, 1000, e), static_cast<int32_t>(121 * 1000 * 1.1));
  // The start not at the expected level, a short link: 1.1 x end bins.
  EXPECT_EQ(d.JudgeFibreEnd(bins.data(), 200, 150, 1000, 130000), 132 * 1000);
  // An index beyond the row and an empty row read no bin outside it.
  EXPECT_EQ(d.JudgeFibreEnd(bins.data(), 200, 400, 1000, 130000), 132 * 1000);
  EXPECT_EQ(d.JudgeFibreEnd(nullptr, 0, 0, 1000, e), 88 * 1000);
  EXPECT_EQ(d.JudgeFibreEnd(bins.data(), 200, 150, 0, e), 0);
}

TEST(LengthDetection, JudgeFibreEndLooksForTheHalfWayReflection)
{
  TMeasDeviceBase d;
  const uint32_t e = 100000;
  // 100 ns bins, the end at bin 4000 (400 us): long enough for the check
  // of a strong level near half way (bins 1980..2420 and 990..1210).
  std::vector<uint32_t> bins(5000, 0);
  for (int32_t i = 0; i < 4000; ++i)
    bins[static_cast<size_t>(i)] = 2 * e;
  bins[4000] = 10 * e;
  const int32_t x1 = 4000, a = static_cast<int32_t>(1.1 * x1), t = static_cast<int32_t>(0.37 * x1);
  // A level above 1.2 e near half way: the end stands.
  EXPECT_EQ(d.JudgeFibreEnd(bins.data(), 5000, 4500, 100, e), a * 100);
  // Nothing above 1.2 e in the checked stretches (the start not at e
  // either): the end is taken for an echo, the length is 0.37 x the end.
  for (int32_t i = 0; i < 4000; ++i)
    bins[static_cast<size_t>(i)] = e + e * 15 / 100;
  EXPECT_EQ(d.JudgeFibreEnd(bins.data(), 5000, 4500, 100, e), t * 100);
}

TEST(LengthDetection, CorrectZeroAtEchoMovesTheZeroOnlyBySmallSteps)
{
  FibreProbeDevice d(ParseLink(InlineLink(5000, false)));
  d.MeasParams = std::make_unique<TParametersMF>();
  d.MeasParams->ExtraWindow = 50000.0;
  d.Serial = 1;
  d.Takt = 1;
  d.DetectedLength = 100000;
  d.EchoPosition = 10000.0;
  d.EchoLevel = 0.0;
  struct Case {
    uint32_t value;
    int32_t result;
    uint32_t zero;
  };
  // Full scale 1000000: a thousandth is 1000.
  const Case cases[] = {{50500, 1, 50500}, {49000, 1, 49000}, {52000, 0, 50000}, {50000, 1, 50000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TAcqTrace t;
    t.segMain.count = 2000;
    t.segMain.Allocate();
    for (int32_t i = 0; i < 2000; ++i)
      t.segMain.samples[i] = c.value;
    t.fullScale = 1000000;
    t.zeroLevel = 50000;
    EXPECT_EQ(d.CorrectZeroAtEcho(t), c.result);
    EXPECT_EQ(t.zeroLevel, c.zero);
  }
  // Without a detected length, an extra window or an echo: nothing.
  TAcqTrace t;
  t.segMain.count = 2000;
  t.segMain.Allocate();
  t.fullScale = 1000000;
  t.zeroLevel = 50000;
  d.EchoPosition = 0.0;
  EXPECT_EQ(d.CorrectZeroAtEcho(t), 0);
  EXPECT_EQ(t.zeroLevel, 50000u);
}

// On the simulated hardware the detection runs its probes over the wire
// (Takt 4 included) and finds the same lengths.
class LengthOnSimulator : public AcqTest {
protected:
  TMeasDevice& Connect(const std::string& linkText)
  {
    OtdrPersonality p = DefaultOtdrPersonality();
    p.linkText = linkText;
    sim = OnSimulator(p);
    return InitOnSimulator();
  }
  std::shared_ptr<OtdrDevice> sim;
};

TEST_F(LengthOnSimulator, LinksGiveTheirLengthWithinTheProbeResolution)
{
  struct Case {
    std::string link;
    double factor;  // of the end the window covers: 1, or 2 for the echo
  };
  const Case cases[] = {
      {DefaultOtdrPersonality().linkText, 1.0},
      {LibraryLink("short-1550-noisy.link"), 1.0},
      {LibraryLink("break-1550.link"), 1.0},
      {InlineLink(20000, false), 1.0},
      {InlineLink(5000, true), 2.0},
  };
  for (const Case& c : cases) {
    const FibreLink link = ParseLink(c.link);
    SCOPED_TRACE(link.name);
    TMeasDevice& d = Connect(c.link);
    ASSERT_EQ(d.ErrorCode, 0);
    const int16_t laser = d.Unit->ActiveLaser;
    const double end = c.factor * TwoWayEndNs(link);
    const int32_t length = d.DetectFibreLength(1, 0);
    EXPECT_EQ(d.ErrorCode, 0);
    EXPECT_EQ(d.Unit->ActiveLaser, laser);
    // The coarse probe's 10 us bins may round the fine probe up to 1 us bins.
    EXPECT_NEAR(length * 7.0 / 8.0, end, 4.0 * std::max(1000, FineBinNs(end)));
    device.reset();
    port.reset();
    win::UnregisterStreamDriver(u"OTD1:");
  }
}

TEST_F(LengthOnSimulator, ServiceCodeTwentySevenOnALongLink)
{
  const FibreLink link = ParseLink(LibraryLink("long-1550-clean.link"));
  TMeasDevice& d = Connect(LibraryLink("long-1550-clean.link"));
  ASSERT_EQ(d.ErrorCode, 0);
  int32_t in = 1;
  EXPECT_EQ(d.ServiceFunction(27, &in, nullptr), 1);
  EXPECT_EQ(d.ErrorCode, 0);
  EXPECT_EQ(in, d.DetectedLength);
  EXPECT_NEAR(in, 1.1 * 1.1 * TwoWayEndNs(link), 1.1 * 2 * 10000.0);
}

}  // namespace

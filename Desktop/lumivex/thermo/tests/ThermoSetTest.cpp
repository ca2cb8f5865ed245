// Clean synthetic sets come back to their temperature profiles.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "AntiStokesSet.h"
#include "sor/TSorFile.h"
#include "standin/path.h"
#include "thermo/ThermoGeometry.h"
#include "thermo/ThermoSensorTrace.h"
#include "thermo/ThermoTrace.h"
#include "win/TempMachine.h"

namespace {

// Binary mode hands the text over with its line endings as they stand on disk. A file that cannot
// be opened gives an empty string and no failure here.
std::string ReadData(const std::string& name)
{
  std::ifstream in(std::string(THERMO_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TemperatureProfile Profile(const std::string& name)
{
  TemperatureProfile p;
  std::string error;
  // ASSERT returns from its function without a value and so does not compile here. EXPECT only
  // records the failure, and the caller goes on with whatever p then holds.
  EXPECT_TRUE(ParseTemperatureProfile(ReadData(name), p, error)) << error;
  return p;
}

AntiStokesSet SingleModeSet(const char* profile)
{
  AntiStokesSet set;
  std::string error;
  EXPECT_TRUE(MakeAntiStokesSet(ReadData("single-mode.link"), Profile(profile), 0.0135, 1700000000, set, error))
      << error;
  return set;
}

// Distance (km) where the temperature first crosses the middle between a
// and b, searched from point `from`.
double Crossing(const TSorData& t, int32_t from, double a, double b)
{
  ThermoGeometry g;
  g.Read(t);
  const double mid = 0.5 * (a + b);
  for (int32_t i = from; i + 1 < t.DataPoints->GetPointsCount(); ++i) {
    const double l0 = -t.DataPoints->GetLevel(i), l1 = -t.DataPoints->GetLevel(i + 1);
    // The product is zero or negative when two neighbours lie on either side of the middle, and l0
    // != l1 keeps the interpolation from dividing by zero. For 25 and 60 the middle is 42.5:
    // neighbours of 40 and 45 give 2.5 / 5, half a point step past point i.
    if ((l0 - mid) * (l1 - mid) <= 0 && l0 != l1)
      return g.X(t, t.FixedParameters->PointToTime(i)) + g.dx * (mid - l0) / (l1 - l0);
  }
  return -1;
}

// Points near an event (the pulse before it, its decay after it) or a zone edge.
bool InZone(const AntiStokesSet& set, int32_t i, double extra)
{
  // The reach is in points and lopsided around an event. With halfPulsePoints 5 and extra 2, w is
  // 12, and an event at 1000 covers points 988 to 1024.
  const double w = 2 * set.halfPulsePoints + extra;
  for (int32_t e : set.eventPoints)
    if (i >= e - w && i <= e + 2 * w)
      return true;
  // A change of truth between neighbours is a zone edge, covered by w on both sides alike: with w
  // 12, an edge at 2000 takes out 1988 to 2012.
  for (size_t j = 1; j < set.truth.size(); ++j)
    if (set.truth[j] != set.truth[j - 1] && std::fabs(static_cast<double>(i) - static_cast<double>(j)) <= w)
      return true;
  return false;
}

}  // namespace

TEST(ThermoSet, SingleModeCleanSetComesBackToItsProfile)
{
  win::testing::TempMachine machine;
  win::SetProgramFolder(machine.Root());
  AntiStokesSet set;
  std::string error;
  ASSERT_TRUE(
      MakeAntiStokesSet(ReadData("single-mode.link"), Profile("hot-section.profile"), 0.0135, 1700000000, set, error))
      << error;
  ThermoSettings settings;
  ASSERT_EQ(1, GetThermoSensorTrace(set.thermo.get(), set.rayleigh.get(), settings));
  const TSorData& t = *set.thermo;
  EXPECT_EQ(SorTraceTemperature, t.ZRVParameters->GetTraceKind());
  const int32_t n = t.DataPoints->GetPointsCount();
  const int32_t last = set.eventPoints.back();
  int32_t checked = 0;
  double worst = 0;
  int32_t worstAt = -1;
  for (int32_t i = set.eventPoints[1] / 4; i < last && i < n; ++i) {
    if (InZone(set, i, 2))
      continue;
    const double d = std::fabs(-t.DataPoints->GetLevel(i) - set.truth[static_cast<size_t>(i)]);
    if (d > worst) {
      worst = d;
      worstAt = i;
    }
    ++checked;
  }
  // Without this count a comparison that skipped nearly every point would pass, with worst still
  // 0.
  EXPECT_GT(checked, n / 2);
  // The message is built only on failure. Then worst is at least 0.5 and worstAt a real point, so
  // -1 is never used as an index.
  EXPECT_LT(worst, 0.5) << "at point " << worstAt << " truth " << set.truth[static_cast<size_t>(worstAt)] << " got "
                        << -t.DataPoints->GetLevel(worstAt);
}

TEST(ThermoSet, HotSectionLiesWithinOnePulseLengthOfItsPlace)
{
  win::testing::TempMachine machine;
  win::SetProgramFolder(machine.Root());
  AntiStokesSet set = SingleModeSet("hot-section.profile");
  ASSERT_EQ(1, GetThermoSensorTrace(set.thermo.get(), set.rayleigh.get(), ThermoSettings()));
  ThermoGeometry g;
  ASSERT_TRUE(g.Read(*set.thermo));
  const double pulseKm = 2 * g.npw * g.dx;  // the pulse length, one way
  // Point 3500 lies before the hot section and 4250 inside it, so the second search does not meet
  // the rise again. Both look for 42.5.
  const double rise = Crossing(*set.thermo, 3500, 25, 60);
  const double fall = Crossing(*set.thermo, 4250, 60, 25);
  EXPECT_NEAR(4.0, rise, pulseKm);
  EXPECT_NEAR(4.5, fall, pulseKm);
}

TEST(ThermoSet, CalibrationFromTheUnitPatchGivesTheSameProfile)
{
  win::testing::TempMachine machine;
  AntiStokesSet set = SingleModeSet("hot-section.profile");
  // Has to be on disk before the computation runs, under etc in the program folder set next.
  machine.Write("prog/etc/unit_patch.ini", set.unitPatch);
  win::SetProgramFolder(machine.Root() / "prog");
  ASSERT_EQ(1, GetThermoSensorTrace(set.thermo.get(), set.rayleigh.get(), ThermoSettings()));
  EXPECT_NEAR(60.0, -set.thermo->DataPoints->GetLevel(4250), 0.5);
  EXPECT_NEAR(25.0, -set.thermo->DataPoints->GetLevel(6000), 0.5);
}

// Written and read again, the temperatures come back. A filtered measured
// trace keeps its measured points to be written in place of the filtered
// ones; turned into a temperature trace, those points must not take the
// temperatures' place in the file.
TEST(ThermoSet, TemperatureTraceReadBackKeepsItsTemperatures)
{
  for (const bool filtered : {false, true}) {
    SCOPED_TRACE(filtered ? "filtered" : "plain");
    win::testing::TempMachine machine;
    win::SetProgramFolder(machine.Root());
    AntiStokesSet set = SingleModeSet("hot-section.profile");
    if (filtered) {
      set.thermo->AltDataPoints = std::make_unique<TSorBlockDataPoints>();
      // Copied while DataPoints still holds the measured levels. A copy made after the computation
      // would hold temperatures too, and the test could not tell which block was written.
      set.thermo->AltDataPoints->Assign(set.thermo->DataPoints.get());
      set.thermo->ZRVParameters->Flags |= 0x0002;
    }
    ASSERT_EQ(1, GetThermoSensorTrace(set.thermo.get(), set.rayleigh.get(), ThermoSettings()));
    const std::string path = (machine.Root() / "t_thermo.sor").string();
    ASSERT_EQ(0, set.thermo->WriteToFile(path.c_str(), "wb"));
    TSorData back;
    TSorFile stream("rb", path.c_str());
    back.Read(stream);
    EXPECT_EQ(SorTraceTemperature, back.DataPoints->TraceKind);
    EXPECT_EQ(10000, back.DataPoints->FirstGroup()->SF);
    ASSERT_EQ(set.thermo->DataPoints->GetPointsCount(), back.DataPoints->GetPointsCount());
    for (int32_t i : {100, 2000, 4250, 6000, 7800})
      EXPECT_FLOAT_EQ(set.thermo->DataPoints->GetLevel(i), back.DataPoints->GetLevel(i)) << i;
    EXPECT_NEAR(-60.0, back.DataPoints->GetLevel(4250), 0.5);
    // Points are unsigned 16-bit words, so -6009 is stored as 59527 and the cast brings the sign
    // back. At a hundredth of a degree per unit this is a level of -60.09, within the 0.5 allowed
    // above.
    EXPECT_EQ(-6009, static_cast<int16_t>(back.DataPoints->FirstGroup()->Points[4250]));
  }
}

TEST(ThermoSet, MultimodePairComesBackToItsProfile)
{
  AntiStokesSet set;
  std::string error;
  ASSERT_TRUE(MakeMultimodePair(ReadData("multimode.link"), Profile("multimode.profile"), 0.0135, -0.11, 1700000000,
                                set, error))
      << error;
  ThermoSettings settings;
  // The second argument, which takes the template in the reference tests, is null here: the
  // profile has to come out of set.thermo alone.
  ASSERT_EQ(1, GetMultimodeThermoTrace(set.thermo.get(), nullptr, settings));
  const TSorData& t = *set.thermo;
  EXPECT_EQ(SorTraceTemperature, t.DataPoints->TraceKind);
  double worst = 0;
  int32_t worstAt = -1;
  for (int32_t i = 20; i < set.eventPoints.back() && i < t.DataPoints->GetPointsCount(); ++i) {
    if (InZone(set, i, 2))
      continue;
    const double d = std::fabs(-t.DataPoints->GetLevel(i) - set.truth[static_cast<size_t>(i)]);
    if (d > worst) {
      worst = d;
      worstAt = i;
    }
  }
  EXPECT_LT(worst, 0.5) << "at point " << worstAt;
  EXPECT_NEAR(45.0, -t.DataPoints->GetLevel(3200), 0.5);
}

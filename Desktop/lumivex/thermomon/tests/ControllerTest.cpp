// The threshold controller: the excluded zones by pulse width, the maximum
// search, the thresholds of Thermo.ini, the sections over a threshold and
// the nearest event, on synthetic temperature traces.
#include <cmath>

#include "MonitorFixtures.h"
#include "thermomon/TTemperatureController.h"
#include "win/TempMachine.h"

namespace {

class ControllerTest : public ::testing::Test {
protected:
  win::testing::TempMachine machine;
  // A Thermo.ini of the machine; the controller reads it by Windows path.
  std::string Ini(const std::string& thresholds)
  {
    WriteText(machine.Root() / "C" / "Thermo.ini", "[THRESHOLDS]\r\n" + thresholds);
    return "C:\\Thermo.ini";
  }
};

struct MarginCase {
  int pulse;
  int margin0, margin1;
};

TEST_F(ControllerTest, MarginsFollowThePulseBand)
{
  // 1.02109 m a point: 0.03 km 29.38 points, 0.05 km 48.97, 0.15 km 146.9;
  // tau = 5 PW time units of 50 a point.
  const MarginCase cases[] = {
      {10, 29, 146}, {25, 29, 146},    {26, 48, 146},    {300, 48, 146},
      {301, 45, 60}, {1000, 150, 200}, {1001, 150, 150}, {20000, 3000, 3000},
  };
  for (const MarginCase& c : cases) {
    auto t = MakeTemperatureTrace(5000, 20, {}, c.pulse);
    TTemperatureController k(t.get());
    EXPECT_EQ(k.Margin0(), c.margin0) << "PW " << c.pulse;
    EXPECT_EQ(k.Margin1(), c.margin1) << "PW " << c.pulse;
  }
}

TEST_F(ControllerTest, MaximumSkipsTheZonesAfterEvents)
{
  // PW 100: 48 points after every event, 146 after event 1.
  auto t = MakeTemperatureTrace(2000, 20, {{110, 120, 90}, {600, 605, 70}, {1030, 1040, 80}, {1500, 1500, 50}});
  AddEventAt(*t, 100);   // covers 100..147: the 90 deg spot
  AddEventAt(*t, 1000);  // event 1 covers 1000..1145: the 80 deg spot
  TTemperatureController k(t.get());
  k.SetIniPath("C:\\none.ini");
  int p = -1;
  EXPECT_NEAR(k.GetMaxTemperature(0, 2000, &p), 70.0, 1e-3);
  EXPECT_EQ(p, 600);  // the first of equal maxima
  EXPECT_TRUE(k.IsExcluded(147));
  EXPECT_FALSE(k.IsExcluded(148));
  EXPECT_TRUE(k.IsExcluded(1145));
  EXPECT_FALSE(k.IsExcluded(1146));
  // Neither end of the range is examined.
  EXPECT_NEAR(k.GetMaxTemperature(1500, 1600, &p), 20.0, 1e-3);
  EXPECT_NEAR(k.GetMaxTemperature(1400, 1500, &p), 20.0, 1e-3);
  EXPECT_NEAR(k.GetMaxTemperature(1499, 1501, &p), 50.0, 1e-3);
  EXPECT_EQ(p, 1500);
  // Every point excluded: -100 at point 0.
  EXPECT_EQ(k.GetMaxTemperature(100, 140, &p), -100.0);
  EXPECT_EQ(p, 0);
}

TEST_F(ControllerTest, TemperaturesAtOrBelowMinus100AreNoMaximum)
{
  auto t = MakeTemperatureTrace(50, -120);
  TTemperatureController k(t.get());
  int p = -1;
  EXPECT_EQ(k.GetMaxTemperature(0, 50, &p), -100.0);
  EXPECT_EQ(p, 0);
}

TEST_F(ControllerTest, RememberedMaximumBelongsToItsTraceAndRange)
{
  auto hot = MakeTemperatureTrace(200, 20, {{50, 60, 75}});
  auto cold = MakeTemperatureTrace(200, 10);
  TTemperatureController k(hot.get());
  int p = -1;
  // 0 to 0 examines nothing: no answer of another request.
  EXPECT_EQ(k.GetMaxTemperature(0, 0, &p), -100.0);
  EXPECT_NEAR(k.GetMaxTemperature(0, 200, &p), 75.0, 1e-3);
  EXPECT_EQ(k.GetMaxTemperature(0, 0, &p), -100.0);
  // Another trace is scanned, not answered from the hot one's result.
  k.SetTrace(cold.get());
  EXPECT_NEAR(k.GetMaxTemperature(0, 200, &p), 10.0, 1e-3);
  EXPECT_NEAR(k.GetTraceMaxTemperature(), 10.0, 1e-3);
  k.SetTrace(hot.get());
  EXPECT_NEAR(k.GetTraceMaxTemperature(), 75.0, 1e-3);
  EXPECT_NEAR(k.GetTraceMaxDistance(), PointKm(50), 1e-9);
}

struct ThresholdCase {
  const char* ini;
  std::vector<double> expected;
};

TEST_F(ControllerTest, ThresholdsOfTheFile)
{
  const ThresholdCase cases[] = {
      {"THCount=3\r\nTH1=40000\r\nisTH1=1\r\nTH2=55500\r\nisTH2=1\r\nTH3=70000\r\nisTH3=1\r\n", {40, 55.5, 70}},
      // Only as many as THCount says.
      {"THCount=1\r\nTH1=40000\r\nisTH1=1\r\nTH2=55500\r\nisTH2=1\r\n", {40}},
      // isTH must be exactly 1.
      {"THCount=3\r\nTH1=40000\r\nisTH1=2\r\nTH2=-2500\r\nisTH2=1\r\nTH3=1\r\nisTH3=0\r\n", {-2.5}},
      {"TH1=40000\r\nisTH1=1\r\n", {}},
  };
  for (const ThresholdCase& c : cases) {
    auto t = MakeTemperatureTrace(10, 20);
    TTemperatureController k(t.get());
    k.SetIniPath(Ini(c.ini));
    k.LoadThresholds();
    EXPECT_EQ(k.Thresholds(), c.expected) << c.ini;
  }
  auto t = MakeTemperatureTrace(10, 20);
  TTemperatureController k(t.get());
  k.SetIniPath("C:\\missing\\Thermo.ini");
  k.LoadThresholds();
  EXPECT_TRUE(k.Thresholds().empty());
}

TEST_F(ControllerTest, SectionsOverAThreshold)
{
  // Events at 0, 300, 1000, 1500, 1900: sections 300..1000, 1000..1500,
  // 1500..1900 are examined; the hot spot before event 1 never is.
  auto t = MakeTemperatureTrace(2000, 20, {{100, 110, 99}, {700, 720, 45}, {1300, 1310, 62}, {1700, 1700, 35}});
  AddEventAt(*t, 0, "front");
  AddEventAt(*t, 300, "M1");
  AddEventAt(*t, 1000, "M2");
  AddEventAt(*t, 1500, " ");
  AddEventAt(*t, 1900, "end");
  TTemperatureController k(t.get());
  k.SetIniPath(Ini("THCount=2\r\nTH1=40000\r\nisTH1=1\r\nTH2=30000\r\nisTH2=1\r\n"));
  k.LoadThresholds();
  ASSERT_TRUE(k.CheckThresholds());
  const auto& x = k.LastExcesses();
  ASSERT_EQ(x.size(), 3u);
  // 45 exceeds 40 and 30: the last one in list order is recorded.
  EXPECT_EQ(x[0].beginIndex, 1);
  EXPECT_EQ(x[0].beginName, "M1");
  EXPECT_EQ(x[0].endIndex, 2);
  EXPECT_EQ(x[0].maxPoint, 700);
  EXPECT_NEAR(x[0].maxTemperature, 45, 1e-3);
  EXPECT_EQ(x[0].threshold, 30);
  EXPECT_NEAR(x[0].beginDistance, PointKm(400), 1e-9);
  EXPECT_NEAR(x[0].endDistance, -PointKm(300), 1e-9);
  EXPECT_EQ(x[1].maxPoint, 1300);
  EXPECT_EQ(x[2].endName, "end");
  EXPECT_EQ(x[2].beginName, "");  // a blank comment is no name
  EXPECT_NEAR(x[2].maxTemperature, 35, 1e-3);
  EXPECT_EQ(x[2].threshold, 30);
}

TEST_F(ControllerTest, NoSectionWithoutThreeEventsOrThresholds)
{
  auto t = MakeTemperatureTrace(1000, 20, {{500, 510, 90}});
  AddEventAt(*t, 0);
  AddEventAt(*t, 100);
  TTemperatureController k(t.get());
  k.SetIniPath(Ini("THCount=1\r\nTH1=30000\r\nisTH1=1\r\n"));
  k.LoadThresholds();
  EXPECT_FALSE(k.CheckThresholds());
  AddEventAt(*t, 900);
  k.SetTrace(t.get());
  EXPECT_TRUE(k.CheckThresholds());
  k.SetIniPath(Ini("THCount=1\r\nTH1=95000\r\nisTH1=1\r\n"));
  k.LoadThresholds();
  EXPECT_FALSE(k.CheckThresholds());
}

TEST_F(ControllerTest, NearestEvent)
{
  auto t = MakeTemperatureTrace(2000, 20);
  TTemperatureController k(t.get());
  TSorBlockKeyEvents1E* e = reinterpret_cast<TSorBlockKeyEvents1E*>(1);
  double d = 0;
  // No events: index 0, none, the point's own distance.
  EXPECT_EQ(k.FindNearestEvent(100, &e, &d), 0);
  EXPECT_EQ(e, nullptr);
  EXPECT_NEAR(d, PointKm(100), 1e-9);
  AddEventAt(*t, 0);
  AddEventAt(*t, 800, "M5");
  AddEventAt(*t, 1200);
  EXPECT_EQ(k.FindNearestEvent(700, &e, &d), 1);
  EXPECT_EQ(std::string(e->CMT.c_str()), "M5");
  EXPECT_NEAR(d, -PointKm(100), 1e-9);
  EXPECT_EQ(k.FindNearestEvent(1100, &e, &d), 2);
  EXPECT_NEAR(d, -PointKm(100), 1e-9);
  EXPECT_EQ(k.FindNearestEvent(999, &e, &d), 1);
  EXPECT_NEAR(d, PointKm(199), 1e-9);
}

}  // namespace

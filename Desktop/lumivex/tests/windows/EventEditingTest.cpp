// Event editing on one trace: deleting key and maker events with the lists
// that follow them, copying events between traces of other settings, the
// peak reflectance between two times.
#include <gtest/gtest.h>

#include "Sd_evtbl/EventEditing.h"
#include "WindowsFixture.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockDataPoints1SF.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorBlockLinkParamLandmark.h"
#include "sor/TSorBlockLinkParameters.h"
#include "sor/TSorBlockZRVEvents.h"
#include "vcl/AnsiString.h"

namespace {

// A 2 km link whose key events are replaced by events at the given
// distances (km); the last one is the fibre end.
class EventEditing : public WindowsTest {
protected:
  static void Events(TSorData& d, const std::vector<double>& km)
  {
    TSorBlockKeyEvents& k = *d.KeyEvents;
    k.Events.Clear();
    for (size_t i = 0; i < km.size(); ++i) {
      auto* e = new TSorBlockKeyEvents1E();
      const double t = d.DistanceToTime(km[i]);
      e->EPT = static_cast<int32_t>(t);
      e->ML0 = static_cast<int32_t>(d.DistanceToTime(std::max(0.0, km[i] - 0.1)));
      e->ML1 = static_cast<int32_t>(d.DistanceToTime(std::max(0.0, km[i] - 0.01)));
      e->ML2 = static_cast<int32_t>(d.DistanceToTime(km[i] + 0.01));
      e->ML3 = static_cast<int32_t>(d.DistanceToTime(km[i] + 0.1));
      e->EC = i + 1 == km.size() ? "1E9999" : "0F9999";
      e->EN = static_cast<int16_t>(i + 1);
      e->ACI = 333;
      k.Events.Add(e);
    }
    k.TNKE = static_cast<int16_t>(km.size());
  }
  static void Landmarks(TSorData& d, const std::vector<int16_t>& rens)
  {
    if (!d.LinkParameters)
      d.LinkParameters = std::make_unique<TSorBlockLinkParameters>();
    for (int16_t ren : rens) {
      auto* l = new TSorBlockLinkParamLandmark();
      l->REN = ren;
      d.LinkParameters->Landmarks.Add(l);
    }
    d.LinkParameters->TNL = static_cast<int16_t>(rens.size());
  }
  static std::vector<int32_t> Positions(const TSorData& d)
  {
    std::vector<int32_t> out;
    for (int i = 0; i < d.KeyEvents->Events.Count(); ++i)
      out.push_back(d.KeyEvents->Events.At(i)->EPT);
    return out;
  }
};

TEST_F(EventEditing, DeletingKeyEventsKeepsTheFirstAndTheEndAndRenumbersTheLandmarks)
{
  TSorData d;
  MakeTrace(d);
  Events(d, {0, 0.3, 0.6, 0.9, 1.3, 2.0});
  Landmarks(d, {3, 4, 5});
  const std::vector<int32_t> before = Positions(d);

  DeleteEvent(&d, 0, true);
  DeleteEvent(&d, 5, true);
  DeleteEvent(&d, 99, true);  // past the end: the end event, kept
  EXPECT_EQ(Positions(d), before);

  DeleteEvent(&d, 3, true);
  ASSERT_EQ(d.KeyEvents->TNKE, 5);
  EXPECT_EQ(Positions(d), (std::vector<int32_t>{before[0], before[1], before[2], before[4], before[5]}));
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(d.KeyEvents->Events.At(i)->EN, i + 1);
  // The landmark of the deleted event loses it, the later one follows.
  EXPECT_EQ(d.LinkParameters->Landmarks.At(0)->REN, 3);
  EXPECT_EQ(d.LinkParameters->Landmarks.At(1)->REN, 0);
  EXPECT_EQ(d.LinkParameters->Landmarks.At(2)->REN, 4);
  // The event that now follows the gap has its section measured again.
  EXPECT_NE(d.KeyEvents->Events.At(3)->ACI, 333);
}

TEST_F(EventEditing, MakerEventsAreDeletedByIndex)
{
  TSorData d;
  MakeTrace(d);
  d.ZRVEvents = std::make_unique<TSorBlockZRVEvents>();
  for (int i = 0; i < 3; ++i) {
    auto* m = new TSorBlockZRVEvents1E();
    m->ML0 = 1000 * (i + 1);
    d.ZRVEvents->Events.Add(m);
  }
  d.ZRVEvents->TNE = 3;
  DeleteEvent(&d, 1, false);
  ASSERT_EQ(d.ZRVEvents->TNE, 2);
  EXPECT_EQ(d.ZRVEvents->Events.At(0)->ML0, 1000);
  EXPECT_EQ(d.ZRVEvents->Events.At(1)->ML0, 3000);
  DeleteEvent(&d, 7, false);  // outside: nothing
  EXPECT_EQ(d.ZRVEvents->TNE, 2);
}

TEST_F(EventEditing, TruncatingKeepsTheEventsBeforeTheIndex)
{
  TSorData d;
  MakeTrace(d);
  Events(d, {0, 0.5, 1.0, 2.0});
  TruncateKeyEvents(&d, 2);
  EXPECT_EQ(d.KeyEvents->TNKE, 2);
  EXPECT_EQ(d.KeyEvents->Events.Count(), 2);
  TruncateKeyEvents(&d, 5);
  EXPECT_EQ(d.KeyEvents->TNKE, 2);
}

TEST_F(EventEditing, CopiedEventsKeepTheirDistanceAcrossGroupIndexAndOffset)
{
  TSorData source, target;
  MakeTrace(source, "long-1550-clean.link");
  MakeTrace(target);
  // The target's points end near 3 km: the source's last two events lie
  // beyond.
  Events(source, {0, 0.6, 1.3, 3.5, 9.0});
  source.ZRVEvents = std::make_unique<TSorBlockZRVEvents>();
  for (double km : {0.5, 3.2}) {
    auto* m = new TSorBlockZRVEvents1E();
    m->EC = "GU9999";
    m->ML0 = static_cast<int32_t>(source.DistanceToTime(km));
    m->ML1 = static_cast<int32_t>(source.DistanceToTime(km + 0.04));
    source.ZRVEvents->Events.Add(m);
  }
  source.ZRVEvents->TNE = 2;
  // The target is measured with another index.
  target.FixedParameters->GI = 147500;
  target.ZRVEvents = std::make_unique<TSorBlockZRVEvents>();

  CopyEvents(&target, &source);
  const TSorBlockKeyEvents& k = *target.KeyEvents;
  ASSERT_GE(k.Events.Count(), 2);
  EXPECT_EQ(k.Events.Count(), 3);  // what lies past the target's end is dropped
  EXPECT_NEAR(target.TimeToDistance(k.Events.At(1)->EPT), 0.6, 0.001);
  EXPECT_EQ(k.Events.At(0)->EN, 1);
  ASSERT_EQ(target.ZRVEvents->TNE, 1);
  EXPECT_EQ(std::string(target.ZRVEvents->Events.At(0)->EC.c_str()).substr(0, 2), "GT");
  EXPECT_NEAR(target.TimeToDistance(target.ZRVEvents->Events.At(0)->ML0), 0.5, 0.001);
}

TEST_F(EventEditing, PeakReflectanceIsTheSameInBothOrders)
{
  TSorData d;
  MakeTrace(d);
  const double tConnector1 = d.DistanceToTime(1.25), tConnector2 = d.DistanceToTime(1.35);
  const double forward = CalcPeakReflectance(&d, tConnector1, tConnector2);
  EXPECT_DOUBLE_EQ(CalcPeakReflectance(&d, tConnector2, tConnector1), forward);
  EXPECT_LT(forward, -20);
  // Nothing rises on a falling stretch: the backscatter coefficient.
  auto& samples = d.DataPoints->FirstGroup()->Points;
  const int p0 = static_cast<int>(d.TimeToPoint(d.DistanceToTime(0.2)));
  const int p1 = static_cast<int>(d.TimeToPoint(d.DistanceToTime(0.4)));
  for (int i = p0; i <= p1; ++i)
    samples[static_cast<size_t>(i)] = static_cast<uint16_t>(samples[static_cast<size_t>(p0)] + (i - p0));
  d.DataPoints->ComputeLevels();
  const double flat = CalcPeakReflectance(&d, d.DistanceToTime(0.2), d.DistanceToTime(0.4));
  EXPECT_DOUBLE_EQ(flat, d.FixedParameters->BC * -0.1);
}

}  // namespace

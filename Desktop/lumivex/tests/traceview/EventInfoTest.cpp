// Event and section labels: the items built from a trace's shown events and
// maker sections, their placement in the box and the collisions between
// labels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <vcl.h>

#include "Opentraces/TEventFilter.h"
#include "Opentraces/TRef.h"
#include "SyntheticTrace.h"
#include "TGrid.h"
#include "TRefEventInfoDraw.h"
#include "otdr/LinkDescription.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorBlockZRVEvents.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"

namespace {

constexpr int W = 500;
constexpr int H = 200;
constexpr double YScale = 1000;
// 1 pixel per 10 m across 5 km; every level of the trace lies inside.
const TRect ValueRect(0, -100000, 500000, 100000);

struct EventSpec {
  double km;
  const char* code;
  int loss;  // 0.001 dB
  int reflectance;
  int aci;
};

class EventInfoTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    LinkDescription description;
    std::string error;
    ASSERT_TRUE(LoadLinkDescription(std::string(LINK_DATA) + "/short-1310-clean.link", description, error)) << error;
    FillSorData(AcquireSyntheticTrace(description), 1700000000u, 1700000000, *ref.Data);
    TSorData& d = *ref.Data;
    k = 299792.5 / (d.FixedParameters->GI * 0.00001) * 1e-10;
    uo = d.GeneralParameters->UO;
    d.KeyEvents = std::make_unique<TSorBlockKeyEvents>();
    d.ZRVEvents = std::make_unique<TSorBlockZRVEvents>();
    bmp.SetSize(W, H);
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect(Rect(0, 0, W, H));
  }
  int32_t Time(double km) const { return static_cast<int32_t>(km / k + uo + 0.5); }
  void AddEvents(const std::vector<EventSpec>& events)
  {
    for (const EventSpec& s : events) {
      auto* e = new TSorBlockKeyEvents1E;
      e->EPT = Time(s.km);
      e->EC = s.code;
      e->EL = static_cast<int16_t>(s.loss);
      e->ReadLoss = s.loss;
      e->ER = s.reflectance;
      e->ACI = static_cast<int16_t>(s.aci);
      ref.Data->KeyEvents->Events.Add(e);
      ref.Data->KeyEvents->TNKE++;
    }
    ref.EventFilter->Update();
  }
  void AddSection(double fromKm, double toKm, int loss)
  {
    auto* s = new TSorBlockZRVEvents1E;
    s->ML0 = Time(fromKm);
    s->ML1 = Time(toKm);
    s->EL = static_cast<int16_t>(loss);
    ref.Data->ZRVEvents->Add(s);
  }
  void DrawAll()
  {
    info.Init(bmp.Canvas(), clRed, clBlue);
    info.Build(&ref, YScale);
    info.Draw(Rect(0, 0, W, H), ValueRect, ValueRect, ValueRect.Bottom);
  }
  std::vector<TColor> Pixels()
  {
    std::vector<TColor> out;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        out.push_back(bmp.Canvas()->Pixels(x, y));
    return out;
  }
  int CountColumn(int x, TColor colour)
  {
    int n = 0;
    for (int y = 0; y < H; ++y)
      n += bmp.Canvas()->Pixels(x, y) == colour;
    return n;
  }

  TRef ref;
  TBitmap bmp;
  TRefEventInfoDraw info;
  double k = 0;
  double uo = 0;
};

const std::vector<EventSpec> FourEvents = {
    {0.0, "1F9999", 0, -30000, 0},      // the launch: no item
    {1.0, "1F9999", 300, -45000, 350},  // reflective
    {2.0, "0F9999", 120, -50000, 340},  // non-reflective: no reflectance
    {3.0, "2E9999", 900, -14000, 330},  // saturated end: no loss
};

TEST_F(EventInfoTest, ItemsInOrderEventsSpansSectionPairsAttenuations)
{
  AddEvents(FourEvents);
  AddSection(1.5, 2.5, 500);
  AddSection(2.2, 2.2, 200);
  info.Build(&ref, YScale);
  const std::vector<int> kinds = {eikEvent,
                                  eikEvent,
                                  eikEvent,
                                  eikEventSpan,
                                  eikEventSpan,
                                  eikEventSpan,
                                  eikSectionBoundary,
                                  eikSectionBoundary,
                                  eikSectionBoundary,
                                  eikSectionBoundary,
                                  eikSectionAttenuation,
                                  eikSectionAttenuation};
  ASSERT_EQ(info.Count(), static_cast<int>(kinds.size()));
  for (int i = 0; i < info.Count(); ++i)
    EXPECT_EQ(info.Item(i).Kind, kinds[i]) << i;

  struct Expected {
    double km, loss, reflectance;
    int isEnd, isSaturated;
  };
  const Expected events[] = {{1, 0.3, -45, 0, 0}, {2, 0.12, 0, 0, 0}, {3, 0.9, -14, 1, 1}};
  for (int i = 0; i < 3; ++i) {
    const TEventInfoItem& e = info.Item(i);
    EXPECT_NEAR(e.DistanceKm, events[i].km, 1e-4) << i;
    EXPECT_EQ(e.Position, static_cast<long>(((Time(events[i].km) - uo) * k) * 100000)) << i;
    EXPECT_DOUBLE_EQ(e.Attenuation, events[i].loss) << i;
    EXPECT_DOUBLE_EQ(e.Reflectance, events[i].reflectance) << i;
    EXPECT_EQ(e.IsEnd, events[i].isEnd) << i;
    EXPECT_EQ(e.IsSaturated, events[i].isSaturated) << i;
    EXPECT_EQ(e.Value, static_cast<int>(ref.Data->LevelAtTime(Time(events[i].km), true) * YScale)) << i;
  }
  // Spans sit midway between neighbours, the first one from the launch.
  const double spanKm[] = {0.5, 1.5, 2.5};
  const double aci[] = {0.35, 0.34, 0.33};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(info.Item(3 + i).Position / 100000.0, spanKm[i], 1e-4) << i;
    EXPECT_DOUBLE_EQ(info.Item(3 + i).Attenuation, aci[i]) << i;
  }
  EXPECT_EQ(info.Item(6).IsStart, 1);
  EXPECT_EQ(info.Item(7).IsStart, 0);
  EXPECT_NEAR(info.Item(7).DistanceKm, 2.5, 1e-4);
  EXPECT_NEAR(info.Item(10).Attenuation, 0.5, 1e-3);  // 0.5 dB over 1 km
  EXPECT_DOUBLE_EQ(info.Item(11).Attenuation, 0.2);   // no length: the loss itself
}

TEST_F(EventInfoTest, TemperatureTraceHasNoSpansAndNoReflectance)
{
  ref.Data->ZRVParameters = std::make_unique<TSorBlockZRVParameters>();
  ref.Data->ZRVParameters->TYP = "TC";
  AddEvents(FourEvents);
  info.Build(&ref, YScale);
  ASSERT_EQ(info.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(info.Item(i).Kind, eikEvent);
    EXPECT_EQ(info.Item(i).Reflectance, 0);
  }
}

TEST_F(EventInfoTest, NoEventsOrOnlyTheLaunch)
{
  AddSection(1.0, 2.0, 400);
  info.Build(&ref, YScale);
  EXPECT_EQ(info.Count(), 0);  // no key events: nothing at all
  AddEvents({FourEvents[0]});
  info.Build(&ref, YScale);
  ASSERT_EQ(info.Count(), 3);
  EXPECT_EQ(info.Item(0).Kind, eikSectionBoundary);
  EXPECT_EQ(info.Item(2).Kind, eikSectionAttenuation);
}

TEST_F(EventInfoTest, LaterLabelInTheWayShowsItsMarkOnly)
{
  // 20 pixels apart: the event boxes (60 wide) and the span boxes overlap.
  AddEvents({{0.0, "1F9999", 0, 0, 0}, {1.5, "1F9999", 300, -45000, 350}, {1.7, "1F9999", 200, -40000, 350}});
  // A section whose attenuation label lies on the first span label.
  AddSection(0.2, 1.3, 300);
  DrawAll();
  ASSERT_EQ(info.Count(), 7);
  EXPECT_EQ(info.Item(0).Shown, 1);
  EXPECT_EQ(info.Item(1).Shown, 0);
  EXPECT_EQ(info.Item(2).Shown, 1);  // span 0..1.5 km
  EXPECT_EQ(info.Item(3).Shown, 0);  // span 1.5..1.7 km, on the first event's labels
  EXPECT_EQ(info.Item(6).Kind, eikSectionAttenuation);
  EXPECT_NEAR(info.Item(6).X, info.Item(2).X, 1);
  EXPECT_EQ(info.Item(6).Shown, 1);  // span and section labels may overlap
  // The hidden event still draws its mark.
  EXPECT_GE(CountColumn(info.Item(1).X, clRed), 20);
}

TEST_F(EventInfoTest, LabelsMakeWayForTheGridsNumbers)
{
  // 0.4 km is 40 pixels in: the labels end 3 pixels left of the mark and
  // reach over the level numbers written from x = 5.
  AddEvents({{0.0, "1F9999", 0, 0, 0}, {0.4, "1F9999", 300, -45000, 350}, {2.5, "1F9999", 300, -45000, 350}});
  info.Init(bmp.Canvas(), clRed, clBlue);
  info.Build(&ref, YScale);
  TGrid grid;
  const std::vector<TRect> numbers = grid.MarkRects(bmp.Canvas(), Rect(0, 0, W, H), 0.0, 5.0, 100.0, -100.0);
  ASSERT_FALSE(numbers.empty());
  info.Draw(Rect(0, 0, W, H), ValueRect, ValueRect, ValueRect.Bottom, numbers);
  ASSERT_EQ(info.Item(0).Kind, eikEvent);
  EXPECT_NEAR(info.Item(0).X, 40, 1);
  EXPECT_EQ(info.Item(0).Shown, 0);
  EXPECT_GE(CountColumn(info.Item(0).X, clRed), 20);  // its mark stays
  EXPECT_EQ(info.Item(1).Kind, eikEvent);
  EXPECT_EQ(info.Item(1).Shown, 1);  // far from the numbers
  // The same place without numbers keeps its labels.
  info.Draw(Rect(0, 0, W, H), ValueRect, ValueRect, ValueRect.Bottom);
  EXPECT_EQ(info.Item(0).Shown, 1);
}

TEST_F(EventInfoTest, NearTheEdgeMarkOnlyOutsideNothing)
{
  AddEvents({{0.0, "1F9999", 0, 0, 0},
             {0.1, "1F9999", 300, -45000, 350},
             {2.5, "1F9999", 300, -45000, 350},
             {4.8, "1F9999", 300, -45000, 350},
             {6.0, "1F9999", 300, -45000, 350}});
  DrawAll();
  const int inside[] = {0, 1, 0, 0};
  const int edge[] = {10, 250, 480, 600};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(info.Item(i).X, edge[i], 1) << i;
    EXPECT_EQ(info.Item(i).Shown, inside[i]) << i;
  }
  EXPECT_GE(CountColumn(info.Item(0).X, clRed), 20);  // marks near the edges still drawn
  EXPECT_GE(CountColumn(info.Item(2).X, clRed), 20);

  // With every anchor outside the box, the bitmap stays as it was.
  bmp.Canvas()->FillRect(Rect(0, 0, W, H));
  const std::vector<TColor> blank = Pixels();
  const TRect far(1000000, -100000, 1500000, 100000);
  info.Draw(Rect(0, 0, W, H), ValueRect, far, ValueRect.Bottom);
  EXPECT_EQ(Pixels(), blank);
}

TEST_F(EventInfoTest, LabelTextsAndCanvasLeftAsFound)
{
  AddEvents({{0.0, "1F9999", 0, 0, 0}, {2.0, "2F9999", 300, -14000, 350}});
  TCanvas* c = bmp.Canvas();
  c->Pen()->SetColor(clLime);
  c->Pen()->SetWidth(3);
  c->Pen()->SetMode(pmXor);
  c->Brush()->SetColor(clWhite);
  c->Font()->SetName(u"Courier New");
  c->Font()->SetColor(clGreen);
  SetTextAlign(c->Handle(), TA_LEFT | TA_TOP);
  DrawAll();
  EXPECT_EQ(c->Pen()->Color(), clLime);
  EXPECT_EQ(c->Pen()->Width(), 3);
  EXPECT_EQ(c->Pen()->Mode(), pmXor);
  EXPECT_EQ(c->Brush()->Style(), bsSolid);
  EXPECT_EQ(c->Font()->Name(), UnicodeString(u"Courier New"));
  EXPECT_EQ(c->Font()->Color(), clGreen);
  EXPECT_EQ(GetTextAlign(c->Handle()), static_cast<UINT>(TA_LEFT | TA_TOP));

  // Loss above the mark, ">" and the reflectance above that, the distance
  // rotated below: red text left of the mark in all three places.
  const TEventInfoItem& e = info.Item(0);
  ASSERT_EQ(e.Shown, 1);
  auto redIn = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        n += c->Pixels(x, y) == clRed;
    return n;
  };
  EXPECT_GT(redIn(e.X - 40, e.Y - 28, e.X - 3, e.Y - 13), 0);
  EXPECT_GT(redIn(e.X - 45, e.Y - 45, e.X - 3, e.Y - 28), 0);
  EXPECT_GT(redIn(e.X - 20, e.Y + 16, e.X - 4, H), 0);
}

TEST_F(EventInfoTest, EmptyVisibleRangeOrNoCanvasDrawsNothing)
{
  AddEvents(FourEvents);
  const std::vector<TColor> blank = Pixels();
  info.Build(&ref, YScale);
  info.Draw(Rect(0, 0, W, H), ValueRect, ValueRect, ValueRect.Bottom);  // before Init
  EXPECT_EQ(Pixels(), blank);
  info.Init(bmp.Canvas(), clRed, clBlue);
  for (const TRect& empty : {TRect(100000, -100000, 100000, 100000), TRect(0, 5000, 500000, 5000)}) {
    info.Draw(Rect(0, 0, W, H), ValueRect, empty, ValueRect.Bottom);
    EXPECT_EQ(Pixels(), blank);
  }
}

}  // namespace

TEST_F(EventInfoTest, ASpanLabelOnAReflectanceOfAFallingTraceGivesWay)
{
  // Zoomed in on levels, the trace falls steeply across the box: the label
  // of the span before an event stands beside the event's reflectance,
  // while the two marks lie well apart.
  AddEvents({{0.0, "1F9999", 0, 0, 0}, {0.5, "1F9999", 342, -51514, 342}});
  info.Init(bmp.Canvas(), clRed, clBlue);
  info.Build(&ref, YScale);
  ASSERT_EQ(info.Count(), 2);
  const TEventInfoItem& event = info.Item(0);
  const TEventInfoItem& span = info.Item(1);
  ASSERT_EQ(span.Kind, eikEventSpan);
  // The span's label one text line (less a little) above the event's
  // reflectance line: its foot d pixels above the event, d >= 20 so that the
  // marks' boxes do not meet.
  const int h = bmp.Canvas()->TextHeight(u"0");
  const int d = 2 * h - 5;
  if (d < 20)
    GTEST_SKIP() << "text lines of " << h << " pixels leave no such place";
  const double perPixel = static_cast<double>(span.Value - event.Value) / d;
  ASSERT_GT(perPixel, 0);
  const long top = static_cast<long>(-event.Value - 100 * perPixel);
  const TRect border(0, top, 200000, static_cast<long>(top + 200 * perPixel));
  info.Draw(Rect(0, 0, W, H), ValueRect, border, ValueRect.Bottom);
  ASSERT_EQ(event.Shown, 1);
  ASSERT_NEAR(event.Y - span.Y, d, 1);
  ASSERT_LT(event.X - span.X, 80);
  EXPECT_EQ(span.Shown, 0);
}

// Trace drawing: per-column extremes against a brute-force scan of a
// synthetic trace, clamped coordinates, hidden and nested traces, the pen
// left as found.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "Opentraces/TRef.h"
#include "SyntheticTrace.h"
#include "TMarkersBox.h"
#include "TRefDraw.h"
#include "TraceViewFixture.h"
#include "otdr/LinkDescription.h"
#include "sor/TEmbData1E.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockEmbData.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"

using traceview_test::HostedTest;
using traceview_test::WindowPixels;

namespace {

constexpr double XScale = 100000;
constexpr double YScale = 1000;

void MakeTrace(const char* link, TSorData& trace)
{
  LinkDescription description;
  std::string error;
  ASSERT_TRUE(LoadLinkDescription(std::string(LINK_DATA) + "/" + link, description, error)) << error;
  FillSorData(AcquireSyntheticTrace(description), 1700000000u, 1700000000, trace);
}

double PointKm(const TSorData& t, int i)
{
  const double k = 299792.5 / (t.FixedParameters->GI * 0.00001) * 1e-10;
  return (t.FixedParameters->PointToTime(i) - t.GeneralParameters->UO) * k;
}

class RefDrawTest : public HostedTest {
protected:
  void SetUp() override
  {
    HostedTest::SetUp();
    box = new TMarkersBox(form.get(), 0);
    box->SetParent(form.get());
    box->SetBounds(0, 0, 600, 300);
    box->SetColor(clWhite);
    box->SetReadyForDrawing();
    ShowForm();
  }
  void View(const TSorData& t, double fromKm, double toKm)
  {
    box->SetXValueMin(0);
    box->SetXValueMax(static_cast<long>(PointKm(t, t.DataPoints->GetPointsCount() - 1) * XScale));
    box->SetXBorderMin(static_cast<long>(fromKm * XScale));
    box->SetXBorderMax(static_cast<long>(toKm * XScale));
    box->SetYValueMin(0);
    box->SetYValueMax(60000);
    // Levels of 0 to -70 dB below D = 60000.
    box->SetYBorderMin(60000);
    box->SetYBorderMax(130000);
  }
  double D() const { return static_cast<double>(box->GetYValueMin() + box->GetYValueMax()); }

  TMarkersBox* box = nullptr;
};

TEST_F(RefDrawTest, ColumnExtremesMatchABruteForceScan)
{
  TSorData trace;
  MakeTrace("long-1310-noisy.link", trace);
  const int n = trace.DataPoints->GetPointsCount();
  ASSERT_GT(n, 2000);
  const double endKm = PointKm(trace, n - 1);
  for (auto [from, to] : {std::pair{0.0, endKm}, {endKm * 0.2, endKm * 0.7}, {endKm * 0.4, endKm * 0.6}}) {
    SCOPED_TRACE(testing::Message() << from << ".." << to);
    View(trace, from, to);
    const std::vector<TPoint> line = TRefDraw::TracePolyline(trace, box, XScale, YScale, D());
    ASSERT_GE(line.size(), 3u);
    const int W = box->ClientWidth();
    // Brute force: each point of the window goes to the first column whose
    // right position reaches it; the rows it gives are collected there.
    const int first = line[0].X;
    std::map<int, std::pair<int, int>> rows;  // column -> lowest, highest row
    int scanned = 0;
    for (int i = 0; i < n; ++i) {
      const double pos = PointKm(trace, i) * XScale;
      if (pos < box->GetXBorderMin() - 3 * (to - from) * XScale / W || pos > box->GetXBorderMax())
        continue;
      int col = first;
      while (col < W && box->PixelToPosition(col) < pos)
        ++col;
      if (col >= W)
        continue;
      const int y =
          TRefDraw::ClampedPixel(box->ValueToPixel(static_cast<int>(D() - trace.DataPoints->GetLevel(i) * YScale)));
      auto [it, fresh] = rows.try_emplace(col, y, y);
      if (!fresh)
        it->second = {std::min(it->second.first, y), std::max(it->second.second, y)};
      ++scanned;
    }
    ASSERT_GT(scanned, W);
    int compared = 0;
    for (size_t k = 1; k + 1 < line.size(); k += 2) {
      ASSERT_EQ(line[k].X, line[k + 1].X);
      auto it = rows.find(line[k].X);
      if (it == rows.end())
        continue;  // a column without points steps to the next one
      if (line[k].X == first)
        continue;  // also holds the points left of the window
      const auto [lo, hi] = std::minmax(line[k].Y, line[k + 1].Y);
      // The window's last point is left to the next column.
      if (line[k].X == line[line.size() - 1].X)
        continue;
      EXPECT_EQ(std::make_pair(lo, hi), it->second) << "column " << line[k].X;
      ++compared;
    }
    EXPECT_GT(compared, W / 2);
  }
}

TEST_F(RefDrawTest, ZoomedInEveryPointIsAVertex)
{
  TSorData trace;
  MakeTrace("short-1310-clean.link", trace);
  const double km = PointKm(trace, 100);
  View(trace, km, PointKm(trace, 150));
  const std::vector<TPoint> line = TRefDraw::TracePolyline(trace, box, XScale, YScale, D());
  // 99 to 152, the last one left out: 53 points after the move.
  EXPECT_EQ(line.size(), 54u);
  for (size_t k = 2; k < line.size(); ++k)
    EXPECT_GE(line[k].X, line[k - 1].X);
}

TEST_F(RefDrawTest, CoordinatesStayWithinSixteenBits)
{
  TSorData trace;
  MakeTrace("short-1310-clean.link", trace);
  // One unit wide: the neighbouring points lie thousands of widths away.
  View(trace, PointKm(trace, 200), PointKm(trace, 200));
  box->SetXBorderMax(box->GetXBorderMin() + 1);
  box->SetYBorderMin(10000);
  box->SetYBorderMax(10001);  // every level lies far above or below
  const std::vector<TPoint> line = TRefDraw::TracePolyline(trace, box, XScale, YScale, D());
  ASSERT_GE(line.size(), 3u);
  bool clampedColumn = false;
  for (const TPoint& p : line) {
    EXPECT_TRUE(p.Y == 16383 || p.Y == -16382) << p.Y;
    EXPECT_LE(p.X, 16383);
    EXPECT_GE(p.X, -16382);
    clampedColumn = clampedColumn || p.X == 16383 || p.X == -16382;
  }
  EXPECT_TRUE(clampedColumn);
  EXPECT_EQ(TRefDraw::ClampedPixel(1e9L), 16383);
  EXPECT_EQ(TRefDraw::ClampedPixel(-1e9L), -16382);
  EXPECT_EQ(TRefDraw::ClampedPixel(-16384.0L), -16384);
}

TEST_F(RefDrawTest, HiddenAndNestedTracesAndThePen)
{
  TRef ref;
  MakeTrace("short-1310-clean.link", *ref.Data);
  ref.Color = clBlue;
  View(*ref.Data, 0, PointKm(*ref.Data, ref.Data->DataPoints->GetPointsCount() - 1));
  TRefDraw draw;
  TCanvas* c = box->Canvas();
  c->Pen()->SetColor(clFuchsia);
  c->Pen()->SetWidth(4);
  c->Pen()->SetStyle(psDot);
  c->Pen()->SetMode(pmNotXor);
  const TRect area(0, 0, 600, 300);
  const std::vector<COLORREF> bare = WindowPixels(form->Handle(), area);
  ref.Hidden = 1;
  draw.Draw(&ref, box, XScale, YScale, 0);
  EXPECT_EQ(WindowPixels(form->Handle(), area), bare);
  ref.Hidden = 0;

  auto count = [&](COLORREF colour) {
    const std::vector<COLORREF> px = WindowPixels(form->Handle(), area);
    return std::count(px.begin(), px.end(), colour);
  };
  draw.Draw(&ref, box, XScale, YScale, 0);
  EXPECT_GT(count(0xFF0000), 300);
  EXPECT_EQ(count(RGB(230, 10, 10)), 0);

  // A nested trace, found by its description in any case, comes in red.
  auto nested = std::make_unique<TSorData>();
  MakeTrace("short-1310-clean.link", *nested);
  for (int i = 0; i < nested->DataPoints->GetPointsCount(); ++i)
    nested->DataPoints->SetLevel(i, nested->DataPoints->GetLevel(i) - 5);
  auto* item = new TEmbData1E();
  item->SetDescription("sor");
  item->TakeNestedTrace(std::move(nested));
  ref.Data->EmbData->Add(item);
  draw.Draw(&ref, box, XScale, YScale, 0);
  EXPECT_GT(count(RGB(230, 10, 10)), 300);

  EXPECT_EQ(c->Pen()->Color(), clFuchsia);
  EXPECT_EQ(c->Pen()->Width(), 4);
  EXPECT_EQ(c->Pen()->Style(), psDot);
  EXPECT_EQ(c->Pen()->Mode(), pmNotXor);
}

// The curve is drawn as one polyline: it must leave the very pixels of the
// same points joined by LineTo one column after the other.
TEST_F(RefDrawTest, TheCurveEqualsItsSegmentsDrawnOneByOne)
{
  TRef ref;
  MakeTrace("long-1310-noisy.link", *ref.Data);
  ref.Color = clBlue;
  const double endKm = PointKm(*ref.Data, ref.Data->DataPoints->GetPointsCount() - 1);
  const TRect area(0, 0, 600, 300);
  TRefDraw draw;
  TCanvas* c = box->Canvas();
  for (auto [from, to] : {std::pair{0.0, endKm}, {endKm * 0.45, endKm * 0.46}}) {
    SCOPED_TRACE(testing::Message() << from << ".." << to);
    View(*ref.Data, from, to);
    const auto clear = [&] {
      c->Brush()->SetColor(clWhite);
      c->FillRect(area);
    };
    clear();
    draw.Draw(&ref, box, XScale, YScale, 0);
    const std::vector<COLORREF> drawn = WindowPixels(form->Handle(), area);

    clear();
    const std::vector<TPoint> line = TRefDraw::TracePolyline(*ref.Data, box, XScale, YScale, D());
    ASSERT_GE(line.size(), 3u);
    c->Pen()->SetColor(clBlue);
    c->MoveTo(line[0].X, line[0].Y);
    for (size_t i = 1; i < line.size(); ++i)
      c->LineTo(line[i].X, line[i].Y);
    EXPECT_EQ(WindowPixels(form->Handle(), area), drawn);
    EXPECT_EQ(c->PenPos().X, line.back().X);
  }
}

// Points after the first pulse width take their time from the later groups.
TEST_F(RefDrawTest, LaterPulseWidthsKeepTheirOwnSpacing)
{
  TSorData trace;
  MakeTrace("short-1310-clean.link", trace);
  TSorBlockFixedParameters& f = *trace.FixedParameters;
  const int n = trace.DataPoints->GetPointsCount();
  const int32_t firstCount = n / 3;
  const int32_t spacing = f.DS[0];
  f.SetPulseWidthsCount(2);
  f.NPPW[0] = firstCount;
  f.NPPW[1] = n - firstCount;
  f.DS[0] = spacing;
  f.DS[1] = spacing * 3;
  auto pixel = [&](int i) {
    return TRefDraw::ClampedPixel(box->PositionToPixel(static_cast<long>(PointKm(trace, i) * XScale + 0.5)));
  };
  // Zoomed in around the joint every point is a vertex at its own column.
  View(trace, PointKm(trace, firstCount - 20), PointKm(trace, firstCount + 20));
  const std::vector<TPoint> line = TRefDraw::TracePolyline(trace, box, XScale, YScale, D());
  ASSERT_GE(line.size(), 30u);
  int offset = firstCount - 25;
  while (offset < firstCount && pixel(offset) != line[1].X)
    ++offset;
  ASSERT_LT(offset, firstCount);
  for (size_t k = 1; k < line.size(); ++k)
    EXPECT_EQ(line[k].X, pixel(offset + static_cast<int>(k) - 1)) << "vertex " << k;
  // Over the whole trace the curve reaches the right edge: the later points
  // lie three times as far apart.
  View(trace, 0, PointKm(trace, n - 1));
  const std::vector<TPoint> whole = TRefDraw::TracePolyline(trace, box, XScale, YScale, D());
  ASSERT_GE(whole.size(), 3u);
  EXPECT_GE(whole.back().X, box->ClientWidth() - 2);
}
}  // namespace

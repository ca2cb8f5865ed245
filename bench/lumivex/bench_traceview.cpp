// The trace view: a repaint of a 1200 x 700 box with eight traces of 256k
// points, the grid with labels and 200 event icons, at the whole trace and
// zoomed in (the cost follows the visible points); and one marker moved by
// exclusive-or drawing without a repaint. Beside each time the floor of the
// same run (floor_ms) and the ratio to it (x_floor): for a repaint the
// visible points of every trace read once and drawn as a line through each
// pixel column's lowest and highest point into the box cleared once; for
// the marker a line across the box drawn twice in exclusive-or.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <vcl.h>

#include "FloorRatio.h"
#include "PlotFloor.h"

#include "Opentraces/TRef.h"
#include "Refbox/TRefBox.h"
#include "Refdraw/TRefDraw.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorData.h"

namespace {

constexpr int Points = 262144;
constexpr int Traces = 8;
constexpr int Events = 200;
constexpr int BoxWidth = 1200;
constexpr int BoxHeight = 700;

// A falling, noisy trace with some steps; GI 1.4685 and 0.25 m spacing.
void FillTrace(TSorData& data, int seed)
{
  TSorBlockFixedParameters& f = *data.FixedParameters;
  f.GI = 146850;
  f.SetPulseWidthsCount(1);
  f.DS[0] = 24500;  // 2.45 ns: about 25 cm one way
  f.NPPW[0] = Points;
  TSorBlockDataPoints& p = *data.DataPoints;
  p.FirstGroup()->SF = 1000;
  p.FirstGroup()->Points.resize(Points);
  unsigned noise = 12345u + static_cast<unsigned>(seed);
  for (int i = 0; i < Points; ++i) {
    noise = noise * 1103515245u + 12345u;
    const double level = -2.0 - seed * 0.5 - i * 0.00015 - (i % 20000 < 10 ? 0.8 : 0) - ((noise >> 16) % 100) * 0.002;
    p.SetLevel(i, level);
  }
}

struct View {
  View()
  {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"TraceViewBenchHost";
    RegisterClassExW(&wc);
    host = CreateWindowExW(0, u"TraceViewBenchHost", u"Bench", WS_POPUP | WS_VISIBLE, 0, 0, BoxWidth + 24,
                           BoxHeight + 24, nullptr, nullptr, nullptr, nullptr);
    panel = std::make_unique<TPanel>(nullptr);
    panel->SetBevelOuter(bvNone);
    panel->SetBounds(0, 0, BoxWidth + 24, BoxHeight + 24);
    panel->SetParentWindow(host);
    box = new TRefBox(panel.get());
    box->SetParent(panel.get());
    for (int t = 0; t < Traces; ++t) {
      refs.push_back(std::make_unique<TRef>());
      FillTrace(*refs.back()->Data, t);
      refs.back()->Color = static_cast<TColor>(RGB(30 * t, 0, 255 - 30 * t));
    }
    const int xMax = static_cast<int>(refs[0]->Data->PointToDistance(Points - 1) * 1e5);
    box->MaxZoomScaleX = 10000;
    box->MaxZoomScaleY = 100;
    box->SetMinMaxValues(0, xMax, -50000, 0);
    box->GridMarks = true;
    box->OnPaint = [this](TObject*) {
      for (auto& r : refs)
        drawer.Draw(r.get(), box->MarkersBox, 1e5, 1000, 0);
    };
    images = new TImageList(panel.get());
    images->SetWidth(12);
    images->SetHeight(12);
    TBitmap icon;
    icon.SetSize(12, 12);
    icon.Canvas()->Brush()->SetColor(clMaroon);
    icon.Canvas()->FillRect(Rect(2, 2, 10, 10));
    images->Add(&icon, nullptr);
    box->EventBar.ImageList = images;
    box->EventBar.Visible = true;
    for (int e = 0; e < Events; ++e) {
      auto mark = std::make_unique<TRefEventMark>();
      mark->Position = xMax / Events * e;
      box->EventBar.AddMark(std::move(mark));
    }
    box->SetOnNeedValueForPosition([](long) { return -20000; });
    box->SetReadyForDrawing(1);
    for (int i = TRefBox::MarkerCount - 1; i >= 0; --i) {
      box->MarkersBox->GetMarker(i)->SetVisible(true);
      box->MarkersBox->SetMarkerPosition(i, xMax / 6 * (i + 1), false);
    }
    panel->Show();
    panel->HandleNeeded();
    for (int i = 0; i < 4; ++i)
      Application->ProcessMessages();
  }
  ~View()
  {
    panel.reset();
    DestroyWindow(host);
  }
  void Repaint()
  {
    box->MarkersBox->Invalidate();
    UpdateWindow(box->Handle());
  }

  HWND host = nullptr;
  std::unique_ptr<TPanel> panel;
  TRefBox* box = nullptr;
  TImageList* images = nullptr;
  std::vector<std::unique_ptr<TRef>> refs;
  TRefDraw drawer;
};

View& TheView()
{
  static View view;
  return view;
}

// CPU seconds of one run of the state's loop so far, per iteration.
double PerIteration(const benchmark::State& state, double start)
{
  return (bench::ThreadSeconds() - start) / static_cast<double>(state.iterations());
}

// The repaint's floor: the points of every trace in the box's visible
// part, drawn into a box of its size.
double RepaintFloorSeconds(View& v)
{
  const std::vector<uint16_t>& first = v.refs[0]->Data->DataPoints->FirstGroup()->Points;
  const double units = v.refs[0]->Data->PointToDistance(static_cast<int32_t>(first.size()) - 1) * 1e5;
  const auto index = [&](long position) {
    return static_cast<size_t>(std::clamp(static_cast<double>(position) / units, 0.0, 1.0) *
                               static_cast<double>(first.size() - 1));
  };
  const size_t from = index(v.box->GetXBorderMin()), to = index(v.box->GetXBorderMax()) + 1;
  std::vector<std::vector<uint16_t>> visible;
  for (const auto& ref : v.refs) {
    const std::vector<uint16_t>& points = ref->Data->DataPoints->FirstGroup()->Points;
    visible.emplace_back(points.begin() + static_cast<long>(std::min(from, points.size())),
                         points.begin() + static_cast<long>(std::min(to, points.size())));
  }
  return bench::BoxFromPointsFloorSeconds(visible, v.box->MarkersBox->ClientWidth(), v.box->MarkersBox->ClientHeight());
}

void BM_RepaintWholeTrace(benchmark::State& state)
{
  View& v = TheView();
  v.box->Zoom(zcAll, zcAll);
  const double start = bench::ThreadSeconds();
  for (auto _ : state)
    v.Repaint();
  bench::ReportRatio(state, "floor", RepaintFloorSeconds(v), PerIteration(state, start));
  state.counters["box_width"] = v.box->MarkersBox->ClientWidth();
  state.counters["box_height"] = v.box->MarkersBox->ClientHeight();
}
BENCHMARK(BM_RepaintWholeTrace)->Unit(benchmark::kMillisecond);

void BM_RepaintZoomedIn(benchmark::State& state)
{
  View& v = TheView();
  v.box->Zoom(zcAll, zcAll);
  v.box->ZoomMode = zmCenter;
  for (int i = 0; i < state.range(0); ++i)
    v.box->Zoom(zcInLarge, zcNone);
  const double start = bench::ThreadSeconds();
  for (auto _ : state)
    v.Repaint();
  bench::ReportRatio(state, "floor", RepaintFloorSeconds(v), PerIteration(state, start));
  state.counters["visible_units"] = static_cast<double>(v.box->GetXBorderMax() - v.box->GetXBorderMin());
  v.box->Zoom(zcAll, zcAll);
}
BENCHMARK(BM_RepaintZoomedIn)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_XorMarkerMove(benchmark::State& state)
{
  View& v = TheView();
  v.box->Zoom(zcAll, zcAll);
  v.Repaint();
  TMarkersBox* mb = v.box->MarkersBox;
  // Marker 1 is shown in the length regime the first paint sets.
  TMarker* marker = mb->GetMarker(1);
  const long a = marker->GetPosition();
  long step = 0;
  const double start = bench::ThreadSeconds();
  for (auto _ : state) {
    mb->SetMarkerPosition(1, a + (step++ % 2 == 0 ? 5000 : 0), false);
  }
  bench::ReportRatio(state, "floor", bench::XorLineFloorSeconds(mb->ClientWidth(), mb->ClientHeight()),
                     PerIteration(state, start));
  state.counters["visible"] = marker->GetVisible();
}
BENCHMARK(BM_XorMarkerMove)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

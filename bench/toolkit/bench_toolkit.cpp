// The layout pass of a full-screen dialog's controls between the
// instrument's screen and twice its size (items: controls placed), and a
// message source's delivery to its receivers (items: messages delivered).
// Beside each, the floor of the same run (floor_ms) and the ratio to it
// (x_floor): for the layout every control moved once to its rectangle
// scaled to the new size; for the delivery the message sent straight to
// each receiver.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>
#include "FloorRatio.h"

#include "devui/LayoutHelper.h"
#include "devui/MessageSource.h"

namespace {

class Window {
public:
  Window() { owner.CreateEx(0, u"Static", u"", WS_POPUP, CRect(0, 0, 320, 240), nullptr, 0); }
  ~Window()
  {
    for (auto& c : children)
      c->DestroyWindow();
    owner.DestroyWindow();
  }
  CWnd& Add(const CRect& rect)
  {
    children.push_back(std::make_unique<CWnd>());
    children.back()->CreateEx(0, u"Static", u"", WS_CHILD | WS_VISIBLE, rect, &owner,
                              static_cast<UINT>(children.size()));
    return *children.back();
  }
  CWnd owner;
  std::vector<std::unique_ptr<CWnd>> children;
};

void BM_LayoutPass(benchmark::State& state)
{
  const int count = static_cast<int>(state.range(0));
  Window window;
  CLayoutHelper helper;
  helper.owner = &window.owner;
  helper.referenceWidth = 320;
  helper.referenceHeight = 240;
  for (int i = 0; i < count; ++i) {
    CWnd& c = window.Add(CRect(5 + (i % 8) * 38, 5 + (i / 8) * 22, 40 + (i % 8) * 38, 25 + (i / 8) * 22));
    LayoutOptions options;
    if (i % 3 == 0)
      options.Set(RightOffset, 4);
    if (i % 5 == 0)
      options.Set(MaxHeight, 20);
    helper.AddControl(&c, options);
  }
  std::vector<CRect> rects;
  for (const auto& c : window.children) {
    CRect r;
    c->GetWindowRect(&r);
    window.owner.ScreenToClient(&r);
    rects.push_back(r);
  }
  bool big = false;
  bench::OperationClock clock;
  for (auto _ : state) {
    big = !big;
    const int w = big ? 640 : 320;
    const int h = big ? 480 : 240;
    clock.Start();
    window.owner.SetWindowPos(nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOMOVE);
    helper.Layout(0, w, h);
    clock.Stop();
  }
  state.SetItemsProcessed(state.iterations() * count);
  big = false;
  const double floor = bench::MedianSeconds([&] {
    big = !big;
    const int scale = big ? 2 : 1;
    for (size_t i = 0; i < rects.size(); ++i)
      window.children[i]->MoveWindow(rects[i].left * scale, rects[i].top * scale, rects[i].Width() * scale,
                                     rects[i].Height() * scale, TRUE);
  });
  clock.Report(state, "floor", floor);
}
BENCHMARK(BM_LayoutPass)->Arg(10)->Arg(40);

class Receiver : public CWnd {
public:
  Receiver() { CreateEx(0, u"Static", u"", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0); }
  ~Receiver() override { DestroyWindow(); }

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == WM_USER + 29)
      return static_cast<LRESULT>(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

void BM_MessageSourceSend(benchmark::State& state)
{
  MessageSource source(WM_USER + 29);
  std::vector<std::unique_ptr<Receiver>> receivers;
  MessageSubscriptionList subscriptions;
  for (int i = 0; i < state.range(0); ++i) {
    receivers.push_back(std::make_unique<Receiver>());
    subscriptions.Add(source.AddReceiver(receivers.back()->m_hWnd));
  }
  WPARAM value = 0;
  const double start = bench::ThreadSeconds();
  for (auto _ : state)
    benchmark::DoNotOptimize(source.Send(++value, 0));
  const double perSend = (bench::ThreadSeconds() - start) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * state.range(0));
  // One send is far below the clock's cost: a batch is timed.
  constexpr int kSends = 10000;
  const double floor = bench::MedianSeconds([&] {
                         for (int send = 0; send < kSends; ++send)
                           for (const auto& receiver : receivers)
                             benchmark::DoNotOptimize(SendMessageW(receiver->m_hWnd, WM_USER + 29, ++value, 0));
                       }) /
                       kSends;
  bench::ReportRatio(state, "floor", floor, perSend);
}
BENCHMARK(BM_MessageSourceSend)->Arg(1)->Arg(3);

}  // namespace

BENCHMARK_MAIN();

// The layout pass of a full-screen dialog's controls between the
// instrument's screen and twice its size (items: controls placed), and a
// message source's delivery to its receivers (items: messages delivered).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "LayoutHelper.h"
#include "MessageSource.h"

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
  bool big = false;
  for (auto _ : state) {
    big = !big;
    const int w = big ? 640 : 320;
    const int h = big ? 480 : 240;
    window.owner.SetWindowPos(nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOMOVE);
    helper.Layout(0, w, h);
  }
  state.SetItemsProcessed(state.iterations() * count);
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
  for (auto _ : state)
    benchmark::DoNotOptimize(source.Send(++value, 0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MessageSourceSend)->Arg(1)->Arg(3);

}  // namespace

BENCHMARK_MAIN();

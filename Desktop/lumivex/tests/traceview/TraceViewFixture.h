// A shown top-level window with a panel filling it, for trace view
// components that draw and take the mouse; pixels read back from it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <vcl.h>

namespace traceview_test {

// Hosts a panel in a real popup window so that components paint to a device context whose pixels
// can be read back. A derived SetUp calls the base one, adds its components to the form and then
// calls ShowForm, which creates the handles and runs pending messages.
inline void Pump()
{
  for (int i = 0; i < 4; ++i)
    Application->ProcessMessages();
}

// Pixels come row by row, and the mask leaves just the three colour bytes.
inline std::vector<COLORREF> WindowPixels(HWND hwnd, const TRect& r)
{
  std::vector<COLORREF> out;
  HDC dc = GetDC(hwnd);
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      out.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
  ReleaseDC(hwnd, dc);
  return out;
}

class HostedTest : public ::testing::Test {
protected:
  static constexpr int HostWidth = 640;
  static constexpr int HostHeight = 400;

  void SetUp() override
  {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"TraceViewTestHost";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassExW(&wc);
    host = CreateWindowExW(0, u"TraceViewTestHost", u"Trace view", WS_POPUP | WS_VISIBLE, 20, 20, HostWidth, HostHeight,
                           nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    form = std::make_unique<TPanel>(nullptr);
    form->SetBevelOuter(bvNone);
    form->SetCaption(u"");
    form->SetBounds(0, 0, HostWidth, HostHeight);
    form->SetParentWindow(host);
  }
  void TearDown() override
  {
    // The panel is a child of the host window, so it goes first.
    form.reset();
    DestroyWindow(host);
    Pump();
  }
  void ShowForm()
  {
    form->Show();
    form->HandleNeeded();
    Pump();
    UpdateWindow(host);
    Pump();
  }

  HWND host = nullptr;
  std::unique_ptr<TPanel> form;
};

}  // namespace traceview_test

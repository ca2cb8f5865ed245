// Shared helpers of the control tests: a panel in a plain top-level window
// to hold the controls, pumping through the application, pixels read back
// from a window, and the artifacts folder for pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "standin/InputInjector.h"
#include "vcl/TApplication.h"
#include "vcl/TPanel.h"
#include "win/user.h"
#include "win/user/Screen.h"

namespace vcltest {

inline void Pump()
{
  for (int i = 0; i < 4; ++i)
    vcl::Application->ProcessMessages();
}

inline std::filesystem::path ArtifactsFolder()
{
  const char* bin = std::getenv("PROJECT_BINARY_DIR");
  std::filesystem::path p = std::filesystem::path(bin ? bin : ".") / "artifacts";
  std::filesystem::create_directories(p);
  return p;
}

// The colour (0x00BBGGRR) of a client pixel of a window as painted.
inline COLORREF PixelAt(HWND hwnd, int x, int y)
{
  HDC dc = GetDC(hwnd);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return c & 0xFFFFFF;
}

// A top-level window of its own with a panel filling it: the controls of
// a test go on the panel (`form`), which owns them.
class FormTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"VclControlTestHost";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassExW(&wc);
    host = CreateWindowExW(0, u"VclControlTestHost", u"Controls", WS_POPUP | WS_VISIBLE, 40, 30, 480, 360, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    form = std::make_unique<vcl::TPanel>(nullptr);
    form->SetBevelOuter(vcl::bvNone);
    form->SetCaption(u"");
    form->SetBounds(0, 0, 480, 360);
    form->SetParentWindow(host);
  }
  void TearDown() override
  {
    form.reset();
    DestroyWindow(host);
    Pump();
  }
  void ShowForm()
  {
    form->Show();
    form->HandleNeeded();
    SetActiveWindow(host);
    Pump();
    UpdateWindow(host);
    Pump();
  }
  // The screen point of a client point of a windowed control.
  static POINT At(vcl::TWinControl* c, int x, int y)
  {
    return win::user::InputInjector::ClientPoint(c->Handle(), x, y);
  }

  HWND host = nullptr;
  std::unique_ptr<vcl::TPanel> form;
  win::user::InputInjector input;
};

}  // namespace vcltest

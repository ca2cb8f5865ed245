// The fixture of the standard-control tests: a real form (modal results,
// default and cancel buttons, focus), shown at a fixed place, pumping
// through the application, and pixel and input helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "vcl/TApplication.h"
#include "vcl/TForm.h"
#include "win/InputInjector.h"
#include "win/user.h"
#include "win/user/Screen.h"

namespace vclstdtest {

inline void Pump()
{
  for (int i = 0; i < 4; ++i) vcl::Application->ProcessMessages();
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

// Any pixel of a rectangle of a window in a colour other than `background`.
inline bool HasInk(HWND hwnd, const vcl::TRect& r, COLORREF background)
{
  HDC dc = GetDC(hwnd);
  bool ink = false;
  for (int y = r.Top; y < r.Bottom && !ink; ++y)
    for (int x = r.Left; x < r.Right && !ink; ++x) ink = (GetPixel(dc, x, y) & 0xFFFFFF) != background;
  ReleaseDC(hwnd, dc);
  return ink;
}

class FormFixture : public ::testing::Test {
protected:
  void SetUp() override
  {
    form = std::make_unique<vcl::TForm>(nullptr);
    form->SetBounds(40, 30, 500, 380);
    form->SetCaption(u"Controls");
  }
  void TearDown() override
  {
    form.reset();
    Pump();
  }
  void ShowForm()
  {
    form->Show();
    SetActiveWindow(form->Handle());
    Pump();
    UpdateWindow(form->Handle());
    Pump();
  }
  // A control of class T on the form (or on parent), owned by the form.
  template <class T>
  T* Make(int left, int top, int width, int height, vcl::TWinControl* parent = nullptr)
  {
    auto* c = new T(form.get());
    c->SetParent(parent ? parent : form.get());
    c->SetBounds(left, top, width, height);
    return c;
  }
  // The screen point of a client point of a windowed control.
  static POINT At(vcl::TWinControl* c, int x, int y) { return win::user::InputInjector::ClientPoint(c->Handle(), x, y); }

  std::unique_ptr<vcl::TForm> form;
  win::user::InputInjector input;
};

}  // namespace vclstdtest

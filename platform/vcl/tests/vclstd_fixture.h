// The fixture of the standard-control tests: a real form (modal results,
// default and cancel buttons, focus), shown at a fixed place, with the
// pumping, pixel and artifacts helpers of the control tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "standin/InputInjector.h"
#include "vcl/TForm.h"
#include "vcl_control_fixture.h"
#include "win/user.h"

namespace vclstdtest {

using vcltest::ArtifactsFolder;
using vcltest::PixelAt;
using vcltest::Pump;

// Any pixel of a rectangle of a window in a colour other than `background`.
inline bool HasInk(HWND hwnd, const vcl::TRect& r, COLORREF background)
{
  HDC dc = GetDC(hwnd);
  bool ink = false;
  for (int y = r.Top; y < r.Bottom && !ink; ++y)
    for (int x = r.Left; x < r.Right && !ink; ++x)
      ink = (GetPixel(dc, x, y) & 0xFFFFFF) != background;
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
  static POINT At(vcl::TWinControl* c, int x, int y)
  {
    return win::user::InputInjector::ClientPoint(c->Handle(), x, y);
  }

  std::unique_ptr<vcl::TForm> form;
  win::user::InputInjector input;
};

}  // namespace vclstdtest

#include "vcl/TControlCanvas.h"

#include <algorithm>
#include <vector>

#include "vcl/TControl.h"
#include "vcl/TWinControl.h"

namespace vcl {

namespace {

// The canvases holding a DC they asked for (main thread only).
std::vector<TControlCanvas*>& Holding()
{
  // Never freed: globals freed at exit still use it.
  static auto* list = new std::vector<TControlCanvas*>;
  return *list;
}

}  // namespace

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* Control)
{
  if (control_ == Control)
    return;
  FreeHandle();
  control_ = Control;
}

void TControlCanvas::FreeHandle()
{
  if (!ownDc_)
    return;
  HDC dc = ownDc_;
  HWND wnd = dcWindow_;
  ownDc_ = nullptr;
  dcWindow_ = nullptr;
  std::erase(Holding(), this);
  SetHandle(nullptr);
  ReleaseDC(wnd, dc);
}

void TControlCanvas::FreeDeviceContexts()
{
  std::vector<TControlCanvas*> list = Holding();
  for (TControlCanvas* c : list)
    c->FreeHandle();
}

void TControlCanvas::CreateHandle()
{
  if (!control_)
    return;
  HDC dc = nullptr;
  HWND wnd = nullptr;
  if (auto* win = dynamic_cast<TWinControl*>(control_)) {
    wnd = win->Handle();
    dc = GetDC(wnd);
  } else if (TWinControl* parent = control_->Parent()) {
    wnd = parent->Handle();
    dc = GetDC(wnd);
    if (dc) {
      // The graphic control's own coordinates, clipped to it.
      SetViewportOrgEx(dc, control_->Left(), control_->Top(), nullptr);
      IntersectClipRect(dc, 0, 0, control_->Width(), control_->Height());
    }
  }
  if (!dc)
    return;
  ownDc_ = dc;
  dcWindow_ = wnd;
  Holding().push_back(this);
  SetHandle(dc);
}

}  // namespace vcl

/*
 * Paints a control that has no window of its own, on a device context that arrives in the WParam
 * of WM_PAINT. The canvas holds that context only while Paint runs.
 */
#include "vcl/TGraphicControl.h"

namespace vcl {

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) { canvas_.SetControl(this); }

TGraphicControl::~TGraphicControl() { canvas_.FreeHandle(); }

void TGraphicControl::Paint() {}

void TGraphicControl::WndProc(TMessage& Message)
{
  if (Message.Msg == WM_PAINT && Message.WParam) {
    canvas_.FreeHandle();
    canvas_.SetHandle(reinterpret_cast<HDC>(Message.WParam));
    canvas_.Font()->Assign(Font());
    try {
      Paint();
    } catch (...) {
      // The context belongs to the sender, so the canvas must let go of it even when Paint throws.
      canvas_.SetHandle(nullptr);
      throw;
    }
    canvas_.SetHandle(nullptr);
    return;
  }
  TControl::WndProc(Message);
}

}  // namespace vcl

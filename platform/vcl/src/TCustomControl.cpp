#include "vcl/TCustomControl.h"

namespace vcl {

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) { canvas_.SetControl(this); }

TCustomControl::~TCustomControl() { canvas_.FreeHandle(); }

void TCustomControl::Paint() {}

void TCustomControl::PaintWindow(HDC DC)
{
  canvas_.FreeHandle();
  canvas_.SetHandle(DC);
  canvas_.Font()->Assign(Font());
  canvas_.Brush()->Assign(Brush());
  try {
    Paint();
  } catch (...) {
    canvas_.SetHandle(nullptr);
    throw;
  }
  canvas_.SetHandle(nullptr);
}

}  // namespace vcl

// Window shapes (SetWindowRgn): the screen shows a shaped window only inside
// its region (screen.cpp) and the mouse finds it only there (winpos.cpp).
#include "user_internal.h"

namespace win::user::detail {

bool InShape(const Window& w, POINT screen)
{
  if (!w.shape)
    return true;
  POINT o = WindowOrigin(w);
  return PtInRegion(w.shape, screen.x - o.x, screen.y - o.y) != FALSE;
}

}  // namespace win::user::detail

using namespace win::user::detail;

extern "C" int WINAPI SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw)
{
  auto w = FindOrFail(hWnd);
  if (!w)
    return 0;
  HRGN old;
  {
    Guard g(WindowLock());
    old = w->shape;
    w->shape = hRgn;
  }
  if (old)
    DeleteObject(old);
  if (bRedraw)
    RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
  WakeAll();  // the presenter shows the new shape
  return 1;
}

extern "C" int WINAPI GetWindowRgn(HWND hWnd, HRGN hRgn)
{
  auto w = FindOrFail(hWnd);
  if (!w || !hRgn)
    return ERROR;
  Guard g(WindowLock());
  if (!w->shape)
    return ERROR;
  return CombineRgn(hRgn, w->shape, nullptr, RGN_COPY);
}

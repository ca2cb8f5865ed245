/*
 * Builds a GDI brush from a LOGBRUSH for the solid, null and RGB DIB pattern styles, and leaves
 * the CBrush untouched for a null description, another style or a failed creation.
 */
#include "appcore/BrushFromLogBrush.h"

#include "win/gdi.h"

void CreateBrushFromLogBrush(CBrush& brush, const LOGBRUSH* description)
{
  if (description == nullptr)
    return;
  HBRUSH handle = nullptr;
  switch (description->lbStyle) {
  case BS_SOLID:
    handle = ::CreateSolidBrush(description->lbColor);
    break;
  case BS_NULL:
    handle = static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    break;
  case BS_DIBPATTERNPT:
    if (description->lbColor == DIB_RGB_COLORS)
      handle = ::CreateDIBPatternBrushPt(reinterpret_cast<const void*>(description->lbHatch), DIB_RGB_COLORS);
    break;
  default:
    break;
  }
  if (handle != nullptr)
    brush.Attach(handle);
}

// A region.
#pragma once

#include "mfc/CGdiObject.h"

// Wraps a GDI region handle held in the base class: a Create method makes the region, which can
// then be combined, moved, measured and hit-tested.
class CRgn : public CGdiObject {
  DECLARE_DYNCREATE(CRgn)

public:
  CRgn() = default;

  static CRgn* FromHandle(HRGN h);
  // Lends the handle to GDI calls; m_hObject still holds it afterwards.
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }

  BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
  BOOL CreateRectRgnIndirect(LPCRECT rect);
  // Region results: ERROR, NULLREGION, SIMPLEREGION, COMPLEXREGION.
  int CombineRgn(const CRgn* a, const CRgn* b, int mode);
  int CopyRgn(const CRgn* source);
  int OffsetRgn(int x, int y);
  int OffsetRgn(POINT p) { return OffsetRgn(p.x, p.y); }
  int GetRgnBox(LPRECT rect) const;
  BOOL PtInRegion(int x, int y) const;
  BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
  void SetRectRgn(int x1, int y1, int x2, int y2);
  void SetRectRgn(LPCRECT rect);
};

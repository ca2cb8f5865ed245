// A pen.
#pragma once

#include "mfc/CGdiObject.h"

class CPen : public CGdiObject {
  DECLARE_DYNCREATE(CPen)

public:
  CPen() = default;
  CPen(int penStyle, int width, COLORREF color);

  static CPen* FromHandle(HPEN h);
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }

  // Width 0 draws one pixel wide whatever the mapping; dashed and dotted styles need a width of at
  // most 1, else the line comes out solid.
  BOOL CreatePen(int penStyle, int width, COLORREF color);
  BOOL CreatePenIndirect(const LOGPEN* logPen);
  int GetLogPen(LOGPEN* logPen) const;
};

// A brush: solid, from a LOGBRUSH, or a pattern of a bitmap.
#pragma once

#include "mfc/CGdiObject.h"

class CBitmap;

class CBrush : public CGdiObject {
  DECLARE_DYNCREATE(CBrush)

public:
  CBrush() = default;
  explicit CBrush(COLORREF color);
  explicit CBrush(CBitmap* bitmap);

  static CBrush* FromHandle(HBRUSH h);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }

  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreateBrushIndirect(const LOGBRUSH* logBrush);
  BOOL CreatePatternBrush(CBitmap* bitmap);
  // A solid brush of the current system colour (an object of its own).
  BOOL CreateSysColorBrush(int index);
  int GetLogBrush(LOGBRUSH* logBrush) const;
};

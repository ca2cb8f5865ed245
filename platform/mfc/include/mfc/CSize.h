// A width and height (a SIZE with arithmetic).
#pragma once

#include "win/types.h"

class CPoint;

class CSize : public tagSIZE {
public:
  CSize() { cx = cy = 0; }
  CSize(int initCx, int initCy)
  {
    cx = initCx;
    cy = initCy;
  }
  CSize(SIZE s)
  {
    cx = s.cx;
    cy = s.cy;
  }
  explicit CSize(POINT p)
  {
    cx = p.x;
    cy = p.y;
  }
  // Low word cx, high word cy, as in a message parameter.
  explicit CSize(DWORD size)
  {
    cx = static_cast<short>(LOWORD(size));
    cy = static_cast<short>(HIWORD(size));
  }

  bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
  bool operator!=(SIZE s) const { return !(*this == s); }
  // Exact matches (see CRect).
  bool operator==(const CSize& s) const { return cx == s.cx && cy == s.cy; }
  bool operator!=(const CSize& s) const { return !(*this == s); }
  void operator+=(SIZE s)
  {
    cx += s.cx;
    cy += s.cy;
  }
  void operator-=(SIZE s)
  {
    cx -= s.cx;
    cy -= s.cy;
  }
  void SetSize(int x, int y)
  {
    cx = x;
    cy = y;
  }
  CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
  CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
};

// A position (a POINT with arithmetic).
#pragma once

#include "mfc/CSize.h"

class CPoint : public tagPOINT {
public:
  CPoint() { x = y = 0; }
  CPoint(int initX, int initY)
  {
    x = initX;
    y = initY;
  }
  CPoint(POINT p)
  {
    x = p.x;
    y = p.y;
  }
  explicit CPoint(SIZE s)
  {
    x = s.cx;
    y = s.cy;
  }
  // Signed low word x, high word y, as in a mouse message's lParam.
  explicit CPoint(LPARAM lParam)
  {
    x = static_cast<short>(LOWORD(lParam));
    y = static_cast<short>(HIWORD(lParam));
  }

  void Offset(int dx, int dy)
  {
    x += dx;
    y += dy;
  }
  void Offset(POINT p) { Offset(p.x, p.y); }
  void Offset(SIZE s) { Offset(s.cx, s.cy); }
  void SetPoint(int px, int py)
  {
    x = px;
    y = py;
  }

  bool operator==(POINT p) const { return x == p.x && y == p.y; }
  bool operator!=(POINT p) const { return !(*this == p); }
  // Exact matches (see CRect).
  bool operator==(const CPoint& p) const { return x == p.x && y == p.y; }
  bool operator!=(const CPoint& p) const { return !(*this == p); }
  void operator+=(SIZE s) { Offset(s); }
  void operator-=(SIZE s) { Offset(-s.cx, -s.cy); }
  void operator+=(POINT p) { Offset(p); }
  void operator-=(POINT p) { Offset(-p.x, -p.y); }
  CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
  CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
  CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
  // The difference of two points is a size.
  CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
  CPoint operator-() const { return CPoint(-x, -y); }
};

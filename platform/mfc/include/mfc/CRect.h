// A rectangle (a RECT with the usual operations). Right and bottom are
// outside the rectangle, as everywhere in the window system.
#pragma once

#include "mfc/CPoint.h"
#include "mfc/CSize.h"

// Adds construction, arithmetic and set operations to a plain RECT without adding data, so it
// passes wherever a RECT pointer is taken. The moving operators funnel into OffsetRect, the
// resizing methods into the four-argument InflateRect, and the set operators into IntersectRect
// and UnionRect. Constructors and setters store the edges as given, so a rectangle may be
// inverted, with a negative width or height, until NormalizeRect is called.
class CRect : public tagRECT {
public:
  CRect() { left = top = right = bottom = 0; }
  CRect(int l, int t, int r, int b)
  {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  CRect(const RECT& r)
  {
    left = r.left;
    top = r.top;
    right = r.right;
    bottom = r.bottom;
  }
  CRect(LPCRECT r) { *this = *r; }
  CRect(POINT p, SIZE s)
  {
    left = p.x;
    top = p.y;
    right = p.x + s.cx;
    bottom = p.y + s.cy;
  }
  CRect(POINT topLeft, POINT bottomRight)
  {
    left = topLeft.x;
    top = topLeft.y;
    right = bottomRight.x;
    bottom = bottomRight.y;
  }
  CRect& operator=(const RECT& r)
  {
    left = r.left;
    top = r.top;
    right = r.right;
    bottom = r.bottom;
    return *this;
  }

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  // Refers to left and top in place as one point, so writing through it moves that corner only and
  // changes the size. This relies on the two fields being adjacent and laid out like a POINT.
  CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
  CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
  const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
  const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
  // Division truncates toward zero, so for left -3 and right 0 the centre x is -1, while for 0 and
  // 3 it is 1.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }

  // Empty: no area (width or height not positive).
  BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
  // Null: all four coordinates zero.
  BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // Half-open test: with left 0 and right 10, x = 9 is inside and 10 is not, so two rectangles
  // that only share an edge never both claim a point.
  BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  BOOL EqualRect(LPCRECT r) const
  {
    return left == r->left && top == r->top && right == r->right && bottom == r->bottom;
  }

  void SetRect(int l, int t, int r, int b)
  {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  void SetRect(POINT topLeft, POINT bottomRight) { *this = CRect(topLeft, bottomRight); }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void CopyRect(LPCRECT r) { *this = *r; }

  void InflateRect(int x, int y) { InflateRect(x, y, x, y); }
  void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
  // The fields of r serve as four separate margins here, not as a position.
  void InflateRect(LPCRECT r) { InflateRect(r->left, r->top, r->right, r->bottom); }
  // Positive amounts push the edges outward, negative ones inward. Shrinking too far is not
  // clamped: left 10 and right 20 deflated by 6 give 16 and 14, which IsRectEmpty reports as
  // empty.
  void InflateRect(int l, int t, int r, int b)
  {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  void DeflateRect(int x, int y) { InflateRect(-x, -y); }
  void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
  void DeflateRect(LPCRECT r) { InflateRect(-r->left, -r->top, -r->right, -r->bottom); }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }

  void OffsetRect(int x, int y)
  {
    left += x;
    right += x;
    top += y;
    bottom += y;
  }
  void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
  void MoveToX(int x)
  {
    // The far edge moves first because it needs the old left: for 10 to 30, MoveToX(50) makes
    // right 70, then left 50, keeping the width of 20.
    right += x - left;
    left = x;
  }
  void MoveToY(int y)
  {
    bottom += y - top;
    top = y;
  }
  void MoveToXY(int x, int y)
  {
    MoveToX(x);
    MoveToY(y);
  }
  void MoveToXY(POINT p) { MoveToXY(p.x, p.y); }

  // Swaps left/right and top/bottom where they are the wrong way round.
  void NormalizeRect();
  // The results are empty (all zero) when nothing is left, as the window
  // system's rectangle functions give.
  BOOL IntersectRect(LPCRECT a, LPCRECT b);
  BOOL UnionRect(LPCRECT a, LPCRECT b);
  BOOL SubtractRect(LPCRECT a, LPCRECT b);

  bool operator==(const RECT& r) const { return EqualRect(&r); }
  bool operator!=(const RECT& r) const { return !EqualRect(&r); }
  // Exact matches: two CRects would otherwise compare through RECT both ways
  // round, which C++20 finds ambiguous.
  bool operator==(const CRect& r) const { return EqualRect(&r); }
  bool operator!=(const CRect& r) const { return !EqualRect(&r); }
  void operator+=(POINT p) { OffsetRect(p); }
  void operator+=(SIZE s) { OffsetRect(s); }
  void operator-=(POINT p) { OffsetRect(-p.x, -p.y); }
  void operator-=(SIZE s) { OffsetRect(-s.cx, -s.cy); }
  // The object is both destination and source here, so IntersectRect must read its inputs before
  // storing results; the same holds for UnionRect below.
  void operator&=(const RECT& r) { IntersectRect(this, &r); }
  void operator|=(const RECT& r) { UnionRect(this, &r); }
  CRect operator+(POINT p) const
  {
    CRect c(*this);
    c.OffsetRect(p);
    return c;
  }
  CRect operator-(POINT p) const
  {
    CRect c(*this);
    c.OffsetRect(-p.x, -p.y);
    return c;
  }
  CRect operator+(SIZE s) const
  {
    CRect c(*this);
    c.OffsetRect(s);
    return c;
  }
  CRect operator-(SIZE s) const
  {
    CRect c(*this);
    c.OffsetRect(-s.cx, -s.cy);
    return c;
  }
  CRect operator&(const RECT& r) const
  {
    CRect c;
    c.IntersectRect(this, &r);
    return c;
  }
  CRect operator|(const RECT& r) const
  {
    CRect c;
    c.UnionRect(this, &r);
    return c;
  }
};

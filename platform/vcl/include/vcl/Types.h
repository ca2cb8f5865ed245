// Points, rectangles and sizes, convertible to and from the Win32 ones.
#pragma once

#include "win/types.h"

namespace vcl {

struct TPoint {
  int X = 0;
  int Y = 0;
  TPoint() = default;
  TPoint(int x, int y) : X(x), Y(y) {}
  // Implicit both ways, so a TPoint can go where a POINT is taken by value. A call that needs a
  // POINT* needs a real POINT variable.
  TPoint(const POINT& p) : X(p.x), Y(p.y) {}
  operator POINT() const { return POINT{X, Y}; }
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  TSize() = default;
  TSize(int w, int h) : cx(w), cy(h) {}
  friend bool operator==(const TSize&, const TSize&) = default;
};

// Right and Bottom lie just outside the area. The corners are kept as given, so a swapped pair
// makes Width or Height negative.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  TRect() = default;
  TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
  TRect(const TPoint& topLeft, const TPoint& bottomRight)
      : Left(topLeft.X), Top(topLeft.Y), Right(bottomRight.X), Bottom(bottomRight.Y)
  {}
  TRect(const RECT& r) : Left(r.left), Top(r.top), Right(r.right), Bottom(r.bottom) {}
  operator RECT() const { return RECT{Left, Top, Right, Bottom}; }

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  TPoint TopLeft() const { return TPoint(Left, Top); }
  TPoint BottomRight() const { return TPoint(Right, Bottom); }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  // Half-open: TRect(0, 0, 10, 10) contains (9, 9) but not (10, 10), so adjoining rectangles share
  // no point and an empty one contains none.
  bool Contains(const TPoint& p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TPoint Point(int x, int y) { return TPoint(x, y); }
inline TRect Rect(int left, int top, int right, int bottom) { return TRect(left, top, right, bottom); }
// Takes a size where Rect takes the far corner: Bounds(12, 14, 80, 16) ends at Right 92, Bottom
// 30.
inline TRect Bounds(int left, int top, int width, int height) { return TRect(left, top, left + width, top + height); }

}  // namespace vcl

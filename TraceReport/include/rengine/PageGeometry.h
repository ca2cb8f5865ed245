// Value types of the back-end contract. Lengths are PDF points; y grows
// upward from the page's bottom edge.
#pragma once

namespace rengine {

struct Point {
  double x = 0.0;
  double y = 0.0;
};

// y1 is the top edge.
struct Rect {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
};

// horizontal: 0 left, 1 centre, 2 right; vertical: 0 top, 1 centre, 2 bottom.
struct Alignment {
  int horizontal = 0;
  int vertical = 0;
};

struct Margins {
  double left = 0.0;
  double bottom = 0.0;
  double right = 0.0;
  double top = 0.0;
};

struct PageSize {
  double width = 0.0;
  double height = 0.0;
};

}  // namespace rengine

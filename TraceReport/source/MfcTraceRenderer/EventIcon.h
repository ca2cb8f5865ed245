// The small icons of the events bar: six fixed polylines in a 32 x 32 box,
// chosen by the event code and loss.
#pragma once

#include <vector>

#include "IPlottable.h"

class TSorData;
class TSorBlockKeyEvents1E;

namespace treport {

struct EventIconShape {
  int number;  // 1 .. 6
  std::vector<POINT> points;
  int width = 32;
  int height = 32;
  COLORREF colour = 0;
};

const EventIconShape& GetEventIconShape(const TSorBlockKeyEvents1E& event);

class CEventIcon : public IPlottable {
public:
  CEventIcon(const EventIconShape& shape, int x, int y) : _shape(shape), _x(x), _y(y) {}
  void Draw(const Plot& plot, HDC dc) override;

private:
  const EventIconShape& _shape;
  int _x;
  int _y;
};

// One icon per group from the start of the fibre, along the bottom edge.
class CEventsIconsBar : public IPlottable {
public:
  explicit CEventsIconsBar(const TSorData& trace) : _trace(trace) {}
  void Draw(const Plot& plot, HDC dc) override;

  struct Placement {
    int shape;
    int x;
    int y;
  };
  // Where the icons go in the plot, in drawing order.
  std::vector<Placement> Layout(const Plot& plot) const;

private:
  const TSorData& _trace;
};

}  // namespace treport

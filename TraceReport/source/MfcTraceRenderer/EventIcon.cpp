/*
 * Chooses an icon shape from an event's code and loss and draws it as a connected line.
 * CEventsIconsBar::Layout computes the positions separately from drawing, and Draw then makes a
 * short-lived CEventIcon for each placement. Shapes travel between the two as numbers, which index
 * the shared table after subtracting one.
 */
#include "EventIcon.h"

#include "DcStateGuard.h"
#include "Plot.h"
#include "sor/TSorData.h"
#include "tracereport/EventGroups.h"

namespace treport {

namespace {

// The table is built on first use and lives until the program ends, so references into it stay
// valid. Its entries must stay in number order, since lookups use number - 1 as the index.
const std::vector<EventIconShape>& Shapes()
{
  static const std::vector<EventIconShape> shapes = {
      {1,
       {{4, 9},
        {6, 9},
        {6, 2},
        {7, 1},
        {9, 1},
        {10, 2},
        {10, 11},
        {13, 11},
        {13, 12},
        {10, 12},
        {9, 11},
        {9, 2},
        {7, 2},
        {7, 9},
        {6, 10},
        {3, 10}}},
      {2, {{4, 7}, {8, 7}, {8, 4}, {9, 3}, {13, 3}, {13, 4}, {9, 4}, {9, 7}, {8, 8}, {3, 8}}},
      {3, {{5, 3}, {9, 3}, {10, 4}, {10, 7}, {14, 7}, {14, 8}, {10, 8}, {9, 7}, {9, 4}, {4, 4}}},
      {4, {{6, 7}, {9, 7}, {9, 1}, {10, 1}, {10, 7}, {14, 7}, {14, 8}, {10, 8}, {10, 13}, {9, 13}, {9, 8}, {6, 8}}},
      {5, {{5, 7}, {9, 1}, {13, 1}, {13, 13}, {11, 13}, {11, 2}, {9, 2}, {6, 7}}},
      {6, {{7, 1}, {12, 1}, {12, 13}, {11, 13}, {11, 2}, {7, 2}}},
  };
  return shapes;
}

}  // namespace

const EventIconShape& GetEventIconShape(const TSorBlockKeyEvents1E& event)
{
  const char* ec = event.EC.c_str();
  const char c0 = ec[0];
  // An empty code has no second character to read; it ends up as shape 1, because its first
  // character is not '0'.
  const char c1 = c0 ? ec[1] : '\0';
  const bool end = c1 == 'E' || c1 == 'D';
  int shape;
  // The second character is tested first, so an 'O' gives shape 4 whatever the first one is. With
  // 'E' or 'D', a leading '0' gives 6 and anything else 5.
  if (c1 == 'O') {
    shape = 4;
  } else if (end) {
    shape = c0 == '0' ? 6 : 5;
  } else if (c0 != '0') {
    shape = 1;
  } else {
    // Only the sign of the loss matters: -50 gives -0.05 and shape 2, while 0 gives shape 3.
    shape = event.EL / 1000.0 < 0 ? 2 : 3;
  }
  return Shapes()[static_cast<size_t>(shape - 1)];
}

void CEventIcon::Draw(const Plot&, HDC dc)
{
  DcStateGuard guard(dc);
  if (_shape.points.size() < 2) {
    return;
  }
  HPEN pen = CreatePen(PS_SOLID, 1, _shape.colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, _x + _shape.points[0].x, _y + _shape.points[0].y, nullptr);
  for (size_t i = 1; i < _shape.points.size(); ++i) {
    LineTo(dc, _x + _shape.points[i].x, _y + _shape.points[i].y);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

std::vector<CEventsIconsBar::Placement> CEventsIconsBar::Layout(const Plot& plot) const
{
  std::vector<Placement> placements;
  const EventGroups groups(_trace);
  if (groups.Count(0) == 0) {
    return placements;
  }
  const RECT& r = plot.GetTargetRect();
  for (int g = groups.FindFirstGroupFromStart(); g < groups.GetGroupsCount(); ++g) {
    const TSorBlockKeyEvents1E* e = groups.GetEvent(g, 0);
    const int px = plot.MapX(static_cast<float>(_trace.TimeToDistance(e->EPT)));
    // The first event stands for its group. The box is centred on it with a margin of two pixels:
    // px 200 and bottom 400 give 183, 366.
    placements.push_back(Placement{GetEventIconShape(*e).number, px - (32 + 2) / 2, r.bottom - 32 - 2});
  }
  return placements;
}

void CEventsIconsBar::Draw(const Plot& plot, HDC dc)
{
  for (const Placement& p : Layout(plot)) {
    CEventIcon icon(Shapes()[static_cast<size_t>(p.shape - 1)], p.x, p.y);
    icon.Draw(plot, dc);
  }
}

}  // namespace treport

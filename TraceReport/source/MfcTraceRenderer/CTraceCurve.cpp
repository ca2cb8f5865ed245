/*
 * Draws a trace's curve, then its event marks, then the icons bar, so later parts lie on top. The
 * marks are built once in the constructor from the event groups, and Draw thins out their labels
 * for the current scale. The trace and the length units are held by reference and must outlive the
 * curve.
 */
#include "CTraceCurve.h"

#include "Plot.h"
#include "PlotAssert.h"
#include "PlotText.h"
#include "sor/TSorData.h"
#include "tracereport/EventGroups.h"

namespace treport {

CTraceCurve::CTraceCurve(const TSorData& trace, TLenUnit& lenUnits)
    : CPlotCurve(std::make_unique<CTraceCurveDataProvider>(trace), 0x00FF0000, 0.0f, 0.0f),
      _iconsBar(trace),
      _trace(trace),
      units(lenUnits)
{
  // Runs in the body because it reads _trace, units and _showMarks, which must be initialised
  // first.
  BuildEventMarks();
}

void CTraceCurve::BuildEventMarks()
{
  eventMarksList.clear();
  const EventGroups groups(_trace);
  // Without groups the list stays empty, and leaving here keeps back() below from running on it.
  if (groups.Count(0) == 0 || !_showMarks) {
    return;
  }
  int n = 0;
  for (int g = groups.FindFirstGroupFromStart(); g < groups.GetGroupsCount(); ++g, ++n) {
    for (int i = 0; i < groups.GetGroupSize(g); ++i) {
      const TSorBlockKeyEvents1E* e = groups.GetEvent(g, i);
      const float x = static_cast<float>(_trace.TimeToDistance(e->EPT));
      const float y = static_cast<float>(_trace.LevelAtTime(e->EPT, false));
      // The first event of a group carries the running number and the others a star: groups of one
      // and three events give 0, 1, *, *.
      auto mark = std::make_unique<CEventMark>(x, y, i == 0 ? WidenAscii(std::to_string(n)) : u"*", units);
      mark->SetShowDistance(false);
      eventMarksList.push_back(std::move(mark));
    }
  }
  PLOT_ASSERT(eventMarksList.size() > 0);
  eventMarksList.back()->SetShowDistance(true);
}

void HideOverlappingLabels(const Plot& plot, std::vector<std::unique_ptr<CEventMark>>& marks)
{
  for (size_t i = 1; i < marks.size(); ++i) {
    const int gap = plot.MapX(marks[i]->Distance()) - plot.MapX(marks[i - 1]->Distance());
    const int cx = MeasureText(marks[i]->Label().c_str()).cx;
    // The label needs its width plus a quarter: 8 pixels wide asks for a gap above 10. In a closer
    // pair the later label goes, but only if the earlier one is still shown.
    if (static_cast<int>(1.25 * cx) < gap) {
      continue;
    }
    if (marks[i - 1]->ShowLabel()) {
      marks[i]->SetShowLabel(false);
    }
  }
}

void CTraceCurve::Draw(const Plot& plot, HDC dc)
{
  CPlotCurve::Draw(plot, dc);
  if (_showMarks) {
    HideOverlappingLabels(plot, eventMarksList);
    for (auto& mark : eventMarksList) {
      PLOT_ASSERT(mark.get() != 0);
      mark->Draw(plot, dc);
    }
  }
  _iconsBar.Draw(plot, dc);
}

}  // namespace treport

// The curve of the single-trace plot with its event marks and icons bar.
#pragma once

#include <memory>
#include <vector>

#include "CEventMark.h"
#include "CPlotCurve.h"
#include "EventIcon.h"

class TSorData;
class TLenUnit;

namespace treport {

class CTraceCurve : public CPlotCurve {
public:
  CTraceCurve(const TSorData& trace, TLenUnit& units);
  void Draw(const Plot& plot, HDC dc) override;

  const std::vector<std::unique_ptr<CEventMark>>& Marks() const { return eventMarksList; }

private:
  void BuildEventMarks();

  std::vector<std::unique_ptr<CEventMark>> eventMarksList;
  bool _showMarks = true;
  CEventsIconsBar _iconsBar;
  const TSorData& _trace;
  TLenUnit& units;
};

// Switches off the label of every mark that would touch its predecessor's
// shown label.
void HideOverlappingLabels(const Plot& plot, std::vector<std::unique_ptr<CEventMark>>& marks);

}  // namespace treport

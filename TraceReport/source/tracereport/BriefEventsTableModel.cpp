/*
 * Lays out a brief events table: a row for each event of the listed groups and a section row
 * between neighbouring groups. GetBodyRowsCount works out the total from group counts, while
 * GetBodyRow walks the groups until it reaches the wanted row, so a change to the layout has to be
 * made in both.
 */
#include "tracereport/BriefEventsTableModel.h"

#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "tracereport/EventsTableModel.h"
#include "tracereport/EventsTableUtils.h"
#include "tracereport/ResourcesLoader.h"

namespace treport {

BriefEventsTableModel::BriefEventsTableModel(const TSorData& trace, TLenUnit& units, const ResourcesLoader& captions)
    : _groups(trace), _units(units), _captions(captions)
{}

rengine::TableRow BriefEventsTableModel::GetHeaderRow() const
{
  return {HeaderCell("#"), HeaderCell(""), HeaderCell(FormatCaption(_captions.GetString(102), _units.GetCurrentName())),
          HeaderCell(_captions.GetString(103)), HeaderCell(_captions.GetString(104))};
}

unsigned BriefEventsTableModel::GetBodyRowsCount() const
{
  // Of the rows, g - 1 are sections and Count(2) + g are events: g = 3 and Count(2) = 1 give 2 + 4
  // = 6. Without the test for 0 the - 1 could wrap to a huge unsigned count.
  const int g = _groups.Count(0);
  return g == 0 ? 0 : static_cast<unsigned>(_groups.Count(2) + 2 * g - 1);
}

rengine::TableRow BriefEventsTableModel::GetBodyRow(unsigned rowNum) const
{
  const TSorData& trace = _groups.GetSorData();
  const int k = _groups.FindFirstGroupFromStart();
  const bool last = rowNum + 1 == GetBodyRowsCount();
  std::vector<std::string> texts;
  unsigned r = 0;
  // Section rows sit between two listed groups only: the first listed group
  // has none before it even when groups lie before the start, so the walk
  // has exactly the rows counted above and the last event is not lost.
  for (int g = k; g >= 0 && g < _groups.GetGroupsCount() && texts.empty(); ++g) {
    if (g > k) {
      // r advances once for each row passed, section or event: with groups of 1 and 2 events, row
      // 1 is the section and rows 2 and 3 the second group.
      if (r++ == rowNum) {
        char distance[64];
        const double length =
            EventPosition(trace, *_groups.GetEvent(g, 0)) - EventPosition(trace, *_groups.GetEvent(g - 1, 0));
        _units.FormatLength(distance, sizeof distance, length, false);
        texts = {"[ " + std::string(distance) + " " + _units.GetCurrentName() + " ] " +
                     SectionAttenuationText(_groups, g, _units) + " " + _units.GetAttenuationUnit().c_str(),
                 "", "", "", ""};
        break;
      }
    }
    for (int i = 0; i < _groups.GetGroupSize(g); ++i) {
      if (r++ != rowNum) {
        continue;
      }
      const TSorBlockKeyEvents1E& e = *_groups.GetEvent(g, i);
      // Number and loss belong to the group as a whole, so its further events show "*" there.
      if (i == 0) {
        texts = {EventNumberText(g), EventTypeText(e), EventDistanceText(trace, e, _units),
                 EventLossText(_groups, g, _units), EventReflectanceText(e, _units)};
      } else {
        texts = {"*", EventTypeText(e), EventDistanceText(trace, e, _units), "*", EventReflectanceText(e, _units)};
      }
      break;
    }
  }
  // A rowNum past the end leaves texts empty and gives a row without cells.
  rengine::TableRow row;
  for (std::string& t : texts) {
    row.push_back(BodyCell(std::move(t), last, false));
  }
  return row;
}

}  // namespace treport

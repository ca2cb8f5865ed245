/*
 * Turns the grouped key events into rows of seven cells for the full report. Body rows count from
 * the first group at the start of the fibre, while FindEventByRow counts from the first event of
 * the file, so a row number is shifted by the events before the start. The trace, the units and
 * the captions are held by reference and must outlive the model.
 */
#include "tracereport/EventsTableModel.h"

#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "tracereport/EventsTableUtils.h"
#include "tracereport/ResourcesLoader.h"

namespace treport {

std::string FormatCaption(const std::string& caption, const std::string& text)
{
  // The caption is a template of the caption library: its "%s" is replaced
  // here, never handed to a printf-style formatter.
  std::string result = caption;
  const size_t at = result.find("%s");
  // Just the first "%s" is replaced and the inserted text is not scanned again; a caption without
  // one keeps its wording.
  if (at != std::string::npos) {
    result.replace(at, 2, text);
  }
  if (result.size() > 511) {
    // The limit is in bytes. If bytes 510 and 511 form one character, byte 511 is a continuation
    // byte, so the cut moves back to 510 and the character is dropped whole.
    size_t cut = 511;
    // Keep whole UTF-8 sequences.
    while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    result.resize(cut);
  }
  return result;
}

rengine::TableCell HeaderCell(std::string text)
{
  rengine::TableCell cell(std::move(text));
  cell.borders = 10;
  cell.insets = rengine::Margins{1.0, 1.0, 1.0, 1.0};
  return cell;
}

rengine::TableCell BodyCell(std::string text, bool last, bool wrap)
{
  rengine::TableCell cell(std::move(text));
  cell.borders = last ? 2 : 0;
  cell.insets = rengine::Margins{1.0, 1.0, 1.0, 1.0};
  cell.wrap = wrap;
  return cell;
}

EventsTableModel::EventsTableModel(const TSorData& trace, TLenUnit& units, const ResourcesLoader& captions)
    : _groups(trace), _units(units), _captions(captions)
{}

rengine::TableRow EventsTableModel::GetHeaderRow() const
{
  return {HeaderCell("#"),
          HeaderCell(""),
          HeaderCell(FormatCaption(_captions.GetString(107), _units.GetCurrentName())),
          HeaderCell(_captions.GetString(109)),
          HeaderCell(_captions.GetString(110)),
          HeaderCell(FormatCaption(_captions.GetString(108), _units.GetAttenuationUnit().c_str())),
          HeaderCell(_captions.GetString(111))};
}

unsigned EventsTableModel::GetBodyRowsCount() const { return static_cast<unsigned>(_groups.Count(1)); }

rengine::TableRow EventsTableModel::GetBodyRow(unsigned rowNum) const
{
  const TSorData& trace = _groups.GetSorData();
  const int k = _groups.FindFirstGroupFromStart();
  // With 2 events before the start, row 0 looks up event 2 of the file.
  const std::pair<int, int> at = FindEventByRow(_groups, static_cast<int>(rowNum) + CountBeforeStart(_groups, 1));
  const bool last = rowNum + 1 == GetBodyRowsCount();
  if (at.first < 0) {
    return {};
  }
  const TSorBlockKeyEvents1E& e = *_groups.GetEvent(at.first, at.second);
  std::vector<std::string> texts;
  // Loss and attenuation are given per group, so the group's first event carries them and the
  // others show "*".
  if (at.second == 0) {
    texts = {EventNumberText(at.first),
             EventTypeText(e),
             EventDistanceText(trace, e, _units),
             EventLossText(_groups, at.first, _units),
             EventReflectanceText(e, _units),
             SectionAttenuationText(_groups, at.first, _units),
             TotalLossText(_groups, k, at.first, _units)};
  } else {
    texts = {"*", EventTypeText(e), EventDistanceText(trace, e, _units), "*", EventReflectanceText(e, _units), "*",
             "*"};
  }
  rengine::TableRow row;
  for (std::string& t : texts) {
    row.push_back(BodyCell(std::move(t), last, true));
  }
  return row;
}

}  // namespace treport

// The events of a trace, one row each, with the section attenuation and the
// loss accumulated from the start (full report).
#pragma once

#include "rengine/TableModel.h"
#include "tracereport/EventGroups.h"

class TSorData;
class TLenUnit;

namespace treport {

class ResourcesLoader;

class EventsTableModel : public rengine::TableModel {
public:
  EventsTableModel(const TSorData& trace, TLenUnit& units, const ResourcesLoader& captions);
  bool HasHeader() const override { return true; }
  rengine::TableRow GetHeaderRow() const override;
  rengine::TableRow GetBodyRow(unsigned rowNum) const override;
  unsigned GetBodyRowsCount() const override;
  unsigned GetColumnsCount() const override { return 7; }

private:
  EventGroups _groups;
  TLenUnit& _units;
  const ResourcesLoader& _captions;
};

// A header caption with its "%s" replaced by text, cut to 511 characters.
std::string FormatCaption(const std::string& caption, const std::string& text);
rengine::TableCell HeaderCell(std::string text);
rengine::TableCell BodyCell(std::string text, bool last, bool wrap);

}  // namespace treport

// The events of a trace with the fibre sections as rows of their own between
// them (brief report).
#pragma once

#include "rengine/TableModel.h"
#include "tracereport/EventGroups.h"

class TSorData;
class TLenUnit;

namespace treport {

class ResourcesLoader;

class BriefEventsTableModel : public rengine::TableModel {
public:
  BriefEventsTableModel(const TSorData& trace, TLenUnit& units, const ResourcesLoader& captions);
  bool HasHeader() const override { return true; }
  rengine::TableRow GetHeaderRow() const override;
  rengine::TableRow GetBodyRow(unsigned rowNum) const override;
  unsigned GetBodyRowsCount() const override;
  unsigned GetColumnsCount() const override { return 5; }

private:
  EventGroups _groups;
  TLenUnit& _units;
  const ResourcesLoader& _captions;
};

}  // namespace treport

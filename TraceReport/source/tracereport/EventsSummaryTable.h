// End-to-end loss and optical return loss of a trace, right-aligned.
#pragma once

#include "tracereport/SimpleTable.h"

class TSorData;
class TLenUnit;

namespace treport {

class ResourcesLoader;

class EventsSummaryTable : public SimpleReportTable {
public:
  EventsSummaryTable(const TSorData& trace, TLenUnit& units, const ResourcesLoader& captions);
};

}  // namespace treport

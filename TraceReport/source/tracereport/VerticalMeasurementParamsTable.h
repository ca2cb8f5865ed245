// The acquisition settings of a trace, one per row, with captions (full report).
#pragma once

#include "tracereport/SimpleTable.h"

class TSorData;
class TLenUnit;

namespace treport {

class ResourcesLoader;

class VerticalMeasurementParamsTable : public SimpleReportTable {
public:
  VerticalMeasurementParamsTable(const TSorData& trace, TLenUnit& units, const ResourcesLoader& captions);
};

}  // namespace treport

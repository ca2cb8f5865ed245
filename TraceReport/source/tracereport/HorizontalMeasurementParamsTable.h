// The acquisition settings of a trace as a 3 x 3 grid of labelled values
// (brief report).
#pragma once

#include "tracereport/SimpleTable.h"

class TSorData;
class TLenUnit;

namespace treport {

class HorizontalMeasurementParamsTable : public SimpleReportTable {
public:
  HorizontalMeasurementParamsTable(const TSorData& trace, TLenUnit& units);
};

}  // namespace treport

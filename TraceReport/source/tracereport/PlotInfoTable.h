// Two lines under a plot: its extent and the size of one grid division.
#pragma once

#include "tracereport/SimpleTable.h"

class TLenUnit;

namespace treport {

class PlotInfoTable : public SimpleReportTable {
public:
  PlotInfoTable(const double (&metrics)[6], TLenUnit& units);
};

}  // namespace treport

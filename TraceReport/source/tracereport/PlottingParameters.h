// What each plot of a report is given.
#pragma once

namespace treport {

struct PlottingParameters {
  unsigned resolution = 0;  // pixels of the bitmap, width x height
  double aspect = 1.0;      // width / height on the page
  bool showPlotInformation = false;
  bool unitsPerDivision = false;
};

}  // namespace treport

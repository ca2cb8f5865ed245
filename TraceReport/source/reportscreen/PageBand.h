// The rows of each page a screen back-end keeps in its bitmaps: the whole
// page, or one band of it. A caller that takes pages too large to hold
// (printer resolution) lays the report out once per band, each time into
// bitmaps of the band's rows alone; the layout is drawn in page
// coordinates, the band's DC having its window origin at the band's top.
#pragma once

namespace rengine {

struct PageBand {
  int top = 0;   // the first row kept
  int rows = 0;  // 0: every row of the page
};

}  // namespace rengine

// One icon of the event bar: an event, or one end of a section.
#pragma once

#include <cstdint>

struct TRefEventMark {
  int32_t ImageIndex = 0;
  int32_t EventNumber = 0;  // the owner's, not read by the bar
  int32_t Position = 0;
  double Value1 = 0;
  double Value2 = 0;
  int32_t LinkedMark = -1;  // highlighted together with this one
  int32_t Lift = 0;         // pixels above the normal place
};

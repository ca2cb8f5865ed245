// One candidate of the filter's event search, handed to the detection
// driver in this fixed layout of seven signed 32-bit words.
#pragma once

#include <cstdint>

struct FilterCandidate {
  int32_t Start = 0;      // point where the rise (or the event) begins
  int32_t Event = 0;      // point where the fall begins
  int32_t Reference = 0;  // highest point of the reflection, or where the event is judged
  int32_t End = 0;        // point where the fall ends
  int32_t RiseOrder = 0;  // size class of the rise over the noise, 0 or more
  int32_t FallOrder = 0;  // size class of the fall, 0 or less
  int32_t Kind = 0;       // kind letter in the low byte ('S', 'r', 'G', 'R', 's', 'I', 'E', '0')

  char KindLetter() const { return static_cast<char>(Kind & 0xFF); }
};

static_assert(sizeof(FilterCandidate) == 7 * sizeof(int32_t), "seven 32-bit words");

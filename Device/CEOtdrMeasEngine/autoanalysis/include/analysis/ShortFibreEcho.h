// The end of a walk over a short fibre may be an echo of the reflections
// before it, bounced off the front: it then lies at twice a strong
// reflection's distance, or at the sum of two strong reflections'.
#pragma once

#include <cstdint>

#include "analysis/TAutoEvent.h"

enum class ShortFibreEcho : int32_t {
  None,      // the end stands
  OfFirst,   // the end is the first record's echo: that record is the end, the list empties
  OfSecond,  // the end is the second record's echo: that record is the end
  OfPair,    // the end is the pair's echo: the second record is the end
};

// records: the walk's records before the end r (only one or two are
// judged); stop: the walk's stop level; frontPeak: the front reflection's
// highest level; spacingKm: the distance of one point.
ShortFibreEcho FindShortFibreEcho(const TAutoEvent* const* records, int32_t count, const TAutoEvent& r, double stop,
                                  double frontPeak, double spacingKm);

// One radius hypothesis of the fibre search.
#pragma once

#include "ofd/SquareRegion.h"

namespace Ofd {

struct FiberCandidate {
  double radius = 0.0;  // analysis pixels, whole
  SquareRegion outer;   // half-size radius * 1.1, cut
  SquareRegion inner;   // half-size radius, cut
  bool visited = false;
  bool found = false;
  double bestScore = 0.0;
  double bestX = 0.0;
  double bestY = 0.0;
};

}  // namespace Ofd

// A loss against the loss threshold as the event table shows both.
#pragma once

#include <cmath>

// Whether a loss stays under the threshold in the table's thousandths of a
// dB: a loss the table shows at the threshold is not under it.
inline bool LossUnderThreshold(double loss, double threshold)
{
  return std::lround(std::fabs(loss) * 1000.0) < std::lround(threshold * 1000.0);
}

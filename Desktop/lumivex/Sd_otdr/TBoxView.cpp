/*
 * Moves the visible borders of a trace box while its data or the other box changes. AutoZoomView
 * derives the borders from another box, and ContinueView carries them over to new value ranges. In
 * both, y borders run opposite to y values, so the sum of the value limits links the two.
 */
#include "TBoxView.h"

#include <algorithm>

bool AutoZoomView(TBoxView& own, const TBoxView& other)
{
  // The y axis is mirrored between borders and values.
  const long mirror = other.YValueMin + other.YValueMax;
  const long otherYMax = mirror - other.YBorderMax;
  const long otherYMin = mirror - other.YBorderMin;
  if (other.XBorderMin < own.XValueMin && other.XBorderMax > own.XValueMax && otherYMax < own.YValueMin &&
      otherYMin > own.YValueMax)
    return false;
  const long d = (own.YValueMin + own.YValueMax) - mirror;
  // std::clamp needs a lower limit not above the upper one; the max ensures this even for a
  // reversed value range.
  own.XBorderMin = std::clamp(other.XBorderMin, own.XValueMin, std::max(own.XValueMin, own.XValueMax));
  own.XBorderMax = std::clamp(other.XBorderMax, own.XValueMin, std::max(own.XValueMin, own.XValueMax));
  own.YBorderMin = other.YBorderMin;
  own.YBorderMax = other.YBorderMax;
  if (otherYMax < own.YValueMin)
    own.YBorderMax = own.YValueMax - d;
  if (other.YBorderMin == other.YValueMin && other.YBorderMax == other.YValueMax) {
    own.YBorderMin = own.YValueMin;
    own.YBorderMax = own.YValueMax;
  }
  if (other.XBorderMin == other.XValueMin && other.XBorderMax == other.XValueMax) {
    own.XBorderMin = own.XValueMin;
    own.XBorderMax = own.XValueMax;
  }
  own.YBorderMin += d;
  own.YBorderMax += d;
  if (otherYMin < own.YValueMin) {
    own.YBorderMin = own.YValueMin;
    own.YBorderMax = own.YValueMax;
  }
  if (other.XBorderMax < own.XValueMin || other.XBorderMin > own.XValueMax) {
    own.XBorderMin = own.XValueMin;
    own.XBorderMax = own.XValueMax;
  }
  return true;
}

void ContinueView(TBoxView& box, long xMin, long xMax, long yMin, long yMax)
{
  // This has to be read before the value ranges are overwritten below.
  const bool whole = box.YValueMin == box.YBorderMin && box.YValueMax == box.YBorderMax;
  const long s = box.YValueMin + box.YValueMax;
  box.XValueMin = xMin;
  box.XValueMax = xMax;
  box.YValueMin = yMin - yMax;
  box.YValueMax = 0;
  if (whole) {
    box.YBorderMin = box.YValueMin;
    box.YBorderMax = box.YValueMax;
    return;
  }
  // Old values -20000 to 0 and new ones -30000 to 0 give a shift of -10000, so borders -15000 and
  // -5000 become -25000 and -15000, at the same distance from the data's lower limit.
  const long shift = box.YValueMin + box.YValueMax - s;
  box.YBorderMin += shift;
  box.YBorderMax += shift;
}

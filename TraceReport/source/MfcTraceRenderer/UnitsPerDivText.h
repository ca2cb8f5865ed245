// Two lines in the top right corner: km and dB per grid division.
#pragma once

#include <string>

#include "IPlottable.h"

class TLenUnit;

namespace treport {

class UnitsPerDivText : public IPlottable {
public:
  explicit UnitsPerDivText(TLenUnit& units) : units(units) {}
  void Draw(const Plot& plot, HDC dc) override;

  // The two texts for a plot's window.
  std::string DistanceLine(const Plot& plot) const;
  std::string LevelLine(const Plot& plot) const;

private:
  TLenUnit& units;
};

}  // namespace treport

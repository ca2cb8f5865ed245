// The fixed ten-by-ten dotted grid of the single-trace plot.
#pragma once

#include "IPlottable.h"

namespace treport {

class CStaticGrid : public IPlottable {
public:
  void Draw(const Plot& plot, HDC dc) override;

private:
  unsigned _horizontalLines = 9;
  unsigned _verticalLines = 9;
  unsigned _dotsPerDivision = 5;
  COLORREF _colour = 0;
};

}  // namespace treport

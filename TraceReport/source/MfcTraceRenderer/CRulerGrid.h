// The grid of the several-traces and bidirectional plots: dotted lines on
// round distances and levels, labelled, with a "km" and a "dB" badge.
#pragma once

#include "IPlottable.h"

namespace treport {

class CRulerGrid : public IPlottable {
public:
  CRulerGrid(unsigned minimumDivision, unsigned edgeMargin, bool showLevels)
      : _minimumDivision(minimumDivision), _edgeMargin(edgeMargin), _showLevels(showLevels)
  {}
  void Draw(const Plot& plot, HDC dc) override;

private:
  unsigned _minimumDivision;
  unsigned _edgeMargin;
  bool _showLevels;
};

}  // namespace treport

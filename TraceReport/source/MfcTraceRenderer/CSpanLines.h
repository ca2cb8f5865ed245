// The span lines A and B of the several-traces and bidirectional plots, with
// a circle where each trace meets them.
#pragma once

#include <vector>

#include "IPlottable.h"

namespace treport {

class CSpanLines : public IPlottable {
public:
  CSpanLines(float positionA, float positionB, std::vector<float> levelsA, std::vector<float> levelsB)
      : _positionA(positionA), _positionB(positionB), _levelsA(std::move(levelsA)), _levelsB(std::move(levelsB))
  {}
  void Draw(const Plot& plot, HDC dc) override;

private:
  float _positionA;
  float _positionB;
  COLORREF _colour = 0x004763FF;
  std::vector<float> _levelsA;
  std::vector<float> _levelsB;
};

// The number of a trace at the left edge of a several-traces plot.
class CTraceIndex : public IPlottable {
public:
  CTraceIndex(int number, int labelWidth, float level, int levelSpacing)
      : _number(number), _labelWidth(labelWidth), _level(level), _levelSpacing(levelSpacing)
  {}
  void Draw(const Plot& plot, HDC dc) override;
  // Size of the label font in points for the plot's scale.
  int FontPoints(const Plot& plot) const;

private:
  int _number;
  int _labelWidth;
  float _level;
  int _levelSpacing;
};

}  // namespace treport

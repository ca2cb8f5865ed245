// A mark of an event on the curve: a stroke with a foot, the group number
// below it and, for the last mark, its distance written upwards.
#pragma once

#include <string>

#include "IPlottable.h"

class TLenUnit;

namespace treport {

class CEventMark : public IPlottable {
public:
  CEventMark(float distance, float level, std::u16string label, TLenUnit& units)
      : _distance(distance), _level(level), _label(std::move(label)), units(units)
  {}
  void Draw(const Plot& plot, HDC dc) override;

  float Distance() const { return _distance; }
  float Level() const { return _level; }
  const std::u16string& Label() const { return _label; }
  bool ShowLabel() const { return _showLabel; }
  bool ShowDistance() const { return _showDistance; }
  void SetShowLabel(bool on) { _showLabel = on; }
  void SetShowDistance(bool on) { _showDistance = on; }

private:
  float _distance;  // km
  float _level;     // dB
  std::u16string _label;
  COLORREF _colour = 0;
  bool _showDistance = true;
  bool _showLabel = true;
  TLenUnit& units;
};

}  // namespace treport

// The base of every plot: a data window (km across, dB up) mapped onto a
// target rectangle of a device context, and the elements drawn over it.
#pragma once

#include <utility>

#include <windows.h>
#include "win/gdi.h"

#include "PlottablesContainer.h"

namespace treport {

struct PlotWindow {
  float xMin = 0.0f;  // km
  float yMin = 0.0f;  // dB
  float xMax = 0.0f;  // km
  float yMax = 0.0f;  // dB
};

class Plot {
public:
  virtual ~Plot() = default;

  void Add(PlottablePtr plottable);
  // Fills the rectangle with the background and draws every element.
  void Draw(HDC dc, const RECT& rect, const PlotWindow& window);

  const PlotWindow& GetWindow() const { return _window; }
  const RECT& GetTargetRect() const { return _targetRect; }
  // km and dB per grid division: the plot has ten divisions each way.
  std::pair<float, float> GetUnitsPerDivision() const;

  // Device x of a distance and device y of a level, single precision and
  // truncated toward zero. A window of no width or height maps to the left
  // or top edge instead of dividing by zero.
  int MapX(float x) const;
  int MapY(float y) const;
  POINT MapPoint(float x, float y) const { return POINT{MapX(x), MapY(y)}; }
  // Pixels per dB of the target (0 for a window of no height).
  float PixelsPerDb() const;

private:
  PlottablesContainer plottablesPtrs;
  PlotWindow _window;
  RECT _targetRect{0, 0, 0, 0};
  COLORREF _background = 0xFFFFFF;
};

// Size of a text in a screen-compatible memory context with its default font.
SIZE MeasureText(const char16_t* text);

}  // namespace treport

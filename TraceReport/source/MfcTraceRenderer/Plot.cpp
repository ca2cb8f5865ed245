/*
 * Holds the coordinate mapping that the plot elements share and runs them in the order they were
 * added. Draw stores the target and window before anything else, because the elements ask the plot
 * for them while drawing. Before the first Draw both are zero, and the mappings return 0.
 */
#include "Plot.h"

#include <cmath>
#include <string>

#include "DcStateGuard.h"
#include "PlotAssert.h"

namespace treport {

void Plot::Add(PlottablePtr plottable)
{
  PLOT_ASSERT(plottable.get());
  plottablesPtrs.Add(std::move(plottable));
}

void Plot::Draw(HDC dc, const RECT& rect, const PlotWindow& window)
{
  _targetRect = rect;
  _window = window;
  {
    // The guard covers just the background fill; elements look after the context state themselves.
    DcStateGuard guard(dc);
    HBRUSH brush = CreateSolidBrush(_background);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
  }
  for (size_t i = 0; i < plottablesPtrs.Size(); ++i) {
    plottablesPtrs.At(i).Draw(*this, dc);
  }
}

std::pair<float, float> Plot::GetUnitsPerDivision() const
{
  return {(_window.xMax - _window.xMin) / 10.0f, (_window.yMax - _window.yMin) / 10.0f};
}

namespace {

// trunc of a float that may be out of int range or not a number.
int TruncToInt(float v)
{
  // Converting such floats to int is undefined in C++. NaN and infinities become 0, and large
  // values stop at one billion, which leaves room for small pixel offsets.
  if (!std::isfinite(v)) {
    return 0;
  }
  if (v > 1.0e9f) {
    return 1000000000;
  }
  if (v < -1.0e9f) {
    return -1000000000;
  }
  return static_cast<int>(v);
}

}  // namespace

int Plot::MapX(float x) const
{
  const float span = _window.xMax - _window.xMin;
  if (!(span != 0.0f)) {
    return _targetRect.left;
  }
  const float scale = static_cast<float>(_targetRect.right - _targetRect.left) / span;
  const float sum = x - _window.xMin + static_cast<float>(_targetRect.left);
  return TruncToInt(sum * scale);
}

int Plot::MapY(float y) const
{
  const float span = _window.yMax - _window.yMin;
  if (!(span != 0.0f)) {
    return _targetRect.top;
  }
  const float scale = static_cast<float>(_targetRect.bottom - _targetRect.top) / span;
  // Subtracting from the span flips the axis, as device y grows downwards. With 0 to 40 dB on a
  // target from 0 to 400, a level of 30 lands at 100.
  const float sum = span - (y - _window.yMin) + static_cast<float>(_targetRect.top);
  return TruncToInt(sum * scale);
}

float Plot::PixelsPerDb() const
{
  const float span = _window.yMax - _window.yMin;
  if (!(span != 0.0f)) {
    return 0.0f;
  }
  return static_cast<float>(_targetRect.bottom - _targetRect.top) / span;
}

SIZE MeasureText(const char16_t* text)
{
  // A context of its own lets callers measure without a drawing context; DT_CALCRECT sizes the
  // rectangle and draws nothing.
  HDC dc = CreateCompatibleDC(nullptr);
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text, -1, &r, DT_CALCRECT);
  DeleteDC(dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace treport

// One drawing element of a plot.
#pragma once

#include <memory>

#include <windows.h>
#include "win/gdi.h"

namespace treport {

class Plot;

class IPlottable {
public:
  virtual ~IPlottable() = default;
  // Reads the plot's data window and target rectangle.
  virtual void Draw(const Plot& plot, HDC dc) = 0;
};

using PlottablePtr = std::unique_ptr<IPlottable>;

}  // namespace treport

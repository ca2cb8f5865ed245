// The elements of a plot, drawn in the order they were added.
#pragma once

#include <cstddef>
#include <vector>

#include "IPlottable.h"

namespace treport {

class PlottablesContainer {
public:
  void Add(PlottablePtr plottable);
  size_t Size() const { return plottablesPtrs.size(); }
  IPlottable& At(size_t index) const;

private:
  std::vector<PlottablePtr> plottablesPtrs;
};

}  // namespace treport

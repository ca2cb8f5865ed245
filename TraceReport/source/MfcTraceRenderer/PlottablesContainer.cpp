/*
 * Owns the plot elements in insertion order; a null element or an index past the end ends the
 * process.
 */
#include "PlottablesContainer.h"

#include "PlotAssert.h"

namespace treport {

void PlottablesContainer::Add(PlottablePtr plottable)
{
  PLOT_ASSERT(plottable.get());
  plottablesPtrs.push_back(std::move(plottable));
}

IPlottable& PlottablesContainer::At(size_t index) const
{
  PLOT_ASSERT(plottablesPtrs.size() > index);
  return *plottablesPtrs[index];
}

}  // namespace treport

/*
 * Stacks printables in the order they were added. Each child starts on the page where the one
 * before it ended, lower by the spacing, so a page break inside one child carries over to the
 * rest.
 */
#include "rengine/VerticalLayout.h"

namespace rengine {

void VerticalLayout::Add(PrintablePtr printable) { _printables.Add(std::move(printable)); }

void VerticalLayout::Print(PrintResult& result, BackendProxy& proxy, const PrintArea& area, const PageContext& context)
{
  PagePosition p = area.start;
  for (size_t i = 0; i < _printables.GetPrintablesNum(); ++i) {
    PrintResult child;
    _printables.GetPrintable(i).PrintAt(child, proxy, PrintArea{p, area.left, area.right}, context);
    // The spacing follows every child, the last one too.
    p = PagePosition{child.end.page, child.end.y - _spacing};
  }
  // Without children the end equals the start, and no spacing is taken.
  result = PrintResult{area.start, area.left, p, area.right};
}

}  // namespace rengine

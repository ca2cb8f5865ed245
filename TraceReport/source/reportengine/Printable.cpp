/*
 * Selects the page an area starts on before printing there, and moves a block to a new page when
 * it would not fit.
 */
#include "rengine/Printable.h"

namespace rengine {

Printable::~Printable() = default;

void Printable::PrintAt(PrintResult& result, BackendProxy& proxy, const PrintArea& area, const PageContext& context)
{
  proxy.SetActivePage(static_cast<int>(area.start.page));
  Print(result, proxy, area, context);
}

void BreakPageIfNeeded(BackendProxy& proxy, const PageContext& context, double h, double& y)
{
  // y falls towards the bottom limit: at y 100 and limit 40, a height of 60 stays and 61 moves on.
  if (h > y - context.BottomLimit()) {
    proxy.NextPage();
    y = context.TopOfNewPage(proxy.GetPageSize().height);
  }
}

}  // namespace rengine

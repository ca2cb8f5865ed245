/*
 * Lays out a report from one contents printable and optional header and footer bands, and draws it
 * through a proxy made over the caller's back-end for one Print. The contents run first and settle
 * the number of pages; the bands are then drawn page by page. Page 0 takes the first-page slots
 * and the later pages the ordinary ones, with no fallback between them: a report with only an
 * ordinary header has none on page 0. What the setters store takes effect at the next Print.
 */
#include "rengine/Reporter.h"

#include "rengine/ReportAssert.h"

namespace rengine {

void Reporter::SetContents(PrintablePtr printable)
{
  RENGINE_ASSERT(printable.get());
  _contents = std::move(printable);
}

void Reporter::SetHeader(PrintablePtr printable, double height)
{
  RENGINE_ASSERT(printable.get());
  RENGINE_ASSERT(height > 0.0);
  _header = Slot{std::move(printable), height};
}

void Reporter::SetFooter(PrintablePtr printable, double height)
{
  RENGINE_ASSERT(printable.get());
  RENGINE_ASSERT(height > 0.0);
  _footer = Slot{std::move(printable), height};
}

void Reporter::SetFirstPageHeader(PrintablePtr printable, double height)
{
  RENGINE_ASSERT(printable.get());
  RENGINE_ASSERT(height > 0.0);
  _firstPageHeader = Slot{std::move(printable), height};
}

void Reporter::SetFirstPageFooter(PrintablePtr printable, double height)
{
  RENGINE_ASSERT(printable.get());
  RENGINE_ASSERT(height > 0.0);
  _firstPageFooter = Slot{std::move(printable), height};
}

void Reporter::Print(PrinterBackend& backend)
{
  BackendProxy proxy(backend);
  PageContext context;
  context.headerHeight = _header.height;
  context.footerHeight = _footer.height;
  context.margins = _margins;
  context.stylesheet = _stylesheet;

  const PageSize size = proxy.GetPageSize();
  const double left = _margins.left;
  const double right = size.width - _margins.right;
  if (_contents) {
    PrintResult result;
    // Vertical positions grow upwards, so the contents start below the top margin and the header
    // band: on a page 800 high with a header of 40 and a top margin of 20 they start at 740.
    const PrintArea area{PagePosition{0, size.height - context.headerHeight - _margins.top}, left, right};
    _contents->PrintAt(result, proxy, area, context);
  }

  // Headers and footers come last, when the number of pages is final.
  proxy.SetActivePage(0);
  PrintHeaderAndFooter(proxy, context, 0, _firstPageHeader, _firstPageFooter, left, right);
  const int pages = proxy.GetPagesCount();
  for (int i = 1; i < pages; ++i) {
    proxy.SetActivePage(i);
    PrintHeaderAndFooter(proxy, context, static_cast<unsigned>(i), _header, _footer, left, right);
  }
}

void Reporter::PrintHeaderAndFooter(BackendProxy& proxy, const PageContext& context, unsigned page, Slot& header,
                                    Slot& footer, double left, double right)
{
  const double pageHeight = proxy.GetPageSize().height;
  // The header band starts at the page's top edge, the footer band sits on
  // the bottom edge; both are placed by the heights of the later pages' slots.
  if (header.printable) {
    // The result is dropped, because nothing is placed relative to the end of a band.
    PrintResult result;
    header.printable->PrintAt(result, proxy, PrintArea{PagePosition{page, pageHeight}, left, right}, context);
  }
  if (footer.printable) {
    PrintResult result;
    footer.printable->PrintAt(result, proxy, PrintArea{PagePosition{page, _footer.height}, left, right}, context);
  }
}

}  // namespace rengine

/*
 * Prints one text over the full width of its area. The height is measured first, for that width
 * and with the font already selected, so that the page break can be decided before anything is
 * drawn.
 */
#include "rengine/Text.h"

#include "rengine/ReportAssert.h"

namespace rengine {

Text::Text(std::string text, int alignmentHorizontal, int alignmentVertical, int style)
    : _text(std::move(text)), _alignment{alignmentHorizontal, alignmentVertical}, _style(style)
{}

void Text::Print(PrintResult& result, BackendProxy& proxy, const PrintArea& area, const PageContext& context)
{
  proxy.SetFontIfChanged(context.stylesheet.GetFont(_style));
  const double textWidth = area.right - area.left;
  RENGINE_ASSERT(textWidth > 0.0);
  const double h = proxy.GetTextHeight(_text.c_str(), textWidth);
  double y = area.start.y;
  BreakPageIfNeeded(proxy, context, h, y);
  proxy.DrawText(Rect{area.left, y - h, area.right, y}, _text, _alignment);
  const unsigned page = static_cast<unsigned>(proxy.GetActivePage());
  // The end is the lower edge of the text on the page where it was drawn, which after a break is
  // not the page in area.start.
  result = PrintResult{area.start, area.left, PagePosition{page, y - h}, area.right};
}

}  // namespace rengine

/*
 * Draws the bands at the top and bottom of a page. Both take their upper edge from area.start.y
 * and subtract to move down, as y grows upwards, then report where they end. DrawText is undefined
 * for the length of the code because the Windows headers define it as a macro, which would rename
 * the calls.
 */
#include "tracereport/Header.h"

#include <memory>

#include "rengine/Image.h"
#include "rengine/ReportAssert.h"

#pragma push_macro("DrawText")
#undef DrawText

namespace treport {

Header::Header(std::string text, double height, bool hasLogo, const ImageData& logo)
    : _text(std::move(text)), _height(height), _hasLogo(hasLogo), _logo(logo)
{
  RENGINE_ASSERT(_height > 0.0);
}

void Header::Print(rengine::PrintResult& result, rengine::BackendProxy& proxy, const rengine::PrintArea& area,
                   const rengine::PageContext& context)
{
  const double y = area.start.y;
  proxy.SetFontIfChanged(context.stylesheet.GetFont(1));
  // The measured height depends on the font, so the font has to be set first.
  const double h = proxy.GetTextHeight(_text.c_str(), area.right - area.left);
  const double bottom = y - _height;
  proxy.DrawText(rengine::Rect{area.left, bottom + 3.0, area.right, bottom + 3.0 + h}, _text, rengine::Alignment{0, 0});
  proxy.DrawLine(rengine::Point{area.left, bottom}, rengine::Point{area.right, bottom});
  const unsigned page = static_cast<unsigned>(proxy.GetActivePage());
  if (_hasLogo && !_logo.GetData().empty() && _logo.GetHeight() > 0) {
    const double logoHeight = _height - 3.0;
    // The width keeps the picture's proportions: with a _height of 15, a 200 x 100 logo becomes 12
    // high and 24 wide.
    const double logoWidth = logoHeight * _logo.GetWidth() / _logo.GetHeight();
    const double x = proxy.GetPageSize().width - logoWidth - context.margins.right;
    auto copy = std::make_shared<const ImageData>(_logo.GetData(), _logo.GetWidth(), _logo.GetHeight(), 24);
    rengine::PrintResult logoResult;
    rengine::Image(copy).PrintAt(logoResult, proxy, rengine::PrintArea{area.start, x, area.right}, context);
    // Puts back the page read before the logo was printed, so that the logo cannot leave another
    // one active.
    proxy.SetActivePage(static_cast<int>(page));
  }
  result = rengine::PrintResult{area.start, area.left, rengine::PagePosition{page, bottom}, area.right};
}

Footer::Footer(std::string text, double height) : _text(std::move(text)), _height(height)
{
  RENGINE_ASSERT(height > 0.0);
}

void Footer::Print(rengine::PrintResult& result, rengine::BackendProxy& proxy, const rengine::PrintArea& area,
                   const rengine::PageContext& context)
{
  const double y = area.start.y;
  proxy.DrawLine(rengine::Point{area.left, y}, rengine::Point{area.right, y});
  proxy.SetFontIfChanged(context.stylesheet.GetFont(2));
  proxy.DrawText(rengine::Rect{area.left, y - _height, area.right, y - 1.0}, _text, rengine::Alignment{0, 0});
  // The reported end is 0.0 and not y - _height, so the footer takes up the rest of the page.
  result = rengine::PrintResult{area.start, area.left,
                                rengine::PagePosition{static_cast<unsigned>(proxy.GetActivePage()), 0.0}, area.right};
}

}  // namespace treport

#pragma pop_macro("DrawText")

/*
 * Draws a 24-bit image across the full width of its area, keeping the proportions, and moves to
 * the next page when the remaining height is too small.
 */
#include "rengine/Image.h"

#include "rengine/ReportAssert.h"

namespace rengine {

Image::Image(std::shared_ptr<const treport::ImageData> imageData) : _imageData(std::move(imageData))
{
  const unsigned supportedBpp = 24;
  RENGINE_ASSERT(_imageData.get());
  // clang-format off
  RENGINE_ASSERT(( _imageData->GetBitsPerPixel() == supportedBpp && "Current implementation of image class supports 24 bit images only" ));
  // clang-format on
}

void Image::Print(PrintResult& result, BackendProxy& proxy, const PrintArea& area, const PageContext& context)
{
  // Always the band's width; the pixel density plays no part.
  const double width = area.right - area.left;
  // An image of 1000 x 500 pixels in a band 200 wide gets the scale 0.2 and the height 100.
  const double scale = width / _imageData->GetWidth();
  const double height = scale * _imageData->GetHeight();
  if (height > area.start.y - context.BottomLimit())
    proxy.NextPage();
  const unsigned page = static_cast<unsigned>(proxy.GetActivePage());
  // y grows upwards, so the image hangs from its top. The area's start holds just for its own
  // page; after a page change the top comes from the context.
  const double top = page == area.start.page ? area.start.y : context.TopOfNewPage(proxy.GetPageSize().height);
  proxy.DrawImage(Rect{area.left, top - height, area.left + width, top}, *_imageData);
  result = PrintResult{area.start, area.left, PagePosition{page, top - height}, area.right};
}

}  // namespace rengine

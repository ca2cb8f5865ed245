// Ends the page: what follows starts on the next one.
#pragma once

#include "rengine/Printable.h"

namespace treport {

class PageFiller : public rengine::Printable {
public:
  void Print(rengine::PrintResult& result, rengine::BackendProxy& proxy, const rengine::PrintArea& area,
             const rengine::PageContext& context) override
  {
    result = rengine::PrintResult{
        area.start, area.left,
        rengine::PagePosition{static_cast<unsigned>(proxy.GetActivePage()), context.BottomLimit()}, area.right};
  }
};

}  // namespace treport

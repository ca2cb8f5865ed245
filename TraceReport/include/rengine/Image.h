// A picture across the full width of its band, aspect ratio kept.
#pragma once

#include <memory>

#include "rengine/ImageData.h"
#include "rengine/Printable.h"

namespace rengine {

class Image : public Printable {
public:
  explicit Image(std::shared_ptr<const treport::ImageData> imageData);

  void Print(PrintResult& result, BackendProxy& proxy, const PrintArea& area, const PageContext& context) override;

private:
  std::shared_ptr<const treport::ImageData> _imageData;
};

}  // namespace rengine

// A bitmap resource of the program turned into the red-green-blue pixels,
// rows from the top, that the report library takes as its page-header logo.
#pragma once

#include <memory>

#include "rengine/ImageData.h"

class TBitmapToImageDataConverter {
public:
  using ImageDataPtr = std::unique_ptr<treport::ImageData>;

  // Only the low 16 bits of the id count. A missing or unusable bitmap
  // leaves no image; nothing is thrown for it.
  explicit TBitmapToImageDataConverter(int resourceId);
  TBitmapToImageDataConverter(const TBitmapToImageDataConverter&) = delete;
  TBitmapToImageDataConverter& operator=(const TBitmapToImageDataConverter&) = delete;
  ~TBitmapToImageDataConverter();

  // Owned by the converter; null when there is no image.
  treport::ImageData* GetImageData() const { return image_.get(); }

private:
  ImageDataPtr image_;
};

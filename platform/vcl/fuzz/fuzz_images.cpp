// Any bytes given to the image readers end in an image or in
// EInvalidGraphic, never in a crash.
#include <cstddef>
#include <cstdint>

#include "vcl/Exception.h"
#include "vcl/Graphics.h"

using namespace vcl;

namespace {

template <class T>
void Load(const uint8_t* data, size_t size)
{
  TMemoryStream m;
  m.WriteBuffer(data, static_cast<int32_t>(size));
  m.SetPosition(0);
  T image;
  try {
    image.LoadFromStream(&m);
  } catch (const EInvalidGraphic&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0 || size > (1u << 20))
    return 0;
  Load<TGIFImage>(data, size);
  Load<TPngImage>(data, size);
  Load<TJPEGImage>(data, size);
  Load<TBitmap>(data, size);
  return 0;
}

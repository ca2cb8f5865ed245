/*
 * Keeps a JPEG as a decoded bitmap and encodes it again on saving. Drawing and assignment work on
 * that bitmap, while CompressionQuality and Grayscale take effect when SaveToStream runs. No
 * compressed data is kept, so loading and saving encodes the picture anew.
 */
#include "vcl/TJPEGImage.h"

#include "ImageCodecs.h"
#include "ImageData.h"
#include "vcl/Exception.h"
#include "vcl/TPicture.h"

namespace vcl {

TJPEGImage::TJPEGImage() : bitmap_(std::make_unique<TBitmap>()) {}
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::LoadFromStream(TStream* stream)
{
  std::vector<uint8_t> bytes = detail::ReadAll(stream);
  // The signature is tested first, so data of another kind is refused before bitmap_ is touched.
  if (!detail::IsJpeg(bytes) || !detail::DecodeImage(*bitmap_, bytes))
    throw EInvalidGraphic(u"JPEG error #53");
  Changed();
}

void TJPEGImage::SaveToStream(TStream* stream)
{
  std::vector<uint8_t> rgba = detail::ToRgba(*bitmap_, true);
  std::vector<uint8_t> jpeg;
  if (bitmap_->Empty() || !detail::EncodeJpeg(rgba.data(), Width(), Height(), CompressionQuality, Grayscale, jpeg))
    throw EInvalidGraphicOperation(u"The JPEG image cannot be written");
  stream->WriteBuffer(jpeg.data(), static_cast<int32_t>(jpeg.size()));
}

void TJPEGImage::Draw(TCanvas* canvas, const TRect& rect) { bitmap_->Draw(canvas, rect); }

// The order of the tests matters: a TBitmap is also a TGraphic, and if the general branch came
// first, its call with a temporary bitmap would lead back to itself without end. A null graphic
// from a picture matches no cast and goes to the base class.
void TJPEGImage::Assign(TPersistent* Source)
{
  if (auto* j = dynamic_cast<TJPEGImage*>(Source)) {
    if (j != this) {
      bitmap_->Assign(j->bitmap_.get());
      CompressionQuality = j->CompressionQuality;
      Grayscale = j->Grayscale;
      Changed();
    }
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    bitmap_->Assign(b);
    // JPEG has no transparency, so the copied bitmap must not keep a transparent colour.
    bitmap_->SetTransparent(false);
    Changed();
    return;
  }
  if (auto* pic = dynamic_cast<TPicture*>(Source)) {
    Assign(pic->Graphic());
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    // Any other image: through its pixels.
    TBitmap pixels;
    pixels.Assign(g);
    Assign(&pixels);
    return;
  }
  TGraphic::Assign(Source);
}

void TJPEGImage::AssignTo(TPersistent* Dest)
{
  if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
    b->Assign(bitmap_.get());
    b->SetPixelFormat(pf24bit);
    return;
  }
  TGraphic::AssignTo(Dest);
}

}  // namespace vcl

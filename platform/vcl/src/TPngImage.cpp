/*
 * Keeps a PNG as a decoded bitmap plus a flag saying whether its alpha bytes mean anything.
 * Loading, saving and drawing work on that bitmap, and the flag decides between blended and plain
 * drawing and whether alpha is written to the file. Whatever replaces the pixels must therefore
 * set the flag as well.
 */
#include "vcl/TPngImage.h"

#include "ImageCodecs.h"
#include "ImageData.h"
#include "vcl/Exception.h"
#include "vcl/TPicture.h"

namespace vcl {

TPngImage::TPngImage() : bitmap_(std::make_unique<TBitmap>()) {}
TPngImage::~TPngImage() = default;

void TPngImage::LoadFromStream(TStream* stream)
{
  std::vector<uint8_t> bytes = detail::ReadAll(stream);
  // The signature is checked before decoding, so data in another image format is refused even if
  // the decoder could read it.
  if (!detail::IsPng(bytes) || !detail::DecodeImage(*bitmap_, bytes))
    throw EInvalidGraphic(u"The PNG image is not valid");
  hasAlpha_ = detail::HasTranslucentPixels(*bitmap_);
  Changed();
}

void TPngImage::SaveToStream(TStream* stream)
{
  std::vector<uint8_t> rgba = detail::ToRgba(*bitmap_, !hasAlpha_);
  std::vector<uint8_t> png;
  // Encoding finishes before the stream is touched, so a failure here writes nothing to it.
  if (bitmap_->Empty() || !detail::EncodePng(rgba.data(), Width(), Height(), hasAlpha_, png))
    throw EInvalidGraphicOperation(u"The PNG image cannot be written");
  stream->WriteBuffer(png.data(), static_cast<int32_t>(png.size()));
}

void TPngImage::Draw(TCanvas* canvas, const TRect& rect)
{
  if (hasAlpha_)
    detail::DrawBlended(*bitmap_, canvas, rect);
  else
    bitmap_->Draw(canvas, rect);
}

void TPngImage::Assign(TPersistent* Source)
{
  if (auto* p = dynamic_cast<TPngImage*>(Source)) {
    if (p != this) {
      bitmap_->Assign(p->bitmap_.get());
      hasAlpha_ = p->hasAlpha_;
      Changed();
    }
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    // Pixels drawn on a bitmap carry no alpha (all 0): such an image is
    // opaque; a 32-bit bitmap with real alpha keeps it.
    bitmap_->Assign(b);
    bitmap_->SetTransparent(false);
    hasAlpha_ = false;
    // Two tests must pass before alpha is kept: the bitmap reports translucent pixels, and at
    // least one alpha byte is not 0. A bitmap whose alpha is 0 throughout counts as opaque. The
    // scan stops at the first nonzero byte.
    if (b->PixelFormat() == pf32bit && detail::HasTranslucentPixels(*b)) {
      const uint32_t* px = b->Bits();
      for (size_t i = 0, n = static_cast<size_t>(b->Width()) * b->Height(); i < n && !hasAlpha_; ++i)
        hasAlpha_ = (px[i] >> 24) != 0;
    }
    if (!hasAlpha_) {
      // Makes the alpha byte of an opaque image full: 0x00112233 becomes 0xFF112233. The null test
      // covers a bitmap without pixels.
      uint32_t* px = bitmap_->Bits();
      for (size_t i = 0, n = static_cast<size_t>(Width()) * Height(); px && i < n; ++i)
        px[i] |= 0xFF000000u;
    }
    Changed();
    return;
  }
  if (auto* pic = dynamic_cast<TPicture*>(Source)) {
    // An empty picture passes null on, which matches none of the casts and ends in the base class.
    Assign(pic->Graphic());
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    // Any other image: through its pixels.
    TBitmap pixels;
    pixels.Assign(g);
    // Goes back in through the TBitmap branch, so the alpha rules there hold for other image
    // classes too. This test must stay after the more specific ones.
    Assign(&pixels);
    return;
  }
  TGraphic::Assign(Source);
}

void TPngImage::AssignTo(TPersistent* Dest)
{
  if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
    b->Assign(bitmap_.get());
    if (hasAlpha_)
      b->SetPixelFormat(pf32bit);
    return;
  }
  TGraphic::AssignTo(Dest);
}

}  // namespace vcl

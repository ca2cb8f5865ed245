/*
 * Holds a GIF as a list of full-size 32-bit bitmaps, each with its delay, and converts it to and
 * from streams and other graphics. Decoding and encoding go through detail::GifImage, so the rest
 * of the class sees whole frames only. current_ selects the frame that Draw and AssignTo use,
 * while AdvanceFrame moves it and counts finished passes in loopsDone_. The timing is left to the
 * owner, which reads FrameDelay and calls AdvanceFrame.
 */
#include "vcl/TGIFImage.h"

#include <cstring>

#include "GifCodec.h"
#include "ImageData.h"
#include "vcl/Exception.h"
#include "vcl/FloatConvert.h"
#include "vcl/TPicture.h"

namespace vcl {

TGIFImage::TGIFImage() = default;
TGIFImage::~TGIFImage() = default;

void TGIFImage::SetWidth(int width)
{
  width_ = width;
  for (FrameData& f : frames_)
    f.bitmap->SetWidth(width);
}

void TGIFImage::SetHeight(int height)
{
  height_ = height;
  for (FrameData& f : frames_)
    f.bitmap->SetHeight(height);
}

TBitmap* TGIFImage::Frame(int index)
{
  if (index < 0 || index >= FrameCount())
    throw EListError(UnicodeString(u"List index out of bounds (") + IntToStr(index) + u")");
  return frames_[index].bitmap.get();
}

int TGIFImage::FrameDelay(int index) const { return index >= 0 && index < FrameCount() ? frames_[index].delayMs : 0; }

void TGIFImage::AddFrame(TGraphic* graphic, int delayMs)
{
  // The frame is a copy, so the caller keeps its graphic.
  auto bm = std::make_unique<TBitmap>();
  bm->Assign(graphic);
  // Pixels drawn on a bitmap carry no alpha: opaque, unless the graphic
  // brought its own (a PNG or a GIF frame).
  if (dynamic_cast<TBitmap*>(graphic) && !dynamic_cast<TBitmap*>(graphic)->Transparent()) {
    uint32_t* px = bm->Bits();
    for (size_t i = 0, n = static_cast<size_t>(bm->Width()) * bm->Height(); px && i < n; ++i)
      px[i] |= 0xFF000000u;
  }
  // The first frame sets the size of the image; later ones are brought to that size, because
  // SaveToStream reads width_ * height_ pixels from each frame.
  if (frames_.empty()) {
    width_ = bm->Width();
    height_ = bm->Height();
  } else {
    bm->SetSize(width_, height_);
  }
  frames_.push_back(FrameData{std::move(bm), delayMs});
  Changed();
}

void TGIFImage::SetCurrentFrame(int index)
{
  if (index >= 0 && index < FrameCount())
    current_ = index;
}

// Returns false when there is nothing more to show, and then the last frame stays current.
// AnimationLoop counts whole passes, and zero or less repeats without end. With three frames and
// AnimationLoop 2 the frames run 0, 1, 2, 0, 1, 2: the first end makes loopsDone_ 1 and wraps to
// 0, the second makes it 2 and stops.
bool TGIFImage::AdvanceFrame()
{
  if (frames_.empty())
    return false;
  if (current_ + 1 < FrameCount()) {
    ++current_;
    return true;
  }
  if (AnimationLoop > 0 && ++loopsDone_ >= AnimationLoop)
    return false;
  current_ = 0;
  return true;
}

void TGIFImage::LoadFromStream(TStream* stream)
{
  // Decoding goes to a local image first, so a stream that cannot be decoded throws before the
  // present frames are touched.
  std::vector<uint8_t> bytes = detail::ReadAll(stream);
  detail::GifImage image;
  std::string error;
  if (!detail::DecodeGif(bytes, image, error))
    throw EInvalidGraphic(UnicodeString(u"The GIF image is not valid: ") + UnicodeString(error));
  frames_.clear();
  width_ = image.width;
  height_ = image.height;
  for (detail::GifFrame& f : image.frames) {
    auto bm = std::make_unique<TBitmap>();
    bm->SetSize(width_, height_);
    // Relies on the decoder giving whole frames of width_ * height_ pixels in the bitmap's own row
    // order.
    std::memcpy(bm->Bits(), f.pixels.data(), f.pixels.size() * sizeof(uint32_t));
    frames_.push_back(FrameData{std::move(bm), f.delayMs});
  }
  AnimationLoop = image.loopCount;
  current_ = 0;
  loopsDone_ = 0;
  Changed();
}

void TGIFImage::SaveToStream(TStream* stream)
{
  if (frames_.empty())
    throw EInvalidGraphicOperation(u"The GIF image is empty");
  detail::GifImage image;
  image.width = width_;
  image.height = height_;
  image.loopCount = AnimationLoop;
  for (FrameData& f : frames_) {
    detail::GifFrame g;
    g.delayMs = f.delayMs;
    const uint32_t* px = f.bitmap->Bits();
    // GIF knows only transparent or opaque, so alpha is cut at 0x80: 0x80112233 is written as
    // 0xFF112233, and 0x7F112233 becomes 0.
    g.pixels.assign(px, px + static_cast<size_t>(width_) * height_);
    // Back to straight colours: alpha is 0 or 0xFF after the encoder's cut.
    for (uint32_t& p : g.pixels)
      p = (p >> 24) >= 0x80 ? ((p & 0xFFFFFF) | 0xFF000000u) : 0;
    image.frames.push_back(std::move(g));
  }
  std::vector<uint8_t> bytes = detail::EncodeGif(image);
  stream->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TGIFImage::Draw(TCanvas* canvas, const TRect& rect)
{
  if (frames_.empty())
    return;
  detail::DrawBlended(*frames_[current_].bitmap, canvas, rect);
}

// The GIF test comes first because a GIF is also a TGraphic, and the general branch would keep
// just one picture of it. A picture is unwrapped and assigned again through its graphic; a null
// one matches no cast and ends in TGraphic::Assign.
void TGIFImage::Assign(TPersistent* Source)
{
  if (auto* g = dynamic_cast<TGIFImage*>(Source)) {
    // Clearing frames_ below would destroy the source if it were this same object.
    if (g == this)
      return;
    frames_.clear();
    for (FrameData& f : g->frames_) {
      // Each frame gets its own bitmap, so later drawing on one image does not show in the other.
      auto bm = std::make_unique<TBitmap>();
      bm->Assign(f.bitmap.get());
      frames_.push_back(FrameData{std::move(bm), f.delayMs});
    }
    width_ = g->width_;
    height_ = g->height_;
    Animate = g->Animate;
    AnimationLoop = g->AnimationLoop;
    current_ = 0;
    loopsDone_ = 0;
    Changed();
    return;
  }
  if (auto* pic = dynamic_cast<TPicture*>(Source)) {
    Assign(pic->Graphic());
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
    frames_.clear();
    AddFrame(graphic, 0);
    return;
  }
  TGraphic::Assign(Source);
}

void TGIFImage::AssignTo(TPersistent* Dest)
{
  if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
    if (frames_.empty())
      b->Assign(nullptr);
    else
      b->Assign(frames_[current_].bitmap.get());
    b->SetPixelFormat(pf32bit);  // the frame's alpha says what is transparent
    return;
  }
  TGraphic::AssignTo(Dest);
}

}  // namespace vcl

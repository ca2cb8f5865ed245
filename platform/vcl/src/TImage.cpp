/*
 * Shows a picture, scaled or centred as asked, and plays animated GIFs. A change in the picture
 * reaches PictureChanged, which applies transparency and automatic size and then asks for a
 * repaint. Paint draws the graphic and starts the timer, and each tick of StepAnimation moves one
 * frame on and invalidates again. drawing_ marks the time spent inside the draw call, so that
 * changes reported from there do not cause another repaint.
 */
#include "vcl/TImage.h"

#include "vcl/Exception.h"
#include "vcl/TGIFImage.h"
#include "vcl/TTimer.h"

namespace vcl {

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner)
{
  SetControlStyle(ControlStyle() << csReplicatable);
  SetBounds(0, 0, 105, 105);
  picture_.OnChange = [this](TObject*) { PictureChanged(); };
}

// Cut first, so that nothing picture_ does while being destroyed calls back into this control.
TImage::~TImage() { picture_.OnChange = nullptr; }

namespace {

// A frame without a delay is shown as long as browsers show it.
unsigned FrameInterval(TGIFImage* gif)
{
  int delay = gif->FrameDelay(gif->CurrentFrame());
  // A delay of 20 ms is used as it is, while 10 or 0 becomes 100.
  return static_cast<unsigned>(delay >= 20 ? delay : 100);
}

}  // namespace

TGIFImage* TImage::AnimatedGif()
{
  auto* gif = dynamic_cast<TGIFImage*>(picture_.Graphic());
  if (!gif || !gif->Animate || gif->FrameCount() < 2)
    return nullptr;
  return gif;
}

void TImage::StartAnimation()
{
  TGIFImage* gif = AnimatedGif();
  // Paint comes here after each frame, so a timer that is already running is left alone.
  if (!gif || (animationTimer_ && animationTimer_->Enabled()))
    return;
  if (!animationTimer_) {
    animationTimer_ = std::make_unique<TTimer>(nullptr);
    animationTimer_->OnTimer = [this](TObject*) { StepAnimation(); };
  }
  animationTimer_->SetInterval(FrameInterval(gif));
  animationTimer_->SetEnabled(true);
}

void TImage::StepAnimation()
{
  TGIFImage* gif = AnimatedGif();
  // AdvanceFrame is tested last, so a hidden control does not lose frames. Once the timer stops,
  // the next Paint starts it again; if the loops are used up, AdvanceFrame returns false at the
  // next tick and it stops once more.
  if (!gif || !Showing() || !gif->AdvanceFrame()) {
    animationTimer_->SetEnabled(false);
    return;
  }
  animationTimer_->SetInterval(FrameInterval(gif));
  Invalidate();
}

// Hides the inherited Canvas and gives the bitmap's canvas instead, so drawing lasts beyond the
// next repaint. An empty picture first gets a bitmap of the control's size; any other kind of
// graphic throws.
TCanvas* TImage::Canvas()
{
  TGraphic* graphic = picture_.Graphic();
  if (!graphic) {
    TBitmap bitmap;
    bitmap.SetSize(Width(), Height());
    picture_.SetGraphic(&bitmap);
    // Fetched again from the picture, since the local bitmap ends with this block.
    graphic = picture_.Graphic();
  }
  auto* bitmap = dynamic_cast<TBitmap*>(graphic);
  if (!bitmap)
    throw EInvalidOperation(u"Can only modify an image if it contains a bitmap");
  // Drawing on the bitmap shows on the control.
  bitmap->Canvas()->OnChange = [this](TObject*) { Invalidate(); };
  return bitmap->Canvas();
}

void TImage::SetStretch(bool Value)
{
  if (Value == stretch_)
    return;
  stretch_ = Value;
  Invalidate();
}

void TImage::SetCenter(bool Value)
{
  if (Value == center_)
    return;
  center_ = Value;
  Invalidate();
}

void TImage::SetProportional(bool Value)
{
  if (Value == proportional_)
    return;
  proportional_ = Value;
  Invalidate();
}

void TImage::SetTransparent(bool Value)
{
  if (Value == transparent_)
    return;
  transparent_ = Value;
  PictureChanged();
}

void TImage::SetAutoSize(bool Value)
{
  autoSize_ = Value;
  if (Value)
    PictureChanged();
}

void TImage::PictureChanged()
{
  TGraphic* graphic = picture_.Graphic();
  if (graphic) {
    // Set only when different, so a change reported by SetTransparent cannot go round in circles.
    if (graphic->Transparent() != transparent_)
      graphic->SetTransparent(transparent_);
    if (autoSize_ && graphic->Width() > 0 && graphic->Height() > 0)
      SetBounds(Left(), Top(), graphic->Width(), graphic->Height());
  }
  if (!drawing_)
    Invalidate();
}

TRect TImage::DestRect()
{
  int w = picture_.Width();
  int h = picture_.Height();
  const int cw = ClientWidth();
  const int ch = ClientHeight();
  // Proportional alone only shrinks a picture that is too large; together with stretch it also
  // enlarges a small one.
  if (stretch_ || (proportional_ && (w > cw || h > ch))) {
    if (proportional_ && w > 0 && h > 0) {
      // The larger scale that still fits, in whole pixels.
      if (static_cast<int64_t>(cw) * h < static_cast<int64_t>(ch) * w) {
        h = static_cast<int>(static_cast<int64_t>(h) * cw / w);
        w = cw;
      } else {
        w = static_cast<int>(static_cast<int64_t>(w) * ch / h);
        h = ch;
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  TRect r(0, 0, w, h);
  if (center_) {
    // Negative when the picture is larger than the client, which cuts it evenly on both sides.
    int dx = (cw - w) / 2;
    int dy = (ch - h) / 2;
    r = TRect(dx, dy, dx + w, dy + h);
  }
  return r;
}

void TImage::Paint()
{
  TGraphic* graphic = picture_.Graphic();
  if (!graphic || graphic->Empty())
    return;
  drawing_ = true;
  // The base class canvas is named outright, because Canvas here would return the bitmap's own.
  TGraphicControl::Canvas()->StretchDraw(DestRect(), graphic);
  drawing_ = false;
  StartAnimation();
}

}  // namespace vcl

// A picture on a form: drawn as it is (from the top-left corner, or
// centred), or stretched to the control's size (keeping its proportions
// when Proportional). Canvas draws into the picture's bitmap; an empty
// picture becomes a bitmap of the control's size for it. A GIF of several
// frames whose Animate is set steps through them, each for its delay, while
// the image is shown: the steps start when the image is painted and stop
// when it is hidden, Animate is cleared or the loops are used up.
#pragma once

#include <memory>

#include "vcl/TGraphicControl.h"
#include "vcl/TPicture.h"

namespace vcl {

class TGIFImage;
class TTimer;

class TImage : public TGraphicControl {
public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;

  TPicture* Picture() { return &picture_; }
  void SetPicture(TPicture* Value) { picture_.Assign(Value); }

  // The bitmap's canvas; EInvalidOperation when the picture holds another
  // kind of graphic.
  TCanvas* Canvas();

  bool Stretch() const { return stretch_; }
  void SetStretch(bool Value);
  bool Center() const { return center_; }
  void SetCenter(bool Value);
  bool Proportional() const { return proportional_; }
  void SetProportional(bool Value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool Value);
  // The control takes the picture's size when it changes.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool Value);

  // Where the picture is drawn, in the control's coordinates.
  TRect DestRect();

protected:
  void Paint() override;

private:
  void PictureChanged();
  // The picture's GIF when it has frames to step through now.
  TGIFImage* AnimatedGif();
  void StartAnimation();
  void StepAnimation();

  TPicture picture_;
  bool stretch_ = false;
  bool center_ = false;
  bool proportional_ = false;
  bool transparent_ = false;
  bool autoSize_ = false;
  bool drawing_ = false;
  std::unique_ptr<TTimer> animationTimer_;
};

}  // namespace vcl

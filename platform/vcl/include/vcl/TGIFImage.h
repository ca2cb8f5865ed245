// GIF images, animated or not. Every frame is kept as a whole picture (the
// frames before it composed under it as the file's disposal methods say),
// with its delay. Animate and the loop count are what a control showing the
// image uses to step through the frames (AdvanceFrame).
#pragma once

#include <memory>
#include <vector>

#include "vcl/TBitmap.h"

namespace vcl {

class TGIFImage : public TGraphic {
public:
  TGIFImage();
  ~TGIFImage() override;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetWidth(int width) override;
  void SetHeight(int height) override;
  bool Empty() const override { return frames_.empty(); }

  int FrameCount() const { return static_cast<int>(frames_.size()); }
  TBitmap* Frame(int index);        // premultiplied alpha in the high byte
  int FrameDelay(int index) const;  // milliseconds
  // Appends a frame of the image's size (a copy of the graphic's pixels).
  void AddFrame(TGraphic* graphic, int delayMs);
  int CurrentFrame() const { return current_; }
  void SetCurrentFrame(int index);
  // Next frame; false when a finite loop count is used up.
  bool AdvanceFrame();

  bool Animate = false;
  int AnimationLoop = 0;  // loops to play; 0: endless (the file's loop count)

  // A stream that is not GIF throws EInvalidGraphic.
  void LoadFromStream(TStream* stream) override;
  // Writes every frame; colours beyond 256 in a frame are reduced to a
  // fixed palette, fully transparent pixels get a transparent index.
  void SaveToStream(TStream* stream) override;
  void Draw(TCanvas* canvas, const TRect& rect) override;
  void Assign(TPersistent* Source) override;

protected:
  void AssignTo(TPersistent* Dest) override;

private:
  struct FrameData {
    std::unique_ptr<TBitmap> bitmap;
    int delayMs = 0;
  };
  std::vector<FrameData> frames_;
  int width_ = 0;
  int height_ = 0;
  int current_ = 0;
  int loopsDone_ = 0;
};

}  // namespace vcl

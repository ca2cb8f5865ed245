// PNG images, with their alpha channel: drawn blended over the canvas.
#pragma once

#include <memory>

#include "vcl/TBitmap.h"

namespace vcl {

class TPngImage : public TGraphic {
public:
  TPngImage();
  ~TPngImage() override;

  int Width() const override { return bitmap_->Width(); }
  int Height() const override { return bitmap_->Height(); }
  void SetWidth(int width) override { bitmap_->SetWidth(width); }
  void SetHeight(int height) override { bitmap_->SetHeight(height); }
  // Any pixel not fully opaque.
  bool HasAlpha() const { return hasAlpha_; }

  // A stream that is not PNG throws EInvalidGraphic.
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  void Draw(TCanvas* canvas, const TRect& rect) override;
  void Assign(TPersistent* Source) override;
  // The pixels; alpha in the high byte, premultiplied.
  TBitmap* Bitmap() { return bitmap_.get(); }

protected:
  void AssignTo(TPersistent* Dest) override;

private:
  std::unique_ptr<TBitmap> bitmap_;
  bool hasAlpha_ = false;
};

}  // namespace vcl

// JPEG images.
#pragma once

#include <memory>

#include "vcl/TBitmap.h"

namespace vcl {

// Keeps its picture in one bitmap it owns; width and height are read from and set on that bitmap,
// so no second copy of the size can disagree with it.
class TJPEGImage : public TGraphic {
public:
  TJPEGImage();
  ~TJPEGImage() override;

  // Needs bitmap_ to be non-null, as do the other size methods.
  int Width() const override { return bitmap_->Width(); }
  int Height() const override { return bitmap_->Height(); }
  void SetWidth(int width) override { bitmap_->SetWidth(width); }
  void SetHeight(int height) override { bitmap_->SetHeight(height); }
  int CompressionQuality = 90;  // 1..100, for saving
  bool Grayscale = false;       // for saving

  // A stream that is not JPEG throws EInvalidGraphic.
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  void Draw(TCanvas* canvas, const TRect& rect) override;
  void Assign(TPersistent* Source) override;
  // The image keeps ownership: callers must not delete the result or use it after the image is
  // gone.
  TBitmap* Bitmap() { return bitmap_.get(); }

protected:
  void AssignTo(TPersistent* Dest) override;

private:
  std::unique_ptr<TBitmap> bitmap_;
};

}  // namespace vcl

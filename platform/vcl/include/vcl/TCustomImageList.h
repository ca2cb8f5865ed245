// A list of images of one size over the window system's image list
// (HIMAGELIST): controls draw from it by index, and code draws its images
// onto any canvas.
#pragma once

#include "vcl/TBitmap.h"
#include "vcl/TCanvas.h"
#include "vcl/TComponent.h"
#include "vcl/TGraphicsObject.h"
#include "win/commctrl.h"

namespace vcl {

enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };

class TCustomImageList : public TComponent {
public:
  explicit TCustomImageList(TComponent* AOwner);
  // A list of images of this size.
  TCustomImageList(TComponent* AOwner, int AWidth, int AHeight);
  ~TCustomImageList() override;

  // A new size or masking drops the images, as the window system's list
  // does.
  int Width() const { return width_; }
  void SetWidth(int Value);
  int Height() const { return height_; }
  void SetHeight(int Value);
  bool Masked() const { return masked_; }
  void SetMasked(bool Value);
  // Colour of the masked pixels when drawn with dsNormal (clNone: left as
  // they are).
  TColor BkColor() const { return bkColor_; }
  void SetBkColor(TColor Value);
  TDrawingStyle DrawingStyle = dsNormal;

  int Count() const;
  HIMAGELIST Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }

  // As many images as the bitmap is wide (a multiple of Width); the mask's
  // set (non-black) pixels are transparent. Answers the first index; a
  // bitmap narrower than Width throws EInvalidOperation.
  int Add(TBitmap* Image, TBitmap* Mask);
  // The pixels of MaskColor become transparent.
  int AddMasked(TBitmap* Image, TColor MaskColor);
  void Replace(int Index, TBitmap* Image, TBitmap* Mask);
  // EInvalidOperation for an index outside 0..Count()-1.
  void Delete(int Index);
  void Clear();

  // Draws image Index with its top-left corner at (X, Y); a disabled image
  // is drawn in grey. An index outside the list draws nothing.
  void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
  // Image Index as a bitmap of Width x Height (masked pixels in BkColor,
  // white when that is clNone); false for an index outside the list.
  bool GetBitmap(int Index, TBitmap* Image);

  TNotifyEvent OnChange;

private:
  void Recreate();
  void Change();
  void CheckIndex(int Index) const;

  HIMAGELIST handle_ = nullptr;
  int width_ = 16;
  int height_ = 16;
  bool masked_ = true;
  TColor bkColor_ = clNone;
};

}  // namespace vcl

/*
 * Keeps a set of equally sized pictures in a Win32 image list that is created on first need by
 * Handle(). Size and masking are fixed when that list is created, so their setters throw it away
 * through Recreate(), while the background colour can be changed in place. Added bitmaps pass
 * through PixelCopy before they reach the list, and the methods that change it finish by raising
 * Change(). Drawing goes straight through ImageList_DrawEx, except for disabled pictures, which
 * are turned grey pixel by pixel.
 */
#include "vcl/TCustomImageList.h"

#include <vector>

#include "vcl/Exception.h"

namespace vcl {

namespace {

// clNone is no real colour, so it must become CLR_NONE here rather than go through ColorToRGB.
COLORREF ListColor(TColor color) { return color == clNone ? CLR_NONE : ColorToRGB(color); }

// A bitmap's handle stays selected into its canvas's DC, where no other DC
// can read it: the list is given a copy of the pixels instead.
class PixelCopy {
public:
  explicit PixelCopy(TBitmap* source)
  {
    // A null or empty bitmap leaves handle_ null, and that is how a missing Mask is passed on to
    // the image list calls.
    if (!source || source->Empty())
      return;
    HDC dc = CreateCompatibleDC(nullptr);
    handle_ = CreateBitmap(source->Width(), source->Height(), 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, handle_);
    BitBlt(dc, 0, 0, source->Width(), source->Height(), source->Canvas()->Handle(), 0, 0, SRCCOPY);
    // The copy has to leave the DC first: a bitmap still selected into one cannot be used by the
    // list or deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  ~PixelCopy()
  {
    if (handle_)
      DeleteObject(handle_);
  }
  // The destructor deletes the handle, so two copies of this object would delete it twice.
  PixelCopy(const PixelCopy&) = delete;
  PixelCopy& operator=(const PixelCopy&) = delete;
  HBITMAP Handle() const { return handle_; }

private:
  HBITMAP handle_ = nullptr;
};

}  // namespace

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::TCustomImageList(TComponent* AOwner, int AWidth, int AHeight)
    : TComponent(AOwner), width_(AWidth > 0 ? AWidth : 16), height_(AHeight > 0 ? AHeight : 16)
{}

TCustomImageList::~TCustomImageList()
{
  if (handle_)
    ImageList_Destroy(handle_);
}

HIMAGELIST TCustomImageList::Handle()
{
  if (!handle_) {
    // Starts with room for four images and grows by four.
    handle_ = ImageList_Create(width_, height_, ILC_COLOR32 | (masked_ ? ILC_MASK : 0), 4, 4);
    if (!handle_)
      throw EOutOfResources(u"Out of system resources");
    // The colour belongs to the list, so each newly created list must be given it again.
    ImageList_SetBkColor(handle_, ListColor(bkColor_));
  }
  return handle_;
}

// Drops the list together with its images; the next call of Handle() builds an empty one from the
// current fields. With no list yet there is nothing to lose, and no change is reported.
void TCustomImageList::Recreate()
{
  if (handle_) {
    ImageList_Destroy(handle_);
    handle_ = nullptr;
    Change();
  }
}

void TCustomImageList::SetWidth(int Value)
{
  if (Value <= 0 || Value == width_)
    return;
  width_ = Value;
  Recreate();
}

void TCustomImageList::SetHeight(int Value)
{
  if (Value <= 0 || Value == height_)
    return;
  height_ = Value;
  Recreate();
}

void TCustomImageList::SetMasked(bool Value)
{
  if (Value == masked_)
    return;
  masked_ = Value;
  Recreate();
}

void TCustomImageList::SetBkColor(TColor Value)
{
  bkColor_ = Value;
  if (handle_)
    ImageList_SetBkColor(handle_, ListColor(Value));
  Change();
}

// Asks without creating the list, so an unused object counts zero images.
int TCustomImageList::Count() const { return handle_ ? ImageList_GetImageCount(handle_) : 0; }

void TCustomImageList::Change()
{
  if (OnChange)
    OnChange(this);
}

void TCustomImageList::CheckIndex(int Index) const
{
  if (Index < 0 || Index >= Count())
    throw EInvalidOperation(u"Invalid ImageList Index");
}

int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask)
{
  // Only the width is checked. A wider bitmap is cut into several images: 48 pixels in a list 16
  // wide add three, and the index returned is that of the first.
  if (!Image || Image->Width() < width_)
    throw EInvalidOperation(u"Invalid image size");
  PixelCopy image(Image), mask(Mask);
  int index = ImageList_Add(Handle(), image.Handle(), mask.Handle());
  if (index < 0)
    throw EInvalidOperation(u"Failed to read ImageList data");
  Change();
  return index;
}

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor)
{
  if (!Image || Image->Width() < width_)
    throw EInvalidOperation(u"Invalid image size");
  PixelCopy image(Image);
  // Pixels of MaskColor become the transparent ones, so no separate mask bitmap is needed.
  int index = ImageList_AddMasked(Handle(), image.Handle(), ColorToRGB(MaskColor));
  if (index < 0)
    throw EInvalidOperation(u"Failed to read ImageList data");
  Change();
  return index;
}

void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask)
{
  // Passing this check means Count() is above zero, so handle_ exists and can be used directly
  // below.
  CheckIndex(Index);
  PixelCopy image(Image), mask(Mask);
  if (!Image || !ImageList_Replace(handle_, Index, image.Handle(), mask.Handle()))
    throw EInvalidOperation(u"Failed to replace image");
  Change();
}

void TCustomImageList::Delete(int Index)
{
  CheckIndex(Index);
  ImageList_Remove(handle_, Index);
  Change();
}

void TCustomImageList::Clear()
{
  if (handle_ && Count() > 0) {
    // Index -1 removes all the images but keeps the list itself.
    ImageList_Remove(handle_, -1);
    Change();
  }
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled)
{
  // Unlike Replace and Delete, a bad index draws nothing instead of throwing.
  if (!Canvas || Index < 0 || Index >= Count())
    return;
  HDC dc = Canvas->Handle();
  if (Enabled) {
    UINT style = DrawingStyle == dsTransparent ? ILD_TRANSPARENT : ILD_NORMAL;
    ImageList_DrawEx(handle_, Index, dc, X, Y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
    return;
  }
  // Grey: the image and its mask drawn apart, then each opaque pixel put
  // down as its luminance.
  TBitmap image;
  image.SetSize(width_, height_);
  TBitmap mask;
  mask.SetSize(width_, height_);
  ImageList_DrawEx(handle_, Index, image.Canvas()->Handle(), 0, 0, 0, 0, RGB(0, 0, 0), CLR_NONE, ILD_NORMAL);
  ImageList_DrawEx(handle_, Index, mask.Canvas()->Handle(), 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_MASK);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      // Pixels are addressed row by row, width_ to a row, from the top: in a list 16 wide, x 3 of
      // row 2 is pixel 35.
      size_t k = static_cast<size_t>(y) * width_ + x;
      if ((mask.Bits()[k] & 0xFFFFFF) != 0)
        continue;  // transparent
      uint32_t p = image.Bits()[k];
      int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // The weights add up to 100, so the result stays within 0 to 255. Pure red gives 7650 / 100
      // = 76 and then 128 + 38 = 166; black ends at 128 and white at 255.
      int grey = (r * 30 + g * 59 + b * 11) / 100;
      // Lighter, as disabled pictures look.
      grey = 128 + grey / 2;
      SetPixelV(dc, X + x, Y + y, RGB(grey, grey, grey));
    }
  }
}

bool TCustomImageList::GetBitmap(int Index, TBitmap* Image)
{
  if (!Image || Index < 0 || Index >= Count())
    return false;
  Image->SetSize(width_, height_);
  // The bitmap needs some colour behind the transparent pixels, so clNone becomes white here.
  COLORREF bk = bkColor_ == clNone ? RGB(255, 255, 255) : ColorToRGB(bkColor_);
  HDC dc = Image->Canvas()->Handle();
  RECT all{0, 0, width_, height_};
  HBRUSH brush = CreateSolidBrush(bk);
  ::FillRect(dc, &all, brush);
  DeleteObject(brush);
  ImageList_DrawEx(handle_, Index, dc, 0, 0, 0, 0, bk, CLR_NONE, ILD_NORMAL);
  return true;
}

}  // namespace vcl

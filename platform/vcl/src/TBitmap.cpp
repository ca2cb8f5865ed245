/*
 * Holds an image as a 32-bit top-down DIB section, together with the canvas that draws on it.
 * bitmap_, bits_, width_ and height_ describe one DIB and are replaced as a group. Streams,
 * resources and handles from outside end in Adopt, which converts their pixels, while SetSize and
 * Assign build a DIB themselves. An old DIB leaves the canvas's DC before it is deleted, and the
 * new one is then selected there if that DC exists.
 */
#include "vcl/TBitmap.h"

#include <cstring>

#include "ImageData.h"
#include "standin/TopDownDib.h"
#include "vcl/Exception.h"
#include "vcl/FloatConvert.h"
#include "vcl/TPicture.h"
#include "win/rsrc.h"

namespace vcl {

namespace {

// The caller owns the handle returned. The memory behind *bits belongs to that handle and is gone
// once DeleteObject is called on it.
HBITMAP NewDib(int width, int height, uint32_t** bits)
{
  const BITMAPINFO bi = win::gdi::TopDownDibInfo(width, height);
  void* p = nullptr;
  HBITMAP h = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
  if (!h)
    throw EOutOfResources(u"Out of system resources");
  *bits = static_cast<uint32_t*>(p);
  return h;
}

// Writes the low byte first whatever the host's byte order: 0x4D42 goes out as 42 4D, the letters
// BM that open a bitmap file.
void Put16(std::vector<uint8_t>& b, uint16_t v)
{
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// A canvas over a memory DC that is created on first use. GDI does not delete a bitmap while it is
// selected into a DC, so the owner calls Deselect before it deletes or hands out its DIB, and
// Select once a new one is in place.
class TBitmap::BitmapCanvas : public TCanvas {
public:
  explicit BitmapCanvas(TBitmap* owner) : owner_(owner) {}
  ~BitmapCanvas() override { Drop(); }

  void Select(HBITMAP bitmap)
  {
    // Without a DC there is nothing to update: CreateHandle picks up the owner's bitmap of that
    // moment.
    if (!HandleAllocated())
      return;
    HGDIOBJ old = SelectObject(Handle(), bitmap ? bitmap : original_);
    (void)old;
  }

  // Takes the bitmap out of the DC so that it can be deleted.
  void Deselect()
  {
    if (HandleAllocated() && original_)
      SelectObject(Handle(), original_);
  }

protected:
  void CreateHandle() override
  {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
      return;
    HBITMAP bm = owner_->bitmap_;
    original_ = bm ? SelectObject(dc, bm) : nullptr;
    if (!original_) {
      // Keep the DC's own bitmap to give back: select it out and in again.
      original_ = GetCurrentObject(dc, OBJ_BITMAP);
    }
    SetOwnedHandle(dc);
  }

private:
  void Drop()
  {
    Deselect();
    SetHandle(nullptr);
  }

  TBitmap* owner_;
  HGDIOBJ original_ = nullptr;
};

TBitmap::TBitmap() : canvas_(std::make_unique<BitmapCanvas>(this)) {}

TBitmap::~TBitmap()
{
  // The canvas goes first and takes the DIB out of its DC; Release then finds canvas_ null and
  // just deletes the bitmap.
  canvas_.reset();
  Release();
}

void TBitmap::Release()
{
  if (bitmap_) {
    if (canvas_)
      static_cast<BitmapCanvas*>(canvas_.get())->Deselect();
    DeleteObject(bitmap_);
  }
  bitmap_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = 0;
}

TCanvas* TBitmap::Canvas() { return canvas_.get(); }

HBITMAP TBitmap::Handle() { return bitmap_; }

void TBitmap::SetSize(int width, int height)
{
  if (width < 0)
    width = 0;
  if (height < 0)
    height = 0;
  if (width == width_ && height == height_)
    return;
  // No DIB can exist with a side of 0, but the other side is still remembered: SetSize(0, 10)
  // gives width 0, height 10 and a null handle.
  if (width == 0 || height == 0) {
    Release();
    width_ = width;
    height_ = height;
    Changed();
    return;
  }
  uint32_t* bits = nullptr;
  // Created before the old DIB is released, because the old pixels are still copied below and a
  // throw here leaves the bitmap as it was.
  HBITMAP bm = NewDib(width, height, &bits);
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i)
    bits[i] = 0x00FFFFFF;
  // Rows are copied singly because the widths may differ: going from 4 by 3 to 6 by 2 copies two
  // rows of 4 pixels, and the 2 new columns on the right stay white.
  for (int y = 0; y < std::min(height, height_); ++y)
    std::memcpy(bits + static_cast<size_t>(y) * width, bits_ + static_cast<size_t>(y) * width_,
                sizeof(uint32_t) * std::min(width, width_));
  Release();
  bitmap_ = bm;
  bits_ = bits;
  width_ = width;
  height_ = height;
  static_cast<BitmapCanvas*>(canvas_.get())->Select(bitmap_);
  Changed();
}

// Converts nothing: the pixels in memory stay 32-bit, and SaveToStream uses the format to choose
// 32 or 24 bits per pixel.
void TBitmap::SetPixelFormat(TPixelFormat format) { pixelFormat_ = format; }

// Copies the pixels into a new DIB and then deletes the handle passed in, so the caller must not
// use that handle afterwards and Handle() returns a different one. A handle that GetObjectW
// rejects throws before the current image is touched.
void TBitmap::Adopt(HBITMAP bitmap)
{
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info))
    throw EInvalidGraphic(u"Bitmap image is not valid");
  int w = info.bmWidth, h = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  uint32_t* bits = nullptr;
  HBITMAP dib = NewDib(w, h, &bits);
  // Copy through DCs so that any kind of bitmap arrives as 32-bit pixels.
  HDC src = CreateCompatibleDC(nullptr);
  HDC dst = CreateCompatibleDC(nullptr);
  HGDIOBJ oldSrc = SelectObject(src, bitmap);
  HGDIOBJ oldDst = SelectObject(dst, dib);
  BitBlt(dst, 0, 0, w, h, src, 0, 0, SRCCOPY);
  SelectObject(src, oldSrc);
  SelectObject(dst, oldDst);
  DeleteDC(src);
  DeleteDC(dst);
  DeleteObject(bitmap);
  Release();
  bitmap_ = dib;
  bits_ = bits;
  width_ = w;
  height_ = h;
  static_cast<BitmapCanvas*>(canvas_.get())->Select(bitmap_);
  Changed();
}

void TBitmap::SetHandle(HBITMAP bitmap)
{
  if (!bitmap) {
    Release();
    Changed();
    return;
  }
  Adopt(bitmap);
}

// Passes ownership of the DIB to the caller, out of the canvas's DC, and leaves this bitmap empty.
// Returns null if there was no DIB.
HBITMAP TBitmap::ReleaseHandle()
{
  static_cast<BitmapCanvas*>(canvas_.get())->Deselect();
  HBITMAP h = bitmap_;
  bitmap_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = 0;
  return h;
}

TColor TBitmap::TransparentColor() const
{
  if (TransparentMode == tmFixed && transparentColor_ != clDefault)
    return transparentColor_;
  if (!bits_)
    return clNone;
  // The automatic colour is the bottom-left pixel, the first of the last row. Memory holds
  // 0x00RRGGBB but RGB puts red lowest, so 0x00FF8000 becomes 0x000080FF.
  uint32_t p = bits_[static_cast<size_t>(height_ - 1) * width_];
  return static_cast<TColor>(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
}

void TBitmap::SetTransparentColor(TColor color)
{
  transparentColor_ = color;
  TransparentMode = color == clDefault ? tmAuto : tmFixed;
}

void TBitmap::LoadFromStream(TStream* stream)
{
  std::vector<uint8_t> bytes = detail::ReadAll(stream);
  HBITMAP h = bytes.empty() ? nullptr : win::gdi::LoadImageMemory(bytes.data(), bytes.size());
  if (!h)
    throw EInvalidGraphic(u"Bitmap image is not valid");
  Adopt(h);
}

void TBitmap::SaveToStream(TStream* stream)
{
  // BITMAPFILEHEADER, BITMAPINFOHEADER and bottom-up rows, field by field.
  const int bpp = pixelFormat_ == pf32bit ? 32 : 24;
  // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits make 120 bits, (120 + 31) / 32 =
  // 4 and 4 * 4 = 16 bytes, one more than the 15 of the pixels.
  const uint32_t rowBytes = ((static_cast<uint32_t>(width_) * bpp + 31) / 32) * 4;
  const uint32_t imageSize = rowBytes * static_cast<uint32_t>(height_);
  std::vector<uint8_t> b;
  // 54 is the file header's 14 bytes plus the info header's 40, and so also the offset of the
  // pixels.
  b.reserve(54 + imageSize);
  Put16(b, 0x4D42);
  Put32(b, 54 + imageSize);
  Put16(b, 0);
  Put16(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(width_));
  Put32(b, static_cast<uint32_t>(height_));
  Put16(b, 1);
  Put16(b, static_cast<uint16_t>(bpp));
  Put32(b, BI_RGB);
  Put32(b, imageSize);
  Put32(b, 3780);  // 96 dots per inch
  Put32(b, 3780);
  Put32(b, 0);
  Put32(b, 0);
  for (int y = height_ - 1; y >= 0; --y) {
    size_t start = b.size();
    for (int x = 0; x < width_; ++x) {
      uint32_t p = bits_[static_cast<size_t>(y) * width_ + x];
      b.push_back(static_cast<uint8_t>(p));
      b.push_back(static_cast<uint8_t>(p >> 8));
      b.push_back(static_cast<uint8_t>(p >> 16));
      if (bpp == 32)
        b.push_back(static_cast<uint8_t>(p >> 24));
    }
    b.resize(start + rowBytes, 0);
  }
  stream->WriteBuffer(b.data(), static_cast<int32_t>(b.size()));
}

void TBitmap::LoadFromResourceName(HINSTANCE instance, const UnicodeString& name)
{
  HBITMAP h = LoadBitmapW(instance, name.c_str());
  if (!h)
    throw EResNotFound(UnicodeString(u"Resource ") + name + u" not found");
  Adopt(h);
}

void TBitmap::LoadFromResourceID(HINSTANCE instance, int id)
{
  HBITMAP h = LoadBitmapW(instance, MAKEINTRESOURCEW(id));
  if (!h)
    throw EResNotFound(UnicodeString(u"Resource ") + IntToStr(id) + u" not found");
  Adopt(h);
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect)
{
  if (!bitmap_)
    return;
  HDC dst = canvas->Handle();
  HDC src = Canvas()->Handle();
  if (Transparent()) {
    TransparentBlt(dst, rect.Left, rect.Top, rect.Width(), rect.Height(), src, 0, 0, width_, height_,
                   ColorToRGB(TransparentColor()));
    return;
  }
  SetStretchBltMode(dst, COLORONCOLOR);
  if (rect.Width() == width_ && rect.Height() == height_)
    BitBlt(dst, rect.Left, rect.Top, width_, height_, src, 0, 0, canvas->CopyMode);
  else
    StretchBlt(dst, rect.Left, rect.Top, rect.Width(), rect.Height(), src, 0, 0, width_, height_, canvas->CopyMode);
}

void TBitmap::Assign(TPersistent* Source)
{
  if (!Source) {
    Release();
    Changed();
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    if (b == this)
      return;
    pixelFormat_ = b->pixelFormat_;
    transparent_ = b->transparent_;
    transparentColor_ = b->transparentColor_;
    TransparentMode = b->TransparentMode;
    Release();
    if (b->bits_) {
      uint32_t* bits = nullptr;
      HBITMAP bm = NewDib(b->width_, b->height_, &bits);
      // One copy does for the whole image, since rows of 32-bit pixels carry no padding.
      std::memcpy(bits, b->bits_, sizeof(uint32_t) * b->width_ * b->height_);
      bitmap_ = bm;
      bits_ = bits;
      static_cast<BitmapCanvas*>(canvas_.get())->Select(bitmap_);
    }
    width_ = b->width_;
    height_ = b->height_;
    Changed();
    return;
  }
  if (auto* p = dynamic_cast<TPicture*>(Source)) {
    Assign(p->Graphic());
    return;
  }
  TGraphic::Assign(Source);
}

}  // namespace vcl

/*
 * Serves one 24-bit picture in memory through bitmap, image, clone and sink interfaces. LockBits
 * hands out a pointer straight into the picture, and the sink methods are built on the same lock,
 * so pushing pixels fails while a caller holds one. Rectangles pass through Area, which checks
 * them and turns null into the whole picture. Clone and GetThumbnail make new objects with Create
 * and share no pixels with the source.
 */
#include "BitmapImage.h"

#include <algorithm>
#include <cstring>

#include "win/gdi.h"

namespace imaging {

BitmapImage::BitmapImage(Pixels pixels, GUID rawFormat) : pixels_(std::move(pixels)), rawFormat_(rawFormat) {}

// Pixels::Allocate decides what fits: a side of 0 or above 16384 gives null here, which callers
// must check.
BitmapImage* BitmapImage::Create(UINT width, UINT height)
{
  Pixels pixels;
  if (!pixels.Allocate(width, height))
    return nullptr;
  return new BitmapImage(std::move(pixels));
}

HRESULT BitmapImage::QueryInterface(REFIID riid, void** ppv)
{
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  // Several bases derive from IUnknown, so a plain cast to it would be ambiguous. IUnknown is
  // answered through the IBitmapImage base each time, because COM compares objects by that
  // pointer.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IBitmapImage))
    *ppv = static_cast<IBitmapImage*>(this);
  else if (IsEqualIID(riid, IID_IImage))
    *ppv = static_cast<IImage*>(this);
  else if (IsEqualIID(riid, IID_IBasicBitmapOps))
    *ppv = static_cast<IBasicBitmapOps*>(this);
  else if (IsEqualIID(riid, IID_IImageSink))
    *ppv = static_cast<IImageSink*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

HRESULT BitmapImage::GetSize(SIZE* size)
{
  if (!size)
    return E_INVALIDARG;
  size->cx = static_cast<LONG>(pixels_.width);
  size->cy = static_cast<LONG>(pixels_.height);
  return S_OK;
}

HRESULT BitmapImage::GetPixelFormatID(PixelFormatID* pixelFormat)
{
  if (!pixelFormat)
    return E_INVALIDARG;
  *pixelFormat = PixelFormat24bppRGB;
  return S_OK;
}

// Turns an optional rectangle into a checked one. Right and bottom are exclusive. Empty, inverted
// or overhanging rectangles are refused, not clipped: in a 640 by 480 picture a right edge of 640
// passes and 641 fails. Callers index pixels with the result unchecked.
bool BitmapImage::Area(const RECT* rect, RECT& area) const
{
  area = {0, 0, static_cast<LONG>(pixels_.width), static_cast<LONG>(pixels_.height)};
  if (!rect)
    return true;
  if (rect->left < 0 || rect->top < 0 || rect->right > area.right || rect->bottom > area.bottom ||
      rect->left >= rect->right || rect->top >= rect->bottom)
    return false;
  area = *rect;
  return true;
}

// Gives direct access to the pixels of an area. One lock covers the whole bitmap, so a second call
// fails with E_FAIL even for a rectangle that does not overlap the first. Read and write modes are
// treated alike; the flags are just handed back in Reserved.
HRESULT BitmapImage::LockBits(const RECT* rect, UINT flags, PixelFormatID pixelFormat, BitmapData* data)
{
  RECT area{};
  if (!data || pixelFormat != PixelFormat24bppRGB || (flags & ImageLockModeUserInputBuf) || !Area(rect, area))
    return E_INVALIDARG;
  // The mutex protects the locked_ flag and is released on return; what keeps a second LockBits
  // out until UnlockBits is the flag.
  std::lock_guard<std::mutex> guard(lock_);
  if (locked_)
    return E_FAIL;
  locked_ = true;
  data->Width = static_cast<UINT>(area.right - area.left);
  data->Height = static_cast<UINT>(area.bottom - area.top);
  data->Stride = static_cast<INT>(pixels_.stride);
  data->PixelFormat = PixelFormat24bppRGB;
  // The stride stays that of the whole picture, so the caller steps from row to row inside it. For
  // the rectangle 10, 5, 20, 8 this is row 5, byte 30, with Width 10 and Height 3.
  data->Scan0 = pixels_.Row(static_cast<uint32_t>(area.top)) + 3 * area.left;
  data->Reserved = flags;
  return S_OK;
}

// The contents of data are not compared with the lock handed out; a null pointer or a bitmap that
// is not locked gives E_INVALIDARG.
HRESULT BitmapImage::UnlockBits(const BitmapData* data)
{
  std::lock_guard<std::mutex> guard(lock_);
  if (!data || !locked_)
    return E_INVALIDARG;
  locked_ = false;
  return S_OK;
}

HRESULT BitmapImage::GetPalette(ColorPalette**) { return E_NOTIMPL; }
HRESULT BitmapImage::SetPalette(const ColorPalette*) { return E_NOTIMPL; }

HRESULT BitmapImage::GetPhysicalDimension(SIZE* size)
{
  // Hundredths of a millimetre at 96 dots per inch.
  if (!size)
    return E_INVALIDARG;
  // The division truncates: 96 pixels give 2540, 640 pixels give 16933.
  size->cx = static_cast<LONG>(pixels_.width * 2540 / 96);
  size->cy = static_cast<LONG>(pixels_.height * 2540 / 96);
  return S_OK;
}

HRESULT BitmapImage::GetImageInfo(ImageInfo* info)
{
  if (!info)
    return E_INVALIDARG;
  *info = InfoOf(pixels_, rawFormat_);
  return S_OK;
}

HRESULT BitmapImage::SetImageFlags(UINT) { return S_OK; }

HRESULT BitmapImage::Draw(HDC hdc, const RECT* dstRect, const RECT* srcRect)
{
  RECT source{};
  if (!hdc || !dstRect || !Area(srcRect, source))
    return E_INVALIDARG;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(pixels_.width);
  // A negative height tells GDI that the first row in memory is the top one; a positive one would
  // draw the picture upside down.
  info.bmiHeader.biHeight = -static_cast<LONG>(pixels_.height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  const int drawn = StretchDIBits(hdc, dstRect->left, dstRect->top, dstRect->right - dstRect->left,
                                  dstRect->bottom - dstRect->top, source.left, source.top, source.right - source.left,
                                  source.bottom - source.top, pixels_.bytes.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  return drawn != 0 ? S_OK : E_FAIL;
}

// Drives the sink in its required order: BeginSink, the whole picture in one push, EndSink. The
// sink gets a pointer to this bitmap's own pixels, not a copy.
HRESULT BitmapImage::PushIntoSink(IImageSink* sink)
{
  if (!sink)
    return E_INVALIDARG;
  ImageInfo info{};
  GetImageInfo(&info);
  HRESULT hr = sink->BeginSink(&info, nullptr);
  if (FAILED(hr))
    return hr;
  const RECT whole{0, 0, static_cast<LONG>(pixels_.width), static_cast<LONG>(pixels_.height)};
  BitmapData data{pixels_.width,       pixels_.height,       static_cast<INT>(pixels_.stride),
                  PixelFormat24bppRGB, pixels_.bytes.data(), 0};
  hr = sink->PushPixelData(&whole, &data, TRUE);
  // EndSink runs even when the push failed and is told its result. A push error reaches the caller
  // unless EndSink itself returns something other than S_OK.
  return sink->EndSink(hr) == S_OK ? hr : E_FAIL;
}

HRESULT BitmapImage::GetThumbnail(UINT thumbWidth, UINT thumbHeight, IImage** thumbImage)
{
  if (!thumbImage)
    return E_INVALIDARG;
  *thumbImage = nullptr;
  if (thumbWidth == 0 || thumbHeight == 0)
    return E_INVALIDARG;
  // Zero sizes are already refused, so null here means a side above Allocate's limit.
  BitmapImage* thumb = Create(thumbWidth, thumbHeight);
  if (!thumb)
    return E_OUTOFMEMORY;
  // Each target pixel averages the source pixels it covers.
  Pixels& out = thumb->pixels_;
  for (UINT y = 0; y < thumbHeight; ++y) {
    // Covered rows run from y0 up to but not including y1. Shrinking 10 rows to 4 gives the ranges
    // 0-2, 2-5, 5-7 and 7-10, with no gap or overlap.
    const uint32_t y0 = static_cast<uint32_t>(uint64_t(y) * pixels_.height / thumbHeight);
    // When enlarging, both ends can fall on the same row; the maximum keeps at least one row, so n
    // below is never zero.
    const uint32_t y1 = std::max(y0 + 1, static_cast<uint32_t>(uint64_t(y + 1) * pixels_.height / thumbHeight));
    for (UINT x = 0; x < thumbWidth; ++x) {
      const uint32_t x0 = static_cast<uint32_t>(uint64_t(x) * pixels_.width / thumbWidth);
      const uint32_t x1 = std::max(x0 + 1, static_cast<uint32_t>(uint64_t(x + 1) * pixels_.width / thumbWidth));
      uint32_t sum[3] = {};
      for (uint32_t sy = y0; sy < y1; ++sy)
        for (uint32_t sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 3; ++c)
            sum[c] += pixels_.Row(sy)[3 * sx + c];
      const uint32_t n = (y1 - y0) * (x1 - x0);
      // Adding half of n rounds to nearest: a sum of 7 over 2 pixels gives 4, not 3.
      for (int c = 0; c < 3; ++c)
        out.Row(y)[3 * x + c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
    }
  }
  *thumbImage = static_cast<IImage*>(thumb);
  return S_OK;
}

HRESULT BitmapImage::Clone(const RECT* rect, IBitmapImage** outbmp, BOOL)
{
  RECT area{};
  if (!outbmp)
    return E_INVALIDARG;
  *outbmp = nullptr;
  if (!Area(rect, area))
    return E_INVALIDARG;
  BitmapImage* copy = Create(static_cast<UINT>(area.right - area.left), static_cast<UINT>(area.bottom - area.top));
  if (!copy)
    return E_OUTOFMEMORY;
  // Copied row by row because a narrower copy has its own stride.
  for (LONG y = area.top; y < area.bottom; ++y)
    std::memcpy(copy->pixels_.Row(static_cast<uint32_t>(y - area.top)),
                pixels_.Row(static_cast<uint32_t>(y)) + 3 * area.left, 3 * static_cast<size_t>(area.right - area.left));
  *outbmp = static_cast<IBitmapImage*>(copy);
  return S_OK;
}

// Accepts a picture of exactly this size and writes back the pixel format the pusher must deliver.
HRESULT BitmapImage::BeginSink(ImageInfo* info, RECT*)
{
  if (!info || info->Width != pixels_.width || info->Height != pixels_.height)
    return E_INVALIDARG;
  info->PixelFormat = PixelFormat24bppRGB;
  return S_OK;
}

// The status is ignored: rows already pushed stay in the bitmap after a failed decode.
HRESULT BitmapImage::EndSink(HRESULT) { return S_OK; }

// The pusher writes directly into the picture and must call ReleasePixelDataBuffer, or later locks
// and pushes fail.
HRESULT BitmapImage::GetPixelDataBuffer(const RECT* rect, PixelFormatID pixelFormat, BOOL, BitmapData* data)
{
  return LockBits(rect, ImageLockModeWrite, pixelFormat, data);
}

HRESULT BitmapImage::ReleasePixelDataBuffer(const BitmapData* data) { return UnlockBits(data); }

HRESULT BitmapImage::PushPixelData(const RECT* rect, BitmapData* data, BOOL)
{
  if (!data || data->PixelFormat != PixelFormat24bppRGB)
    return E_INVALIDARG;
  BitmapData target{};
  HRESULT hr = LockBits(rect, ImageLockModeWrite, PixelFormat24bppRGB, &target);
  if (FAILED(hr))
    return hr;
  // Compared after locking, since LockBits has by then resolved a null rectangle to the full size.
  // The unlock before returning matters: without it the bitmap would stay locked.
  if (target.Width != data->Width || target.Height != data->Height) {
    UnlockBits(&target);
    return E_INVALIDARG;
  }
  CopyBitmapData(*data, target);
  return UnlockBits(&target);
}

HRESULT BitmapImage::PushRawData(const void*, UINT) { return E_NOTIMPL; }

HRESULT BitmapImage::GetPropertyBuffer(UINT, PropertyItem**) { return E_NOTIMPL; }

HRESULT BitmapImage::PushPropertyItems(UINT, UINT, PropertyItem*, BOOL) { return E_NOTIMPL; }

// Copies the overlap of the two sizes, three bytes a pixel, leaving row padding alone. Each side
// moves by its own stride, and the signed arithmetic lets a stride be negative for bottom-up rows.
void CopyBitmapData(const BitmapData& from, BitmapData& to)
{
  for (UINT y = 0; y < from.Height && y < to.Height; ++y)
    std::memcpy(static_cast<uint8_t*>(to.Scan0) + static_cast<ptrdiff_t>(y) * to.Stride,
                static_cast<const uint8_t*>(from.Scan0) + static_cast<ptrdiff_t>(y) * from.Stride,
                3 * static_cast<size_t>(std::min(from.Width, to.Width)));
}

}  // namespace imaging

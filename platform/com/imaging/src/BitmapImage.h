// A 24-bit bitmap in memory: the bitmap, image, clone and sink interfaces
// over one picture. Decoding into its sink fills it.
#pragma once

#include <mutex>

#include "ComObject.h"
#include "Pixels.h"

namespace imaging {

class BitmapImage final : public IBitmapImage,
                          public IImage,
                          public IBasicBitmapOps,
                          public IImageSink,
                          public RefCounted<BitmapImage> {
public:
  explicit BitmapImage(Pixels pixels, GUID rawFormat = ImageFormatMemoryBMP);

  // A new bitmap of that size, black; null for a size it cannot hold.
  static BitmapImage* Create(UINT width, UINT height);
  const Pixels& GetPixels() const { return pixels_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

  // IBitmapImage
  HRESULT STDMETHODCALLTYPE GetSize(SIZE* size) override;
  HRESULT STDMETHODCALLTYPE GetPixelFormatID(PixelFormatID* pixelFormat) override;
  HRESULT STDMETHODCALLTYPE LockBits(const RECT* rect, UINT flags, PixelFormatID pixelFormat,
                                     BitmapData* lockedBitmapData) override;
  HRESULT STDMETHODCALLTYPE UnlockBits(const BitmapData* lockedBitmapData) override;
  HRESULT STDMETHODCALLTYPE GetPalette(ColorPalette** palette) override;
  HRESULT STDMETHODCALLTYPE SetPalette(const ColorPalette* palette) override;

  // IImage
  HRESULT STDMETHODCALLTYPE GetPhysicalDimension(SIZE* size) override;
  HRESULT STDMETHODCALLTYPE GetImageInfo(ImageInfo* imageInfo) override;
  HRESULT STDMETHODCALLTYPE SetImageFlags(UINT flags) override;
  HRESULT STDMETHODCALLTYPE Draw(HDC hdc, const RECT* dstRect, const RECT* srcRect) override;
  HRESULT STDMETHODCALLTYPE PushIntoSink(IImageSink* sink) override;
  HRESULT STDMETHODCALLTYPE GetThumbnail(UINT thumbWidth, UINT thumbHeight, IImage** thumbImage) override;

  // IBasicBitmapOps
  HRESULT STDMETHODCALLTYPE Clone(const RECT* rect, IBitmapImage** outbmp, BOOL bNeedCloneProperty) override;

  // IImageSink: takes pictures of its own size.
  HRESULT STDMETHODCALLTYPE BeginSink(ImageInfo* imageInfo, RECT* subarea) override;
  HRESULT STDMETHODCALLTYPE EndSink(HRESULT statusCode) override;
  HRESULT STDMETHODCALLTYPE GetPixelDataBuffer(const RECT* rect, PixelFormatID pixelFormat, BOOL lastPass,
                                               BitmapData* bitmapData) override;
  HRESULT STDMETHODCALLTYPE ReleasePixelDataBuffer(const BitmapData* bitmapData) override;
  HRESULT STDMETHODCALLTYPE PushPixelData(const RECT* rect, BitmapData* bitmapData, BOOL lastPass) override;
  HRESULT STDMETHODCALLTYPE PushRawData(const void* buffer, UINT bufsize) override;
  HRESULT STDMETHODCALLTYPE GetPropertyBuffer(UINT uiTotalBufferSize, PropertyItem** ppBuffer) override;
  HRESULT STDMETHODCALLTYPE PushPropertyItems(UINT numOfItems, UINT uiTotalBufferSize, PropertyItem* item,
                                              BOOL fICCProfileChanged) override;

private:
  ~BitmapImage() = default;
  friend class RefCounted<BitmapImage>;
  // The rectangle inside the picture, or false.
  bool Area(const RECT* rect, RECT& area) const;

  Pixels pixels_;
  GUID rawFormat_;
  std::mutex lock_;
  bool locked_ = false;
};

// Copies rows of 24-bit pixels from one lock into another of the same size.
void CopyBitmapData(const BitmapData& from, BitmapData& to);

}  // namespace imaging

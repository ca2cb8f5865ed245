// An encoder of one format into a stream or a file. It is its own sink:
// the picture and the property items pushed into it are written when the
// encoder is terminated.
#pragma once

#include <string>

#include "ComObject.h"
#include "Pixels.h"

namespace imaging {

// The two interfaces share one reference count, so a single AddRef and Release serve both. A
// target is needed before TerminateEncoder: a stream from InitEncoder or a path from SetFile. If
// both are set, the stream is used.
class ImageEncoder final : public IImageEncoder, public IImageSink, public RefCounted<ImageEncoder> {
public:
  // The format stays fixed, and decides which parameters and property items are accepted later.
  explicit ImageEncoder(Format format) : format_(format) {}
  // The file is written (created or replaced) at TerminateEncoder.
  void SetFile(std::u16string path) { path_ = std::move(path); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

  // Takes a reference to the stream and refuses a second one while the first is held.
  HRESULT STDMETHODCALLTYPE InitEncoder(IStream* stream) override;
  HRESULT STDMETHODCALLTYPE TerminateEncoder() override;
  HRESULT STDMETHODCALLTYPE GetEncodeSink(IImageSink** sink) override;
  HRESULT STDMETHODCALLTYPE SetFrameDimension(const GUID* dimensionID) override;
  HRESULT STDMETHODCALLTYPE GetEncoderParameterListSize(UINT* size) override;
  HRESULT STDMETHODCALLTYPE GetEncoderParameterList(UINT size, EncoderParameters* params) override;
  HRESULT STDMETHODCALLTYPE SetEncoderParameters(const EncoderParameters* param) override;

  HRESULT STDMETHODCALLTYPE BeginSink(ImageInfo* imageInfo, RECT* subarea) override;
  HRESULT STDMETHODCALLTYPE EndSink(HRESULT statusCode) override;
  HRESULT STDMETHODCALLTYPE SetPalette(const ColorPalette* palette) override;
  // The encoder lends out no buffer of its own; a source has to bring its pixels to PushPixelData.
  HRESULT STDMETHODCALLTYPE GetPixelDataBuffer(const RECT* rect, PixelFormatID pixelFormat, BOOL lastPass,
                                               BitmapData* bitmapData) override;
  HRESULT STDMETHODCALLTYPE ReleasePixelDataBuffer(const BitmapData* bitmapData) override;
  HRESULT STDMETHODCALLTYPE PushPixelData(const RECT* rect, BitmapData* bitmapData, BOOL lastPass) override;
  HRESULT STDMETHODCALLTYPE PushRawData(const void* buffer, UINT bufsize) override;
  HRESULT STDMETHODCALLTYPE GetPropertyBuffer(UINT uiTotalBufferSize, PropertyItem** ppBuffer) override;
  HRESULT STDMETHODCALLTYPE PushPropertyItems(UINT numOfItems, UINT uiTotalBufferSize, PropertyItem* item,
                                              BOOL fICCProfileChanged) override;

private:
  // Private, so the object goes only through its last Release.
  ~ImageEncoder();
  friend class RefCounted<ImageEncoder>;
  bool Encode(std::vector<uint8_t>& out) const;
  HRESULT Write(const std::vector<uint8_t>& bytes);

  Format format_;
  // Used only when no stream is held.
  std::u16string path_;
  // A counted reference, released by TerminateEncoder or the destructor.
  IStream* stream_ = nullptr;
  // True between BeginSink and EndSink, the only time pixels are taken.
  bool begun_ = false;
  // Set by the first accepted push; without it TerminateEncoder writes nothing and fails.
  bool havePixels_ = false;
  bool terminated_ = false;
  Pixels pixels_;
  Properties properties_;
  // From 0 to 100, passed to the JPEG encoder.
  int quality_ = 75;
  // From 0 to 9, passed to the PNG encoder.
  int compression_ = 6;
};

}  // namespace imaging

// A decoder over a stream: the picture and its property items are read
// when the decoder is initialised; Decode pushes the picture into the sink
// that BeginDecode named.
#pragma once

#include "ComObject.h"
#include "Pixels.h"

namespace imaging {

// The whole stream from its start; false when it cannot be read.
bool ReadWholeStream(IStream* stream, std::vector<uint8_t>& bytes);
// Decodes the bytes of a JPEG, PNG or BMP file.
bool DecodeFile(const std::vector<uint8_t>& bytes, Format& format, Pixels& pixels, Properties& properties);

// Starts with one reference, which belongs to its creator. InitDecoder must succeed before
// GetImageInfo, GetThumbnail or BeginDecode will work. Only the reference count is atomic: the
// other fields have no lock, so threads sharing a decoder must take turns.
class ImageDecoder final : public IImageDecoder, public RefCounted<ImageDecoder> {
public:
  ImageDecoder() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

  HRESULT STDMETHODCALLTYPE InitDecoder(IStream* stream, DecoderInitFlag flags) override;
  HRESULT STDMETHODCALLTYPE TerminateDecoder() override;
  HRESULT STDMETHODCALLTYPE BeginDecode(IImageSink* sink, IPropertySetStorage* newPropSet) override;
  HRESULT STDMETHODCALLTYPE Decode() override;
  HRESULT STDMETHODCALLTYPE EndDecode(HRESULT statusCode) override;
  HRESULT STDMETHODCALLTYPE GetFrameDimensionsCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetFrameDimensionsList(GUID* dimensionIDs, UINT count) override;
  HRESULT STDMETHODCALLTYPE GetFrameCount(const GUID* dimensionID, UINT* count) override;
  // Accepts frame 0 only, whatever dimension is named.
  HRESULT STDMETHODCALLTYPE SelectActiveFrame(const GUID* dimensionID, UINT frameIndex) override;
  HRESULT STDMETHODCALLTYPE GetImageInfo(ImageInfo* imageInfo) override;
  HRESULT STDMETHODCALLTYPE GetThumbnail(UINT thumbWidth, UINT thumbHeight, IImage** thumbImage) override;
  HRESULT STDMETHODCALLTYPE QueryDecoderParam(GUID guid) override;
  HRESULT STDMETHODCALLTYPE SetDecoderParam(GUID guid, UINT length, void* value) override;
  HRESULT STDMETHODCALLTYPE GetPropertyCount(UINT* numOfProperty) override;
  HRESULT STDMETHODCALLTYPE GetPropertyIdList(UINT numOfProperty, PROPID* list) override;
  HRESULT STDMETHODCALLTYPE GetPropertyItemSize(PROPID propId, UINT* size) override;
  HRESULT STDMETHODCALLTYPE GetPropertyItem(PROPID propId, UINT propSize, PropertyItem* buffer) override;
  HRESULT STDMETHODCALLTYPE GetPropertySize(UINT* totalBufferSize, UINT* numProperties) override;
  HRESULT STDMETHODCALLTYPE GetAllPropertyItems(UINT totalBufferSize, UINT numProperties,
                                                PropertyItem* allItems) override;
  // This and SetPropertyItem change the items in memory; the source stream is not written.
  HRESULT STDMETHODCALLTYPE RemovePropertyItem(PROPID propId) override;
  HRESULT STDMETHODCALLTYPE SetPropertyItem(PropertyItem item) override;

private:
  // Private, so that outside code cannot delete the object or put it on the stack; the friend
  // declaration lets ReleaseImpl reach it.
  ~ImageDecoder();
  friend class RefCounted<ImageDecoder>;
  // Null when no item has the id.
  const Property* Find(PROPID id) const;

  // True from a successful InitDecoder until TerminateDecoder.
  bool ready_ = false;
  // Found from the file's content, and turned into the format GUID for image information and
  // thumbnails.
  Format format_ = Format::Unknown;
  Pixels pixels_;
  Properties properties_;
  // A counted reference, taken in BeginDecode and given up in EndDecode or the destructor; null
  // means there is no sink to push into.
  IImageSink* sink_ = nullptr;
};

}  // namespace imaging

/*
 * Turns a stream holding a JPEG, PNG or BMP file into pixels and property items in memory, then
 * answers questions about them or pushes the picture into a sink. InitDecoder reads and decodes
 * the whole stream at once, so later calls work on the stored copy and not on the stream. A push
 * runs in the order BeginDecode, Decode, EndDecode, with a reference to the sink held from the
 * first to the last. The reading and decoding steps are free functions, so the factory can build
 * images without a decoder object.
 */
#include "ImageDecoder.h"

#include "BitmapImage.h"
#include "Codecs.h"
#include "PropertyBuffer.h"

namespace imaging {

namespace {

GUID FormatGuid(Format format)
{
  switch (format) {
  case Format::Jpeg:
    return ImageFormatJPEG;
  case Format::Png:
    return ImageFormatPNG;
  case Format::Bmp:
    return ImageFormatBMP;
  default:
    return GUID_NULL;
  }
}

}  // namespace

// The seek to the end gives the size and the second seek goes back to the start, so the position
// before the call does not matter. Sizes above 1 << 30 bytes (1 GiB) are refused before memory is
// reserved.
bool ReadWholeStream(IStream* stream, std::vector<uint8_t>& bytes)
{
  LARGE_INTEGER zero{};
  ULARGE_INTEGER end{};
  if (!stream || FAILED(stream->Seek(zero, STREAM_SEEK_END, &end)) || end.QuadPart > (1ull << 30) ||
      FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)))
    return false;
  bytes.resize(static_cast<size_t>(end.QuadPart));
  ULONG read = 0;
  // An empty stream skips the read and succeeds with no bytes. Otherwise one Read must deliver
  // everything: 999 bytes out of 1000 count as a failure.
  if (!bytes.empty() &&
      (FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) || read != bytes.size()))
    return false;
  return true;
}

bool DecodeFile(const std::vector<uint8_t>& bytes, Format& format, Pixels& pixels, Properties& properties)
{
  format = Sniff(bytes.data(), bytes.size());
  switch (format) {
  case Format::Jpeg:
    return DecodeJpeg(bytes.data(), bytes.size(), pixels, properties);
  case Format::Png:
    return DecodePng(bytes.data(), bytes.size(), pixels, properties);
  case Format::Bmp:
    return DecodeBmp(bytes.data(), bytes.size(), pixels);
  default:
    return false;
  }
}

// A sink is still held here if EndDecode did not follow BeginDecode.
ImageDecoder::~ImageDecoder()
{
  if (sink_)
    sink_->Release();
}

HRESULT ImageDecoder::QueryInterface(REFIID riid, void** ppv)
{
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, __uuidof(IImageDecoder)))
    return E_NOINTERFACE;
  *ppv = static_cast<IImageDecoder*>(this);
  AddRef();
  return S_OK;
}

HRESULT ImageDecoder::InitDecoder(IStream* stream, DecoderInitFlag)
{
  std::vector<uint8_t> bytes;
  // A second call is refused until TerminateDecoder clears the flag.
  if (ready_)
    return E_FAIL;
  if (!ReadWholeStream(stream, bytes))
    return E_INVALIDARG;
  if (!DecodeFile(bytes, format_, pixels_, properties_))
    return E_FAIL;
  // Set only after a full decode, so a failed call leaves the decoder unready.
  ready_ = true;
  return S_OK;
}

HRESULT ImageDecoder::TerminateDecoder()
{
  ready_ = false;
  return S_OK;
}

HRESULT ImageDecoder::BeginDecode(IImageSink* sink, IPropertySetStorage*)
{
  if (!ready_ || !sink)
    return E_INVALIDARG;
  if (sink_)
    sink_->Release();
  sink_ = sink;
  sink_->AddRef();
  return S_OK;
}

HRESULT ImageDecoder::Decode()
{
  if (!sink_)
    return E_FAIL;
  ImageInfo info{};
  GetImageInfo(&info);
  HRESULT hr = sink_->BeginSink(&info, nullptr);
  if (FAILED(hr))
    return hr;
  const RECT whole{0, 0, static_cast<LONG>(pixels_.width), static_cast<LONG>(pixels_.height)};
  // Points straight into pixels_ without a copy, so the address is good only while the decoder
  // keeps this picture.
  BitmapData data{pixels_.width,       pixels_.height,       static_cast<INT>(pixels_.stride),
                  PixelFormat24bppRGB, pixels_.bytes.data(), 0};
  return sink_->PushPixelData(&whole, &data, TRUE);
}

HRESULT ImageDecoder::EndDecode(HRESULT statusCode)
{
  if (!sink_)
    return E_FAIL;
  // The sink is told the status before its reference is dropped; another Decode then needs a new
  // BeginDecode.
  const HRESULT hr = sink_->EndSink(statusCode);
  sink_->Release();
  sink_ = nullptr;
  // A failure passed in by the caller wins over the sink's own result.
  return FAILED(statusCode) ? statusCode : hr;
}

HRESULT ImageDecoder::GetFrameDimensionsCount(UINT* count)
{
  if (!count)
    return E_INVALIDARG;
  *count = 1;
  return S_OK;
}

HRESULT ImageDecoder::GetFrameDimensionsList(GUID* ids, UINT count)
{
  if (!ids || count != 1)
    return E_INVALIDARG;
  // The one dimension has the null GUID as its id.
  ids[0] = GUID_NULL;
  return S_OK;
}

HRESULT ImageDecoder::GetFrameCount(const GUID*, UINT* count)
{
  if (!count)
    return E_INVALIDARG;
  *count = 1;
  return S_OK;
}

HRESULT ImageDecoder::SelectActiveFrame(const GUID*, UINT frameIndex) { return frameIndex == 0 ? S_OK : E_INVALIDARG; }

HRESULT ImageDecoder::GetImageInfo(ImageInfo* info)
{
  if (!info || !ready_)
    return E_INVALIDARG;
  *info = InfoOf(pixels_, FormatGuid(format_));
  return S_OK;
}

HRESULT ImageDecoder::GetThumbnail(UINT thumbWidth, UINT thumbHeight, IImage** thumbImage)
{
  if (!ready_)
    return E_FAIL;
  // Scaling is left to a temporary image made from the stored picture; its reference is dropped
  // whether or not the thumbnail succeeds.
  auto* whole = new BitmapImage(pixels_, FormatGuid(format_));
  const HRESULT hr = whole->GetThumbnail(thumbWidth, thumbHeight, thumbImage);
  whole->Release();
  return hr;
}

HRESULT ImageDecoder::QueryDecoderParam(GUID) { return E_NOTIMPL; }
HRESULT ImageDecoder::SetDecoderParam(GUID, UINT, void*) { return E_NOTIMPL; }

// The pointer leads into properties_, so it must not be kept across a call that sets or removes an
// item.
const Property* ImageDecoder::Find(PROPID id) const
{
  for (const Property& p : properties_)
    if (p.id == id)
      return &p;
  return nullptr;
}

HRESULT ImageDecoder::GetPropertyCount(UINT* count)
{
  if (!count)
    return E_INVALIDARG;
  *count = static_cast<UINT>(properties_.size());
  return S_OK;
}

HRESULT ImageDecoder::GetPropertyIdList(UINT count, PROPID* list)
{
  // The count must match exactly; a longer list is refused as well as a shorter one.
  if (!list || count != properties_.size())
    return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i)
    list[i] = properties_[i].id;
  return S_OK;
}

HRESULT ImageDecoder::GetPropertyItemSize(PROPID id, UINT* size)
{
  const Property* p = Find(id);
  if (!size)
    return E_INVALIDARG;
  if (!p)
    return E_FAIL;
  *size = static_cast<UINT>(sizeof(PropertyItem) + p->value.size());
  return S_OK;
}

HRESULT ImageDecoder::GetPropertyItem(PROPID id, UINT size, PropertyItem* buffer)
{
  const Property* p = Find(id);
  if (!p)
    return E_FAIL;
  // Wrapped as a list of one, so single items and the full set share the same filling code.
  return FillPropertyBuffer({*p}, size, 1, buffer);
}

HRESULT ImageDecoder::GetPropertySize(UINT* totalBufferSize, UINT* numProperties)
{
  if (!totalBufferSize || !numProperties)
    return E_INVALIDARG;
  *totalBufferSize = PropertyBufferSize(properties_);
  *numProperties = static_cast<UINT>(properties_.size());
  return S_OK;
}

HRESULT ImageDecoder::GetAllPropertyItems(UINT totalBufferSize, UINT numProperties, PropertyItem* allItems)
{
  return FillPropertyBuffer(properties_, totalBufferSize, numProperties, allItems);
}

HRESULT ImageDecoder::RemovePropertyItem(PROPID id)
{
  for (auto it = properties_.begin(); it != properties_.end(); ++it)
    if (it->id == id) {
      // Erasing invalidates the iterator, so the loop has to end here.
      properties_.erase(it);
      return S_OK;
    }
  return E_FAIL;
}

HRESULT ImageDecoder::SetPropertyItem(PropertyItem item)
{
  // Null is accepted as the value only when the length is 0.
  if (item.length > 0 && !item.value)
    return E_INVALIDARG;
  Properties one = ReadPropertyItems(1, &item);
  SetProperty(properties_, std::move(one.front()));
  return S_OK;
}

}  // namespace imaging

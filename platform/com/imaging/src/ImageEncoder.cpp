/*
 * Collects one picture and its property items in memory, then writes them as a JPEG, PNG or BMP
 * file in a single step. A source takes the sink from GetEncodeSink, sizes the picture with
 * BeginSink and fills it with PushPixelData. Nothing reaches the stream or file before
 * TerminateEncoder, which encodes the picture and passes the bytes to Write. After that call,
 * BeginSink and another TerminateEncoder are refused.
 */
#include "ImageEncoder.h"

#include "BitmapImage.h"
#include "Codecs.h"
#include "PropertyBuffer.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/handle.h"
#include "win/objbase.h"

namespace imaging {

// Reached with a stream still held when TerminateEncoder was not called; nothing is written in
// that case.
ImageEncoder::~ImageEncoder()
{
  if (stream_)
    stream_->Release();
}

HRESULT ImageEncoder::QueryInterface(REFIID riid, void** ppv)
{
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  // Both bases derive from IUnknown, so one must be chosen. Using the IImageEncoder side for each
  // IUnknown request keeps the object's COM identity the same pointer.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(IImageEncoder)))
    *ppv = static_cast<IImageEncoder*>(this);
  else if (IsEqualIID(riid, IID_IImageSink))
    *ppv = static_cast<IImageSink*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

HRESULT ImageEncoder::InitEncoder(IStream* stream)
{
  if (!stream || stream_)
    return E_INVALIDARG;
  stream_ = stream;
  stream_->AddRef();
  return S_OK;
}

bool ImageEncoder::Encode(std::vector<uint8_t>& out) const
{
  switch (format_) {
  case Format::Jpeg:
    return EncodeJpeg(pixels_, quality_, properties_, out);
  case Format::Png:
    return EncodePng(pixels_, compression_, properties_, out);
  case Format::Bmp:
    return EncodeBmp(pixels_, out);
  default:
    return false;
  }
}

HRESULT ImageEncoder::Write(const std::vector<uint8_t>& bytes)
{
  if (stream_) {
    ULONG written = 0;
    const HRESULT hr = stream_->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    // A short write that reports no error is treated as a full medium.
    return FAILED(hr) ? hr : (written == bytes.size() ? S_OK : STG_E_MEDIUMFULL);
  }
  HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return HRESULT_FROM_WIN32(GetLastError());
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // Taken before CloseHandle and DeleteFileW, which may change the last error.
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok || written != bytes.size()) {
    // Leaves no partial file behind. CREATE_ALWAYS has already emptied an existing file, so its
    // earlier content is gone too.
    DeleteFileW(path_.c_str());
    return ok ? STG_E_MEDIUMFULL : HRESULT_FROM_WIN32(error);
  }
  return S_OK;
}

HRESULT ImageEncoder::TerminateEncoder()
{
  if (terminated_)
    return E_FAIL;
  // Set before the work starts, so a failed encode or write cannot be repeated on this object.
  terminated_ = true;
  HRESULT hr = E_FAIL;
  std::vector<uint8_t> bytes;
  if (havePixels_ && Encode(bytes))
    hr = Write(bytes);
  if (stream_) {
    stream_->Release();
    stream_ = nullptr;
  }
  return hr;
}

HRESULT ImageEncoder::GetEncodeSink(IImageSink** sink)
{
  if (!sink)
    return E_INVALIDARG;
  *sink = static_cast<IImageSink*>(this);
  // The sink is the encoder itself, so whoever holds the sink keeps the encoder alive.
  AddRef();
  return S_OK;
}

HRESULT ImageEncoder::SetFrameDimension(const GUID*) { return S_OK; }

HRESULT ImageEncoder::GetEncoderParameterListSize(UINT*) { return E_NOTIMPL; }

HRESULT ImageEncoder::GetEncoderParameterList(UINT, EncoderParameters*) { return E_NOTIMPL; }

HRESULT ImageEncoder::SetEncoderParameters(const EncoderParameters* param)
{
  if (!param)
    return E_INVALIDARG;
  // Gathered in locals and stored once the whole list has passed. A quality of 90 followed by a
  // compression of 12 returns E_INVALIDARG and leaves both settings as they were.
  int quality = quality_;
  int compression = compression_;
  for (UINT i = 0; i < param->Count; ++i) {
    const EncoderParameter& p = param->Parameter[i];
    if (p.NumberOfValues != 1 || p.Type != EncoderParameterValueTypeLong || !p.Value)
      return E_INVALIDARG;
    const auto value = *static_cast<const ULONG*>(p.Value);
    if (IsEqualGUID(p.Guid, EncoderQuality) && format_ == Format::Jpeg && value <= 100)
      quality = static_cast<int>(value);
    else if (IsEqualGUID(p.Guid, EncoderCompression) && format_ != Format::Bmp && value <= 9)
      compression = static_cast<int>(value);
    else
      return E_INVALIDARG;
  }
  quality_ = quality;
  compression_ = compression;
  return S_OK;
}

HRESULT ImageEncoder::BeginSink(ImageInfo* info, RECT*)
{
  if (!info || terminated_ || !pixels_.Allocate(info->Width, info->Height))
    return E_INVALIDARG;
  // Tells the source the one pixel format that PushPixelData accepts.
  info->PixelFormat = PixelFormat24bppRGB;
  begun_ = true;
  return S_OK;
}

HRESULT ImageEncoder::EndSink(HRESULT statusCode)
{
  begun_ = false;
  return statusCode;
}

HRESULT ImageEncoder::SetPalette(const ColorPalette*) { return E_NOTIMPL; }

HRESULT ImageEncoder::GetPixelDataBuffer(const RECT*, PixelFormatID, BOOL, BitmapData*) { return E_NOTIMPL; }

HRESULT ImageEncoder::ReleasePixelDataBuffer(const BitmapData*) { return E_NOTIMPL; }

HRESULT ImageEncoder::PushPixelData(const RECT* rect, BitmapData* data, BOOL)
{
  if (!begun_ || !data || data->PixelFormat != PixelFormat24bppRGB)
    return E_INVALIDARG;
  // Without a rectangle the data goes to the top left corner.
  const LONG left = rect ? rect->left : 0;
  const LONG top = rect ? rect->top : 0;
  // Added in 64 bits so that a huge width cannot wrap round and pass. In a picture 100 pixels
  // wide, left 90 takes a width of 10, but 11 gives 101 and is refused.
  if (left < 0 || top < 0 || left + static_cast<int64_t>(data->Width) > pixels_.width ||
      top + static_cast<int64_t>(data->Height) > pixels_.height)
    return E_INVALIDARG;
  // Describes the area from (left, top) to the bottom right corner. The stride stays that of the
  // full picture, so each row starts in the same column; at three bytes a pixel, left 10 begins 30
  // bytes into the row.
  BitmapData target{pixels_.width - static_cast<UINT>(left),
                    pixels_.height - static_cast<UINT>(top),
                    static_cast<INT>(pixels_.stride),
                    PixelFormat24bppRGB,
                    pixels_.Row(static_cast<uint32_t>(top)) + 3 * left,
                    0};
  CopyBitmapData(*data, target);
  havePixels_ = true;
  return S_OK;
}

HRESULT ImageEncoder::PushRawData(const void*, UINT) { return E_NOTIMPL; }

HRESULT ImageEncoder::GetPropertyBuffer(UINT uiTotalBufferSize, PropertyItem** ppBuffer)
{
  if (!ppBuffer)
    return E_INVALIDARG;
  *ppBuffer = static_cast<PropertyItem*>(CoTaskMemAlloc(uiTotalBufferSize));
  return *ppBuffer ? S_OK : E_OUTOFMEMORY;
}

HRESULT ImageEncoder::PushPropertyItems(UINT numOfItems, UINT, PropertyItem* items, BOOL)
{
  if (format_ == Format::Bmp)
    return E_NOTIMPL;
  if (numOfItems > 0 && !items)
    return E_INVALIDARG;
  // Items from several calls add up, as each goes through SetProperty into the same list.
  for (Property& p : ReadPropertyItems(numOfItems, items))
    SetProperty(properties_, std::move(p));
  return S_OK;
}

}  // namespace imaging

// The imaging factory: images from streams, files and buffers, new bitmaps,
// decoders and encoders of the built-in codecs, and the codec lists.
#include <cstring>

#include "BitmapImage.h"
#include "CodecList.h"
#include "ComObject.h"
#include "ImageDecoder.h"
#include "ImageEncoder.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/handle.h"
#include "win/heap.h"
#include "win/objbase.h"

namespace imaging {

namespace {

// Keeps no state besides its reference count, so one call does not influence the next. The methods
// that read a picture all end in FromBytes. New objects are handed out with the reference they
// were created with, so no AddRef follows and the caller has to release them.
class ImagingFactory final : public IImagingFactory, public RefCounted<ImagingFactory> {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    if (!ppv)
      return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IImagingFactory))
      return E_NOINTERFACE;
    *ppv = static_cast<IImagingFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

  HRESULT STDMETHODCALLTYPE CreateImageFromStream(IStream* stream, IImage** image) override
  {
    if (!image)
      return E_INVALIDARG;
    *image = nullptr;
    std::vector<uint8_t> bytes;
    // Everything is read before the call returns, so the image does not need the stream
    // afterwards.
    if (!ReadWholeStream(stream, bytes))
      return E_INVALIDARG;
    return FromBytes(bytes, image);
  }

  HRESULT STDMETHODCALLTYPE CreateImageFromFile(const WCHAR* filename, IImage** image) override
  {
    if (!image || !filename)
      return E_INVALIDARG;
    *image = nullptr;
    // Other readers may open the file meanwhile, but writers may not.
    HANDLE file = CreateFileW(filename, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      return HRESULT_FROM_WIN32(GetLastError());
    std::vector<uint8_t> bytes(GetFileSize(file, nullptr));
    DWORD read = 0;
    // An empty file skips ReadFile; read is still 0 and matches the size, so FromBytes decides the
    // result.
    const BOOL ok = bytes.empty() || ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    // Closed before the result is checked, so the handle is freed on both paths.
    CloseHandle(file);
    if (!ok || read != bytes.size())
      return E_FAIL;
    return FromBytes(bytes, image);
  }

  // The disposal flag takes effect only on success. After a failure the buffer is untouched and
  // still belongs to the caller, who has to free it.
  HRESULT STDMETHODCALLTYPE CreateImageFromBuffer(const void* buffer, UINT size, BufferDisposalFlag disposal,
                                                  IImage** image) override
  {
    if (!image || !buffer)
      return E_INVALIDARG;
    *image = nullptr;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const HRESULT hr = FromBytes(std::vector<uint8_t>(bytes, bytes + size), image);
    // The picture is copied, so the buffer goes at once.
    if (SUCCEEDED(hr) && disposal == BufferDisposalFlagGlobalFree)
      GlobalFree(const_cast<void*>(buffer));
    else if (SUCCEEDED(hr) && disposal == BufferDisposalFlagCoTaskMemFree)
      CoTaskMemFree(const_cast<void*>(buffer));
    return hr;
  }

  HRESULT STDMETHODCALLTYPE CreateNewBitmap(UINT width, UINT height, PixelFormatID pixelFormat,
                                            IBitmapImage** bitmap) override
  {
    if (!bitmap)
      return E_INVALIDARG;
    *bitmap = nullptr;
    if (pixelFormat != PixelFormat24bppRGB)
      return E_INVALIDARG;
    // No bitmap from Create is reported as a bad argument, like a wrong pixel format.
    BitmapImage* made = BitmapImage::Create(width, height);
    if (!made)
      return E_INVALIDARG;
    *bitmap = static_cast<IBitmapImage*>(made);
    return S_OK;
  }

  // The copy is made by asking the source image for a thumbnail of the wanted size, so it works
  // through IImage alone; the interpolation hint is ignored.
  HRESULT STDMETHODCALLTYPE CreateBitmapFromImage(IImage* image, UINT width, UINT height, PixelFormatID pixelFormat,
                                                  InterpolationHint, IBitmapImage** bitmap) override
  {
    if (!image || !bitmap || pixelFormat != PixelFormat24bppRGB)
      return E_INVALIDARG;
    *bitmap = nullptr;
    IImage* scaled = nullptr;
    HRESULT hr = image->GetThumbnail(width, height, &scaled);
    if (FAILED(hr))
      return hr;
    // A successful QueryInterface takes a reference of its own for the caller, so the one on
    // scaled is dropped in either case.
    hr = scaled->QueryInterface(IID_IBitmapImage, reinterpret_cast<void**>(bitmap));
    scaled->Release();
    return hr;
  }

  HRESULT STDMETHODCALLTYPE CreateBitmapFromBuffer(BitmapData* data, IBitmapImage** bitmap) override
  {
    if (!data || !bitmap || !data->Scan0 || data->PixelFormat != PixelFormat24bppRGB)
      return E_INVALIDARG;
    *bitmap = nullptr;
    BitmapImage* made = BitmapImage::Create(data->Width, data->Height);
    if (!made)
      return E_INVALIDARG;
    // The pixels go in as one push over the full area, the same call a decoder makes on its sink.
    const RECT whole{0, 0, static_cast<LONG>(data->Width), static_cast<LONG>(data->Height)};
    const HRESULT hr = made->PushPixelData(&whole, data, TRUE);
    if (FAILED(hr)) {
      // Not handed out yet, so its only reference has to be dropped here.
      made->Release();
      return hr;
    }
    *bitmap = static_cast<IBitmapImage*>(made);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateImageDecoder(IStream* stream, DecoderInitFlag flags, IImageDecoder** decoder) override
  {
    if (!decoder)
      return E_INVALIDARG;
    *decoder = nullptr;
    auto* made = new ImageDecoder();
    // The stream is read and decoded at this point, so a caller who gets a decoder can begin
    // decoding at once.
    const HRESULT hr = made->InitDecoder(stream, flags);
    if (FAILED(hr)) {
      made->Release();
      return hr;
    }
    *decoder = made;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateImageEncoderToStream(const CLSID* clsid, IStream* stream,
                                                       IImageEncoder** encoder) override
  {
    if (!encoder || !clsid || !stream)
      return E_INVALIDARG;
    *encoder = nullptr;
    // The class id serves only to find the codec's format, which is all the encoder is built from.
    const Codec* codec = FindEncoder(*clsid);
    if (!codec)
      return REGDB_E_CLASSNOTREG;
    auto* made = new ImageEncoder(codec->format);
    // The result needs no check: InitEncoder refuses a null stream or a second one, and neither
    // can occur on a new encoder here.
    made->InitEncoder(stream);
    *encoder = made;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateImageEncoderToFile(const CLSID* clsid, const WCHAR* filename,
                                                     IImageEncoder** encoder) override
  {
    if (!encoder || !clsid || !filename || !*filename)
      return E_INVALIDARG;
    *encoder = nullptr;
    const Codec* codec = FindEncoder(*clsid);
    if (!codec)
      return REGDB_E_CLASSNOTREG;
    auto* made = new ImageEncoder(codec->format);
    // Only the path is stored. The file is not opened yet, so a place that cannot be written shows
    // up as an error from TerminateEncoder.
    made->SetFile(filename);
    *encoder = made;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetInstalledDecoders(UINT* count, ImageCodecInfo** decoders) override
  {
    // The first argument chooses the list: false for decoders, true for encoders.
    return CodecInfoList(false, count, decoders);
  }

  HRESULT STDMETHODCALLTYPE GetInstalledEncoders(UINT* count, ImageCodecInfo** encoders) override
  {
    return CodecInfoList(true, count, encoders);
  }

  // The set of codecs cannot be changed through the factory.
  HRESULT STDMETHODCALLTYPE InstallImageCodec(const ImageCodecInfo*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UninstallImageCodec(const WCHAR*, UINT) override { return E_NOTIMPL; }

private:
  ~ImagingFactory() = default;
  friend class RefCounted<ImagingFactory>;

  // Decodes into local objects and moves the pixels into a new image. The property items are
  // dropped on return; an ImageDecoder is the way to reach them. On failure the image pointer is
  // not written, so it keeps the null set by the caller.
  static HRESULT FromBytes(const std::vector<uint8_t>& bytes, IImage** image)
  {
    Format format = Format::Unknown;
    Pixels pixels;
    Properties properties;
    if (!DecodeFile(bytes, format, pixels, properties))
      return E_FAIL;
    // DecodeFile succeeds for three formats only, so what is neither JPEG nor PNG must be BMP.
    const GUID raw = format == Format::Jpeg ? ImageFormatJPEG : format == Format::Png ? ImageFormatPNG : ImageFormatBMP;
    *image = static_cast<IImage*>(new BitmapImage(std::move(pixels), raw));
    return S_OK;
  }
};

}  // namespace

}  // namespace imaging

// Each call makes a separate factory, and its one reference belongs to the caller.
IImagingFactory* CreateImagingFactoryObject() { return new imaging::ImagingFactory(); }

// The instrument system's imaging library: the imaging factory (class
// ImagingFactory, an in-process server registered in the instrument's hive)
// with its JPEG, PNG and BMP codecs, 24-bit bitmaps, image sinks, encoder
// parameters and property items. Interfaces in the originals' slot order.
//
// What the stand-in does:
// - Decoders: JPEG (libjpeg), PNG (libpng), BMP (24- and 32-bit). Encoders:
//   JPEG, PNG, BMP. There is no GIF codec.
// - Every decoded image and every new bitmap is 24 bits per pixel, bytes in
//   the order blue, green, red (PixelFormat24bppRGB); other pixel formats
//   are refused with E_INVALIDARG.
// - Decode runs to the end in one call (never E_PENDING).
// - Property items: JPEG keeps them in an APP1 "Exif" block, PNG in an
//   "eXIf" chunk (both a little-endian TIFF directory); ASCII, BYTE, SHORT
//   and LONG items travel. BMP carries none (its sink refuses them).
// - Encoder parameters: compression (a number 0..9, zlib's level in PNG) and
//   quality (0..100, JPEG) of one 32-bit value each; PNG and BMP take
//   compression only, BMP none; others E_INVALIDARG.
#pragma once

#include "win/objidl.h"
#include "win/unknwn.h"

typedef ULONG PROPID;
typedef DWORD PixelFormatID;
typedef DWORD ARGB;

#define PixelFormat24bppRGB 0x00021808u
#define PixelFormat32bppARGB 0x0026200Au

// Lock flags of IBitmapImage::LockBits.
#define ImageLockModeRead 0x0001u
#define ImageLockModeWrite 0x0002u
#define ImageLockModeUserInputBuf 0x0004u

enum BufferDisposalFlag {
  BufferDisposalFlagNone,
  BufferDisposalFlagGlobalFree,
  BufferDisposalFlagCoTaskMemFree,
  BufferDisposalFlagUnmapView
};
enum InterpolationHint {
  InterpolationHintDefault,
  InterpolationHintNearestNeighbor,
  InterpolationHintBilinear,
  InterpolationHintAveraging,
  InterpolationHintBicubic
};
enum DecoderInitFlag { DecoderInitFlagNone = 0, DecoderInitFlagNoBlock = 1, DecoderInitFlagBuiltIn1st = 2 };

// Property types and tags.
#define PropertyTagTypeByte 1
#define PropertyTagTypeASCII 2
#define PropertyTagTypeShort 3
#define PropertyTagTypeLong 4
#define PropertyTagImageDescription 0x010E

// Encoder parameter value types.
#define EncoderParameterValueTypeLong 4

// Codec flags.
#define ImageCodecFlagsEncoder 0x00000001u
#define ImageCodecFlagsDecoder 0x00000002u
#define ImageCodecFlagsSupportBitmap 0x00000004u
#define ImageCodecFlagsBuiltin 0x00010000u

struct ImageInfo {
  GUID RawDataFormat;
  PixelFormatID PixelFormat;
  UINT Width;
  UINT Height;
  UINT TileWidth;
  UINT TileHeight;
  double Xdpi;
  double Ydpi;
  UINT Flags;
};

struct BitmapData {
  UINT Width;
  UINT Height;
  INT Stride;
  PixelFormatID PixelFormat;
  void* Scan0;
  UINT_PTR Reserved;
};

struct ColorPalette {
  UINT Flags;
  UINT Count;
  ARGB Entries[1];
};

// One block from CoTaskMemAlloc holds the array and its texts.
struct ImageCodecInfo {
  CLSID Clsid;
  GUID FormatID;
  const WCHAR* CodecName;
  const WCHAR* DllName;
  const WCHAR* FormatDescription;
  const WCHAR* FilenameExtension;
  const WCHAR* MimeType;
  DWORD Flags;
  DWORD Version;
  DWORD SigCount;
  DWORD SigSize;
  const BYTE* SigPattern;
  const BYTE* SigMask;
};

struct EncoderParameter {
  GUID Guid;
  ULONG NumberOfValues;
  ULONG Type;
  void* Value;
};

struct EncoderParameters {
  UINT Count;
  EncoderParameter Parameter[1];
};

struct PropertyItem {
  PROPID id;
  ULONG length;  // bytes of value
  WORD type;
  void* value;
};

struct IImageSink;
struct IImage;
struct IBitmapImage;
struct IImageDecoder;
struct IImageEncoder;
struct IPropertySetStorage;

struct IImagingFactory : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateImageFromStream(IStream* stream, IImage** image) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateImageFromFile(const WCHAR* filename, IImage** image) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateImageFromBuffer(const void* buffer, UINT size,
                                                          BufferDisposalFlag disposalFlag, IImage** image) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateNewBitmap(UINT width, UINT height, PixelFormatID pixelFormat,
                                                    IBitmapImage** bitmap) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateBitmapFromImage(IImage* image, UINT width, UINT height,
                                                          PixelFormatID pixelFormat, InterpolationHint hints,
                                                          IBitmapImage** bitmap) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateBitmapFromBuffer(BitmapData* bitmapData, IBitmapImage** bitmap) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateImageDecoder(IStream* stream, DecoderInitFlag flags,
                                                       IImageDecoder** decoder) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateImageEncoderToStream(const CLSID* clsid, IStream* stream,
                                                               IImageEncoder** encoder) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateImageEncoderToFile(const CLSID* clsid, const WCHAR* filename,
                                                             IImageEncoder** encoder) = 0;
  // The caller frees the array with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE GetInstalledDecoders(UINT* count, ImageCodecInfo** decoders) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInstalledEncoders(UINT* count, ImageCodecInfo** encoders) = 0;
  virtual HRESULT STDMETHODCALLTYPE InstallImageCodec(const ImageCodecInfo* codecInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE UninstallImageCodec(const WCHAR* codecName, UINT flags) = 0;
};
WIN_COM_UUID(IImagingFactory, 0x327ABDA7, 0x072B, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E)

struct IImage : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPhysicalDimension(SIZE* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetImageInfo(ImageInfo* imageInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetImageFlags(UINT flags) = 0;
  // Stretches the source rectangle (whole image when null) into dstRect.
  virtual HRESULT STDMETHODCALLTYPE Draw(HDC hdc, const RECT* dstRect, const RECT* srcRect) = 0;
  virtual HRESULT STDMETHODCALLTYPE PushIntoSink(IImageSink* sink) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetThumbnail(UINT thumbWidth, UINT thumbHeight, IImage** thumbImage) = 0;
};
WIN_COM_UUID(IImage, 0x327ABDA9, 0x072B, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E)

struct IBitmapImage : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetSize(SIZE* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelFormatID(PixelFormatID* pixelFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockBits(const RECT* rect, UINT flags, PixelFormatID pixelFormat,
                                             BitmapData* lockedBitmapData) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockBits(const BitmapData* lockedBitmapData) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPalette(ColorPalette** palette) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPalette(const ColorPalette* palette) = 0;
};
WIN_COM_UUID(IBitmapImage, 0x327ABDAA, 0x072B, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E)

struct IBasicBitmapOps : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Clone(const RECT* rect, IBitmapImage** outbmp, BOOL bNeedCloneProperty) = 0;
};
WIN_COM_UUID(IBasicBitmapOps, 0x327ABDAF, 0x072B, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E)

struct IImageDecoder : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE InitDecoder(IStream* stream, DecoderInitFlag flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE TerminateDecoder() = 0;
  virtual HRESULT STDMETHODCALLTYPE BeginDecode(IImageSink* sink, IPropertySetStorage* newPropSet) = 0;
  virtual HRESULT STDMETHODCALLTYPE Decode() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndDecode(HRESULT statusCode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameDimensionsCount(UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameDimensionsList(GUID* dimensionIDs, UINT count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameCount(const GUID* dimensionID, UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE SelectActiveFrame(const GUID* dimensionID, UINT frameIndex) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetImageInfo(ImageInfo* imageInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetThumbnail(UINT thumbWidth, UINT thumbHeight, IImage** thumbImage) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryDecoderParam(GUID guid) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDecoderParam(GUID guid, UINT length, void* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyCount(UINT* numOfProperty) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyIdList(UINT numOfProperty, PROPID* list) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyItemSize(PROPID propId, UINT* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyItem(PROPID propId, UINT propSize, PropertyItem* buffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertySize(UINT* totalBufferSize, UINT* numProperties) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAllPropertyItems(UINT totalBufferSize, UINT numProperties,
                                                        PropertyItem* allItems) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemovePropertyItem(PROPID propId) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPropertyItem(PropertyItem item) = 0;
};
WIN_COM_UUID(IImageDecoder, 0x327ABDAB, 0x072B, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E)

struct IImageEncoder : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE InitEncoder(IStream* stream) = 0;
  // Writes the image pushed into the sink; the stream is released.
  virtual HRESULT STDMETHODCALLTYPE TerminateEncoder() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEncodeSink(IImageSink** sink) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFrameDimension(const GUID* dimensionID) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEncoderParameterListSize(UINT* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEncoderParameterList(UINT size, EncoderParameters* params) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetEncoderParameters(const EncoderParameters* param) = 0;
};
WIN_COM_UUID(IImageEncoder, 0x327ABDAC, 0x072B, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E)

struct IImageSink : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE BeginSink(ImageInfo* imageInfo, RECT* subarea) = 0;
  virtual HRESULT STDMETHODCALLTYPE EndSink(HRESULT statusCode) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPalette(const ColorPalette* palette) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelDataBuffer(const RECT* rect, PixelFormatID pixelFormat, BOOL lastPass,
                                                       BitmapData* bitmapData) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleasePixelDataBuffer(const BitmapData* bitmapData) = 0;
  virtual HRESULT STDMETHODCALLTYPE PushPixelData(const RECT* rect, BitmapData* bitmapData, BOOL lastPass) = 0;
  virtual HRESULT STDMETHODCALLTYPE PushRawData(const void* buffer, UINT bufsize) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyBuffer(UINT uiTotalBufferSize, PropertyItem** ppBuffer) = 0;
  // Copies the items; the caller keeps its buffer.
  virtual HRESULT STDMETHODCALLTYPE PushPropertyItems(UINT numOfItems, UINT uiTotalBufferSize, PropertyItem* item,
                                                      BOOL fICCProfileChanged) = 0;
};
WIN_COM_UUID(IImageSink, 0x327ABDAE, 0x072B, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E)

inline constexpr CLSID CLSID_ImagingFactory = {
    0x327ABDA8, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
inline constexpr IID IID_IImagingFactory = __uuidof(IImagingFactory);
inline constexpr IID IID_IImage = __uuidof(IImage);
inline constexpr IID IID_IBitmapImage = __uuidof(IBitmapImage);
inline constexpr IID IID_IImageSink = __uuidof(IImageSink);
inline constexpr IID IID_IBasicBitmapOps = __uuidof(IBasicBitmapOps);

// Raw data formats of ImageInfo and ImageCodecInfo.
inline constexpr GUID ImageFormatMemoryBMP = {
    0xB96B3CAA, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
inline constexpr GUID ImageFormatBMP = {0xB96B3CAB, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
inline constexpr GUID ImageFormatJPEG = {0xB96B3CAE, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
inline constexpr GUID ImageFormatPNG = {0xB96B3CAF, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

// Encoder parameters.
inline constexpr GUID EncoderCompression = {
    0xE09D739D, 0xCCD4, 0x44EE, {0x8E, 0xBA, 0x3F, 0xBF, 0x8B, 0xE4, 0xFC, 0x58}};
inline constexpr GUID EncoderQuality = {0x1D5BE4B5, 0xFA4A, 0x452D, {0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB}};

#ifndef E_PENDING
#define E_PENDING WIN_HR(0x8000000A)
#endif

// The factory object itself, for the server's class factory and for tests
// that use the codecs without activation.
IImagingFactory* CreateImagingFactoryObject();

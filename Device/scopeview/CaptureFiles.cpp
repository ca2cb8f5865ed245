/*
 * Stores an inspection as one picture with its result text inside the file, and reads such files
 * back. ComposeCapture joins the analysed image and the plain frame into document.composedCapture,
 * which SaveImage encodes, so it has to run first. WriteDescription puts the summary into the file
 * as its image description, and ReadDescription takes it out for OpenCapture and ResultText.
 * OpenCapture splits the picture again and gives both halves to the document. Saving, writing a
 * description and listing encoders end by remaking the imaging factory, so a factory pointer must
 * not be kept across those calls.
 */
#include "CaptureFiles.h"

#include <cstring>

#include "CameraStreaming.h"
#include "ScopeviewResources.h"
#include "SummaryText.h"
#include "devui/BrantelVirtualKeyboard.h"
#include "devui/FatalAssertion.h"
#include "devui/HandleGuard.h"
#include "devui/Logging.h"
#include "devui/Message.h"
#include "devui/QuestionDialog.h"
#include "devui/StringUtils.h"
#include "devui/VirtualKeyboard.h"
#include "devui/WindowsPathUtils.h"
#include "utility/TLogFile.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/handle.h"
#include "win/heap.h"
#include "win/objbase.h"
#include "win/timeapi.h"

namespace {

constexpr const char* kAssertSource = "scopeviewDlg";

// Empty text is refused, so std::stoll in NextCaptureName gets at least one digit.
bool AllDigits(const CString& text)
{
  if (text.IsEmpty())
    return false;
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] < u'0' || text[i] > u'9')
      return false;
  return true;
}

// The whole file in a memory stream that owns its block; null on failure.
IStream* ReadFileIntoStream(const CString& path)
{
  // The file is read and closed before anything decodes it, so WriteDescription can replace the
  // same path while the stream is open.
  HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return nullptr;
  const DWORD size = GetFileSize(file, nullptr);
  HGLOBAL block = size == INVALID_FILE_SIZE ? nullptr : GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) {
    CloseHandle(file);
    return nullptr;
  }
  DWORD read = 0;
  const BOOL ok = ReadFile(file, GlobalLock(block), size, &read, nullptr);
  GlobalUnlock(block);
  CloseHandle(file);
  IStream* stream = nullptr;
  // A short read counts as a failure. The block is freed here because no stream owns it yet.
  if (!ok || read != size || FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
    GlobalFree(block);
    return nullptr;
  }
  return stream;
}

// The factory's encoders; the caller frees the list.
struct EncoderList {
  UINT count = 0;
  ImageCodecInfo* codecs = nullptr;
  // CoTaskMemFree accepts null, so a failed listing needs no check. A codec pointer taken from the
  // list is valid while the list lives.
  ~EncoderList() { CoTaskMemFree(codecs); }
};

HRESULT ListEncoders(CBitmapDocument& document, EncoderList& list)
{
  IImagingFactory* factory = document.GetImagingFactory();
  if (!factory)
    return E_NOINTERFACE;
  return factory->GetInstalledEncoders(&list.count, &list.codecs);
}

// Null on failure, after the document has noted the result and remade its imaging objects. The
// caller owns the bitmap.
IBitmapImage* NewBitmap(CBitmapDocument& document, UINT width, UINT height, PixelFormatID format)
{
  IBitmapImage* bitmap = nullptr;
  IImagingFactory* factory = document.GetImagingFactory();
  document.lastImagingResult = factory ? factory->CreateNewBitmap(width, height, format, &bitmap) : E_NOINTERFACE;
  if (FAILED(document.lastImagingResult)) {
    document.ReinitImaging();
    return nullptr;
  }
  return bitmap;
}

// A new bitmap of the given columns of the source.
IBitmapImage* CopyHalf(CBitmapDocument& document, IBitmapImage* source, LONG left, LONG width, LONG height,
                       PixelFormatID format)
{
  // The caller owns the copy and keeps the source. For a capture 1280 wide, OpenCapture asks for
  // left 0 and then left 640, both with width 640.
  IBitmapImage* half = NewBitmap(document, static_cast<UINT>(width), static_cast<UINT>(height), format);
  if (!half)
    return nullptr;
  BitmapData target{};
  HRESULT hr = half->LockBits(nullptr, ImageLockModeWrite, format, &target);
  if (SUCCEEDED(hr)) {
    hr = CopyPixels(target, source, RECT{left, 0, left + width, height}, 0);
    half->UnlockBits(&target);
  }
  if (FAILED(hr)) {
    FATAL_ASSERT_TEXT(!half->Release(), "!tempBitmap->Release()");
    return nullptr;
  }
  return half;
}

}  // namespace

// Answers one more than the largest number in use and does not fill gaps: Capture001 and
// Capture005 give Capture006. Three digits are the minimum, so Capture1000 follows 999.
CString NextCaptureName(const CString& folder)
{
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(folder + u"\\Capture*.png", &found);
  FATAL_ASSERT_TEXT(search != nullptr, "searchHandle");
  if (search == INVALID_HANDLE_VALUE)
    return u"Capture001";
  HandleGuard<&FindClose> guard(search);
  long long largest = 0;
  do {
    // In a do-while loop, continue goes on to the FindNextFileW test, so a skipped entry does not
    // end the search.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      continue;
    const CString name(found.cFileName);
    // "Capture", the number, ".png": numbers of any length count.
    if (name.GetLength() <= 11 || name.Right(4).CompareNoCase(u".png") != 0)
      continue;
    // The prefix takes 7 characters and the extension 4, so Capture012.png with its 14 leaves
    // "012", which counts as 12. The limit of 12 digits keeps the value within long long.
    const CString digits = name.Mid(7, name.GetLength() - 11);
    if (!AllDigits(digits) || digits.GetLength() > 12)
      continue;
    largest = std::max(largest, std::stoll(std::string(digits.GetString(), digits.GetString() + digits.GetLength())));
  } while (FindNextFileW(search, &found));
  CString next;
  next.Format(u"Capture%03lld", largest + 1);
  return next;
}

// Copies rows at 3 bytes per pixel, so the destination must be locked in a 24-bit layout. Rows
// stop at the smaller height; the caller must make sure that offsetX plus the source width fits.
// An offsetX of 640 starts 1920 bytes into each row.
HRESULT CopyPixels(BitmapData& destination, IBitmapImage* source, const RECT& sourceRect, LONG offsetX)
{
  if (!source)
    return E_INVALIDARG;
  BitmapData data{};
  const HRESULT hr = source->LockBits(&sourceRect, ImageLockModeRead, PixelFormat24bppRGB, &data);
  if (FAILED(hr))
    return hr;
  // Both sides step by their own Stride, as rows can be padded; the signed cast keeps the offset
  // right when a Stride is negative.
  for (UINT y = 0; y < data.Height && y < destination.Height; ++y)
    std::memcpy(static_cast<BYTE*>(destination.Scan0) + static_cast<ptrdiff_t>(y) * destination.Stride + 3 * offsetX,
                static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride, 3 * data.Width);
  return source->UnlockBits(&data);
}

// The analysed image goes to the left half and the plain frame to the right, the order OpenCapture
// expects: a frame of 640 by 480 gives a capture of 1280 by 480. Having no frame is S_OK too, so
// composed is what tells whether a capture was made. The lock keeps the streaming thread from
// swapping the images meanwhile.
HRESULT ComposeCapture(CBitmapDocument& document)
{
  CSingleLock guard(&document.lock, TRUE);
  document.composed = false;
  if (!document.frameImage)
    return S_OK;
  SIZE size{};
  PixelFormatID format = 0;
  document.frameImage->GetSize(&size);
  document.frameImage->GetPixelFormatID(&format);
  if (document.composedCapture) {
    IBitmapImage* old = document.composedCapture;
    document.composedCapture = nullptr;
    FATAL_ASSERT_TEXT(!old->Release(), "!pResultBitmap->Release()");
  }
  IBitmapImage* capture = NewBitmap(document, static_cast<UINT>(2 * size.cx), static_cast<UINT>(size.cy), format);
  if (!capture)
    return 1;
  BitmapData target{};
  HRESULT hr = capture->LockBits(nullptr, ImageLockModeWrite, format, &target);
  if (SUCCEEDED(hr)) {
    const RECT whole{0, 0, size.cx, size.cy};
    if (document.analysedImage)
      hr = CopyPixels(target, document.analysedImage, whole, 0);
    if (SUCCEEDED(hr))
      hr = CopyPixels(target, document.frameImage, whole, size.cx);
    capture->UnlockBits(&target);
  }
  document.lastImagingResult = hr;
  if (FAILED(hr)) {
    capture->Release();
    return hr;
  }
  document.composedCapture = capture;
  document.composed = true;
  return S_OK;
}

// Expects lower case without the dot. Other text, "jpg" included, gives an empty type, for which
// SaveImage finds no encoder and returns 1.
CString MimeTypeOfExtension(const CString& extension)
{
  if (extension == u"png")
    return u"image/png";
  if (extension == u"jpeg")
    return u"image/jpeg";
  if (extension == u"gif")
    return u"image/gif";
  if (extension == u"bmp")
    return u"image/bmp";
  return CString();
}

// Encodes composedCapture, asking for a name when none is given. The answer 1 stands for a
// cancelled name, a refused replacement, or a missing encoder or capture; it is not a FAILED
// value, so callers must compare with S_OK.
HRESULT SaveImage(CBitmapDocument& document, const CString& folder, const CString& extension, const CString& name,
                  CWnd* parent)
{
  CString fileName = name;
  if (fileName.IsEmpty()) {
    const FileNameParameters parameters(folder, extension, {}, false);
    const FileNameKeyboardResult typed =
        ShowFileNameKeyboard(parameters, LoadResourceString(IDS_SCOPE_SAVE_TITLE), u"temp", parent);
    if (!typed.accepted)
      return 1;
    fileName = typed.text;
  }
  CString path;
  path.Format(u"%s\\%s.%s", folder.GetString(), fileName.GetString(), extension.GetString());
  if (CWindowsPathUtils::IsExistentFile(path)) {
    CString question;
    question.Format(LoadResourceString(IDS_SCOPE_REPLACE).GetString(), fileName.GetString());
    if (!AskQuestion(question, u"", u"", u"")) {
      ShowMessageBoxEx(u"Error to Save", u"Error", 0, parent, true);
      return 1;
    }
  }
  const CString mime = MimeTypeOfExtension(extension);
  EncoderList encoders;
  HRESULT hr = ListEncoders(document, encoders);
  const ImageCodecInfo* codec = nullptr;
  for (UINT i = 0; SUCCEEDED(hr) && i < encoders.count; ++i)
    if (!mime.IsEmpty() && mime == encoders.codecs[i].MimeType)
      codec = &encoders.codecs[i];
  if (FAILED(hr) || !codec || !document.composedCapture) {
    document.lastImagingResult = FAILED(hr) ? hr : E_FAIL;
    return FAILED(hr) ? hr : 1;
  }
  // Written beside the old file; it replaces that one only when complete.
  const CString fresh = path + u".new";
  IImageEncoder* encoder = nullptr;
  hr = document.GetImagingFactory()->CreateImageEncoderToFile(&codec->Clsid, fresh, &encoder);
  if (SUCCEEDED(hr)) {
    ULONG compression = 6, quality = 100;
    // EncoderParameters has room for one entry, so the member right behind it serves as the second
    // of the 2 announced. The two members must stay in this order.
    struct {
      EncoderParameters head;
      EncoderParameter second;
    } params{{2, {{EncoderCompression, 1, EncoderParameterValueTypeLong, &compression}}},
             {EncoderQuality, 1, EncoderParameterValueTypeLong, &quality}};
    // Refused settings are logged and the picture is saved all the same.
    if (FAILED(encoder->SetEncoderParameters(&params.head))) {
      const auto narrow = CStringToStdString(mime);
      if (GetLogFile())
        GetLogFile()->Warning('U', ("SetEncoderParameters not apply " + narrow.value_or("")).c_str(), "");
    }
    IImageSink* sink = nullptr;
    hr = encoder->GetEncodeSink(&sink);
    if (SUCCEEDED(hr)) {
      IImage* image = nullptr;
      hr = document.composedCapture->QueryInterface(IID_IImage, reinterpret_cast<void**>(&image));
      if (SUCCEEDED(hr)) {
        hr = image->PushIntoSink(sink);
        image->Release();
      }
      sink->Release();
    }
    // The encoder is ended after a failed push too, and the first error is the one kept.
    const HRESULT terminated = encoder->TerminateEncoder();
    if (SUCCEEDED(hr))
      hr = terminated;
    encoder->Release();
  }
  document.lastImagingResult = hr;
  if (SUCCEEDED(hr)) {
    const auto description = SummaryText(document.shownSummary);
    // The text goes into the ".new" file ahead of the move, so the old file is not touched by this
    // step. A failure here does not stop the save.
    if (WriteDescription(document, fresh, description) < 0)
      ShowMessageBoxEx(u"err to add properties", u"Save", 0, parent, true);
    if (!MoveFileExW(fresh, path, MOVEFILE_REPLACE_EXISTING)) {
      hr = HRESULT_FROM_WIN32(GetLastError());
      ShowMessageBoxEx(u"Error to Save", u"Error", 0, parent, true);
    }
  }
  // After a successful move nothing is left under this name; after a failure this removes the
  // partial file.
  DeleteFileW(fresh);
  document.ReleaseImagingFactory();
  document.CreateImagingFactory();
  return hr;
}

// Decodes the file, sets the description on the decoder and encodes the picture again into path +
// "_", which then replaces the file. Returns 0 on success, 1 when the file cannot be read or
// replaced, else the HRESULT of the failed step.
HRESULT WriteDescription(CBitmapDocument& document, const CString& path, const std::string& text)
{
  IStream* stream = ReadFileIntoStream(path);
  if (!stream)
    return 1;
  IImagingFactory* factory = document.GetImagingFactory();
  IImageDecoder* decoder = nullptr;
  HRESULT hr = factory ? factory->CreateImageDecoder(stream, DecoderInitFlagBuiltIn1st, &decoder) : E_NOINTERFACE;
  HRESULT result = 1;
  if (SUCCEEDED(hr)) {
    // An ASCII property counts its closing zero in the length: "Pass" takes 5 bytes.
    std::vector<char> value(text.begin(), text.end());
    value.push_back('\0');
    hr = decoder->SetPropertyItem(
        {PropertyTagImageDescription, static_cast<ULONG>(value.size()), PropertyTagTypeASCII, value.data()});
    ImageInfo info{};
    if (SUCCEEDED(hr))
      hr = decoder->GetImageInfo(&info);
    EncoderList encoders;
    if (SUCCEEDED(hr))
      hr = ListEncoders(document, encoders);
    const ImageCodecInfo* codec = nullptr;
    // Picks the encoder for the format the file was decoded from, so a PNG stays a PNG.
    for (UINT i = 0; SUCCEEDED(hr) && i < encoders.count; ++i)
      if (IsEqualGUID(encoders.codecs[i].FormatID, info.RawDataFormat))
        codec = &encoders.codecs[i];
    if (SUCCEEDED(hr) && !codec)
      hr = E_FAIL;
    const CString beside = path + u"_";
    IImageEncoder* encoder = nullptr;
    if (SUCCEEDED(hr))
      hr = factory->CreateImageEncoderToFile(&codec->Clsid, beside, &encoder);
    if (SUCCEEDED(hr)) {
      IImageSink* sink = nullptr;
      hr = encoder->GetEncodeSink(&sink);
      if (SUCCEEDED(hr)) {
        UINT total = 0, count = 0;
        // Asked for after SetPropertyItem, so the new description is among the items. They go to
        // the sink ahead of the pixels.
        hr = decoder->GetPropertySize(&total, &count);
        std::vector<BYTE> items(total);
        if (SUCCEEDED(hr))
          hr = decoder->GetAllPropertyItems(total, count, reinterpret_cast<PropertyItem*>(items.data()));
        if (SUCCEEDED(hr))
          hr = sink->PushPropertyItems(count, total, reinterpret_cast<PropertyItem*>(items.data()), FALSE);
        if (SUCCEEDED(hr))
          hr = decoder->BeginDecode(sink, nullptr);
        if (SUCCEEDED(hr))
          hr = decoder->EndDecode(decoder->Decode());
        FATAL_ASSERT_TEXT(sink->Release() == 1, "pImageSink->Release() == 1");
      }
      const HRESULT terminated = encoder->TerminateEncoder();
      if (SUCCEEDED(hr))
        hr = terminated;
      FATAL_ASSERT_TEXT(!encoder->Release(), "!pImageEncoder->Release()");
    }
    // The new file replaces the old one in one step.
    if (SUCCEEDED(hr))
      result = MoveFileExW(beside, path, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
    else
      result = hr;
    DeleteFileW(beside);
    FATAL_ASSERT_TEXT(!decoder->Release(), "!pImageDecoder->Release()");
  } else {
    result = hr;
  }
  // The decoder was released before this because it can hold the stream, and the assertion demands
  // that this is the last reference.
  FATAL_ASSERT_TEXT(!stream->Release(), "!pStream->Release()");
  document.lastImagingResult = hr;
  document.ReleaseImagingFactory();
  document.CreateImagingFactory();
  return result;
}

// Gives an empty string when the file cannot be read or has no description.
std::string ReadDescription(CBitmapDocument& document, const CString& path)
{
  IStream* stream = ReadFileIntoStream(path);
  if (!stream)
    return {};
  std::string text;
  IImageDecoder* decoder = nullptr;
  IImagingFactory* factory = document.GetImagingFactory();
  if (factory && SUCCEEDED(factory->CreateImageDecoder(stream, DecoderInitFlagBuiltIn1st, &decoder))) {
    // The size covers the PropertyItem header and its value together, so one buffer holds both.
    UINT size = 0;
    if (SUCCEEDED(decoder->GetPropertyItemSize(PropertyTagImageDescription, &size))) {
      std::vector<BYTE> buffer(size);
      auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
      if (SUCCEEDED(decoder->GetPropertyItem(PropertyTagImageDescription, size, item)) &&
          item->type == PropertyTagTypeASCII && item->value) {
        text.assign(static_cast<const char*>(item->value), item->length);
        // The length can include the closing zero, so the text is cut at the first one.
        const size_t end = text.find('\0');
        if (end != std::string::npos)
          text.resize(end);
      }
    }
    decoder->Release();
  }
  stream->Release();
  return text;
}

IBitmapImage* LoadImageFile(CBitmapDocument& document, const CString& path)
{
  IStream* stream = ReadFileIntoStream(path);
  if (!stream)
    return nullptr;
  // A failure drops the bitmap made for it.
  IBitmapImage* bitmap = nullptr;
  DecodeToNewBitmap(document, stream, false, &bitmap);
  return bitmap;
}

// Gives the left half, where ComposeCapture puts the analysed image; the caller owns it. An odd
// width is rounded down, so 1281 gives 640, and a width below 2 gives null.
IBitmapImage* LoadAnalysedHalf(CBitmapDocument& document, const CString& path)
{
  IBitmapImage* whole = LoadImageFile(document, path);
  if (!whole)
    return nullptr;
  SIZE size{};
  PixelFormatID format = 0;
  whole->GetSize(&size);
  whole->GetPixelFormatID(&format);
  IBitmapImage* half = size.cx >= 2 ? CopyHalf(document, whole, 0, size.cx / 2, size.cy, format) : nullptr;
  whole->Release();
  return half;
}

// Loads and splits the file before touching the document's images, so a failure leaves them and
// the shown summary as they were.
HRESULT OpenCapture(CBitmapDocument& document, const CString& path)
{
  IBitmapImage* whole = LoadImageFile(document, path);
  if (!whole)
    return -1;
  SIZE size{};
  PixelFormatID format = 0;
  whole->GetSize(&size);
  whole->GetPixelFormatID(&format);
  const LONG half = size.cx / 2;
  // For 1280 columns, main gets 0 to 639, the analysed picture, and clean gets 640 to 1279, the
  // plain frame.
  IBitmapImage* main = half > 0 ? CopyHalf(document, whole, 0, half, size.cy, format) : nullptr;
  IBitmapImage* clean = main ? CopyHalf(document, whole, half, half, size.cy, format) : nullptr;
  whole->Release();
  if (!main || !clean) {
    if (main)
      FATAL_ASSERT_TEXT(!main->Release(), "!pMainBitmapImage->Release()");
    return -1;
  }
  const InspectionSummary summary = ParseSummaryText(ReadDescription(document, path));
  // Taken after the slow file work, so a streaming thread is not held up by it. The document owns
  // both halves from here on.
  CSingleLock guard(&document.lock, TRUE);
  ReleaseAndClear(document.analysedImage);
  ReleaseAndClear(document.frameImage);
  document.analysedImage = main;
  document.frameImage = clean;
  document.shownSummary = summary;
  // Without a valid stored summary the binding keeps its present settings.
  if (summary[InspectionSummary::Valid]) {
    document.binding.SetOverlayStyle(summary[InspectionSummary::OverlayStyle] != 0);
    document.RecreateBinding(static_cast<int32_t>(summary[InspectionSummary::ScopeType]),
                             summary[InspectionSummary::Multimode] != 0 ? 1 : 0);
  }
  return S_OK;
}

CString ResultText(CBitmapDocument& document, const CString& path)
{
  return FormatResultText(ParseSummaryText(ReadDescription(document, path)));
}

// Adds one entry per JPEG encoder, so two encoders give the same type twice.
std::vector<CString> ListJpegEncoders(CBitmapDocument& document)
{
  std::vector<CString> result;
  {
    // The inner scope frees the list before the factory that made it is released.
    EncoderList encoders;
    if (SUCCEEDED(ListEncoders(document, encoders)))
      for (UINT i = 0; i < encoders.count; ++i)
        if (CString(encoders.codecs[i].MimeType) == u"image/jpeg")
          result.emplace_back(encoders.codecs[i].MimeType);
  }
  document.ReleaseImagingFactory();
  document.CreateImagingFactory();
  return result;
}

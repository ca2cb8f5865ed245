/*
 * Opens the camera driver, runs a thread that takes frames from it and turns them into bitmaps in
 * the document. InitCamera makes the shared context; StartStreaming stores it with the chosen
 * format in document.stream and starts StreamingThread. A frame goes through GetBMI, which
 * completes its JPEG data, and DecodeToNewBitmap, then to the document's binding when analysis is
 * on. The thread swaps the document's images under document.lock. StopStreaming asks the thread to
 * end without waiting for it; the next StartStreaming joins it.
 */
#include "CameraStreaming.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "devui/Logging.h"
#include "win/debugapi.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/handle.h"
#include "win/heap.h"
#include "win/objbase.h"
#include "win/timeapi.h"
#include "win/user.h"

namespace {

// Guards g_context. Readers get a copy of the shared pointer, so a running stream keeps its
// context alive after ForgetCameraContext.
std::mutex g_contextLock;
std::shared_ptr<CameraContext> g_context;

constexpr DWORD kFrameTimeoutMs = 10000;
constexpr int kFormatCapacity = 15;

void Debug(const char* text) { OutputDebugStringA(text); }

std::string Decimal(long long value) { return std::to_string(value); }

}  // namespace

// GetBMI relies on this layout: 20 bytes for the start marker (2) and the JFIF segment (2 + 16),
// then 420 for the Huffman segment (2 + 0x01A2, which is 418).
const BYTE kJpegHeader[440] = {
    0xFF, 0xD8,
    // JFIF 1.1, no units, density 0, no thumbnail
    0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // the four standard Huffman tables
    0xFF, 0xC4, 0x01, 0xA2,
    // luminance DC
    0x00, 0x00, 0x01, 0x05, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
    // luminance AC
    0x10, 0x00, 0x02, 0x01, 0x03, 0x03, 0x02, 0x04, 0x03, 0x05, 0x05, 0x04, 0x04, 0x00, 0x00, 0x01, 0x7D, 0x01, 0x02,
    0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81,
    0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16,
    0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67,
    0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A,
    0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2,
    0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3,
    0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2,
    0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA,
    // chrominance DC
    0x01, 0x00, 0x03, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
    // chrominance AC
    0x11, 0x00, 0x02, 0x01, 0x02, 0x04, 0x04, 0x03, 0x04, 0x07, 0x05, 0x04, 0x04, 0x00, 0x01, 0x02, 0x77, 0x00, 0x01,
    0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32, 0x81, 0x08,
    0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34,
    0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43,
    0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66,
    0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88,
    0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9,
    0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA,
    0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF2,
    0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA};

std::shared_ptr<CameraContext> CurrentCameraContext()
{
  std::lock_guard guard(g_contextLock);
  return g_context;
}

void ForgetCameraContext()
{
  std::lock_guard guard(g_contextLock);
  g_context.reset();
}

// Looks for a decoder whose format description starts with "JPEG" in any case: "jpeg image"
// counts, "Motion JPEG" does not. A failed CoInitializeEx gives 1. Neither 1 nor 50 is a FAILED
// value, so callers must compare the answer with 0.
HRESULT CheckJpegDecoder(const wchar_t*)
{
  // A thread that was already initialised gets S_FALSE, a success that needs its CoUninitialize
  // too; a failed call must not have one.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(init)) {
    char text[64];
    std::snprintf(text, sizeof text, "CoInitializeEx failed, hr: 0x%08x\r\n", static_cast<unsigned>(init));
    Debug(text);
    return 1;
  }
  IImagingFactory* factory = nullptr;
  HRESULT hr = MakeImagingFactory(&factory);
  if (FAILED(hr)) {
    CoUninitialize();
    return hr;
  }
  UINT count = 0;
  ImageCodecInfo* decoders = nullptr;
  hr = factory->GetInstalledDecoders(&count, &decoders);
  if (FAILED(hr)) {
    factory->Release();
    CoUninitialize();
    return hr;
  }
  char text[256];
  std::snprintf(text, sizeof text, "Detected %d decoders\r\n", static_cast<int>(count));
  Debug(text);
  bool found = false;
  const std::u16string wanted = u"JPEG";
  for (UINT i = 0; i < count; ++i) {
    const std::u16string name = decoders[i].CodecName;
    const std::u16string description = decoders[i].FormatDescription;
    OutputDebugStringW((u"Name  >" + name + u"<\r\n").c_str());
    OutputDebugStringW((u"Desc  >" + description + u"<\r\n\r\n").c_str());
    if (description.size() >= wanted.size() &&
        std::equal(wanted.begin(), wanted.end(), description.begin(),
                   [](char16_t a, char16_t b) { return std::towupper(a) == std::towupper(b); }))
      found = true;
  }
  CoTaskMemFree(decoders);
  factory->Release();
  CoUninitialize();
  return found ? 0 : 50;
}

bool InitCamera()
{
  auto context = std::make_shared<CameraContext>();
  context->driver = CreateFileW(u"CAM1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (context->driver == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // The driver is opened without sharing, so the open can fail because an earlier context still
    // holds it. That counts as initialised.
    if (CurrentCameraContext())
      return true;
    LogMessage("An error occured during microscope driver init.\r\nError code", Decimal(error).c_str());
    return false;
  }
  {
    std::lock_guard guard(g_contextLock);
    g_context = context;
  }
  const HRESULT decoder = CheckJpegDecoder();
  if (decoder == 50) {
    LogMessage("JPEG decoder not included in this build of the operating system.", "50");
    return false;
  }
  if (decoder != 0) {
    LogMessage("An error occured loading the imaging library.\r\nError code = ", Decimal(decoder).c_str());
    return false;
  }
  FORMATPROPS table[kFormatCapacity] = {};
  int count = kFormatCapacity;
  // ListFormats answers 0 even when the first format cannot be read, so a count of 0 is what shows
  // the failure.
  const DWORD listed = ListFormats(*context, table, count);
  if (listed != 0 || count == 0) {
    LogMessage("The driver reports no format supported or an error getting formats.\r\nError code =",
               Decimal(listed).c_str());
    return false;
  }
  context->streamingOk = true;
  return true;
}

// Fills the record after a complete answer and leaves it alone on failure. Returns the driver's
// error, or -1 as a DWORD for an answer of another size.
DWORD GetFormatInformation(CameraContext& context, WORD category, WORD index, FORMATPROPS& record)
{
  CAMERA_FORMAT_REQUEST request{8, category, index};
  FORMATPROPS props{};
  DWORD bytes = 0;
  if (!DeviceIoControl(context.driver, IOCTL_CAMERA_DEVICE_GETVIDEOFORMAT, &request, sizeof request, &props,
                       sizeof props, &bytes, nullptr)) {
    const DWORD error = GetLastError();
    Debug("[GetFormatInformation] IOCTL_CAMERA_DEVICE_GETVIDEOFORMAT return FALSE\r\n");
    return error;
  }
  if (bytes != sizeof(FORMATPROPS)) {
    Debug("[GetFormatInformation] dwBytes != sizeof (FORMATPROPS)\r\n");
    return static_cast<DWORD>(-1);
  }
  record = props;
  return 0;
}

// Slot i receives format index i + 1. If index 4 is the first to fail, count becomes 3, slots 0 to
// 2 are filled and slot 3 is zeroed.
DWORD ListFormats(CameraContext& context, FORMATPROPS* table, int& count)
{
  const int capacity = count;
  count = 0;
  for (int i = 0; i < capacity; ++i) {
    table[i] = FORMATPROPS{};
    if (GetFormatInformation(context, 1, static_cast<WORD>(i + 1), table[i]) != 0)
      break;
    ++count;
  }
  return 0;
}

DWORD QueryModel(CameraContext& context, DWORD& model)
{
  DWORD bytes = 0;
  if (!DeviceIoControl(context.driver, IOCTL_CAMERA_DEVICE_MODEL_ID, nullptr, 0, &model, sizeof model, &bytes, nullptr))
    return GetLastError();
  return 0;
}

HRESULT GetBMI(CBitmapDocument& document, const BYTE* frame, DWORD length, IBitmapImage** bitmap)
{
  *bitmap = nullptr;
  IImagingFactory* factory = document.GetImagingFactory();
  if (!factory) {
    Debug("[GetBMI] E_NOINTERFACE\r\n");
    return E_NOINTERFACE;
  }
  if (!frame || length == 0 || frame[0] == 0)
    return 0;
  // The first segment's length is at bytes 4 and 5: a shorter frame, or one
  // that ends inside the segment, has nothing to decode.
  if (length < 6)
    return -2;
  // The length is big-endian and counts its own two bytes but not the marker, so the segment ends
  // at 4 + length: bytes 0x00 0x10 give 20.
  const DWORD skip = 4 + 256u * frame[4] + frame[5];
  if (skip >= 101 || skip > length)
    return -2;
  const int32_t scopeType = document.stream.scopeType;
  if (scopeType != 1 && scopeType != 2)
    return -3;
  // The 512 extra bytes cover what the header adds: at most 436 for type 1 (440 less a skip of at
  // least 4) and 18 for type 2.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length + 512);
  if (!block) {
    Debug("[GetBMI] !pLocal\r\n");
    return -1;
  }
  auto* local = static_cast<BYTE*>(GlobalLock(block));
  // The zeros after the picture's end marker are left for the decoder.
  if (scopeType == 1) {
    // The whole header, Huffman tables included, takes the place of the frame's start marker and
    // first segment. A frame of 1000 bytes with a skip of 20 becomes 440 + 980 = 1420.
    std::memcpy(local, kJpegHeader, sizeof kJpegHeader);
    std::memcpy(local + sizeof kJpegHeader, frame + skip, length - skip);
  } else {
    // Here the start marker and JFIF segment go in front and the frame follows from byte 2, first
    // segment included, so its Huffman tables must be its own. 1000 bytes become 20 + 998 = 1018.
    std::memcpy(local, kJpegHeader, 20);
    std::memcpy(local + 20, frame + 2, length - 2);
  }
  GlobalUnlock(block);
  IStream* stream = nullptr;
  // TRUE hands the block to the stream, which frees it on its last release; it is freed here just
  // when no stream was made.
  HRESULT hr = CreateStreamOnHGlobal(block, TRUE, &stream);
  if (FAILED(hr)) {
    GlobalFree(block);
    return hr;
  }
  return DecodeToNewBitmap(document, stream, true, bitmap);
}

// Each step runs while hr is still a success, and the end releases whatever was made until then.
// The caller owns the returned bitmap, must not use the stream again, and finds the result in
// document.lastImagingResult too.
HRESULT DecodeToNewBitmap(CBitmapDocument& document, IStream* stream, bool remakeOnDecodeFailure, IBitmapImage** bitmap)
{
  *bitmap = nullptr;
  IImagingFactory* factory = document.GetImagingFactory();
  IImageDecoder* decoder = nullptr;
  IImageSink* sink = nullptr;
  IBitmapImage* made = nullptr;
  HRESULT hr = factory ? factory->CreateImageDecoder(stream, DecoderInitFlagBuiltIn1st, &decoder) : E_NOINTERFACE;
  ImageInfo info{};
  if (SUCCEEDED(hr))
    hr = decoder->GetImageInfo(&info);
  if (SUCCEEDED(hr)) {
    hr = factory->CreateNewBitmap(info.Width, info.Height, info.PixelFormat, &made);
    if (FAILED(hr))
      document.ReinitImaging();
  }
  if (SUCCEEDED(hr))
    hr = made->QueryInterface(IID_IImageSink, reinterpret_cast<void**>(&sink));
  if (SUCCEEDED(hr))
    hr = decoder->BeginDecode(sink, nullptr);
  if (SUCCEEDED(hr)) {
    HRESULT step = decoder->Decode();
    while (step == E_PENDING) {
      Sleep(100);
      step = decoder->Decode();
    }
    // A failed decode is ended as well: EndDecode is told the last status, and its answer decides
    // the result.
    hr = decoder->EndDecode(step);
    if (FAILED(hr) && remakeOnDecodeFailure)
      document.ReinitImaging();
  }
  if (sink)
    sink->Release();
  if (decoder)
    decoder->Release();
  stream->Release();
  document.lastImagingResult = hr;
  if (SUCCEEDED(hr)) {
    *bitmap = made;
    return hr;
  }
  if (made)
    made->Release();
  return hr;
}

namespace {

// Runs until a driver request fails or a stop is asked for. Its own shared pointer keeps the
// context alive meanwhile.
void StreamingThread(CBitmapDocument* document)
{
  CBitmapDocument& doc = *document;
  const std::shared_ptr<CameraContext> context = doc.stream.context;
  doc.streaming = true;
  bool firstInterval = true;
  FORMATPROPS format{};
  // The record is not used further; the call checks that the driver answers for this category and
  // index before the stream starts.
  if (GetFormatInformation(*context, doc.stream.category, doc.stream.index, format) != 0) {
    doc.streaming = false;
    return;
  }
  CAMERA_STREAM_START start{sizeof start, 0, doc.stream.category, doc.stream.index, doc.stream.frameInterval, 5,
                            512,          0};
  DWORD bytes = 0;
  if (!DeviceIoControl(context->driver, IOCTL_CAMERA_DEVICE_STREAM_START, &start, sizeof start, nullptr, 0, &bytes,
                       nullptr)) {
    context->streamingOk = false;
    doc.streaming = false;
    return;
  }
  CAMERA_NEXT_FRAME_REQUEST request{sizeof request, CAMERA_FRAME_FIRST, kFrameTimeoutMs, 0, 0};
  CAMERA_NEXT_FRAME_RESULT result{sizeof result, 0, 0, 0, 0};
  context->streamingOk = DeviceIoControl(context->driver, IOCTL_CAMERA_DEVICE_NEXT_FRAME, &request, sizeof request,
                                         &result, sizeof result, &bytes, nullptr) != FALSE;
  uint64_t t0 = GetTickCount64();
  while (context->streamingOk && !doc.stopRequest) {
    {
      // Held across decoding, analysis and the swap, so other code that takes the lock does not
      // meet a half-changed pair of images.
      CSingleLock guard(&doc.lock, TRUE);
      // The old pictures are set aside, released once a new one has taken their place and put back
      // otherwise. A frame that cannot be decoded thus leaves the last picture in the document.
      IBitmapImage* keptFrame = doc.frameImage;
      IBitmapImage* keptAnalysed = doc.analysedImage;
      doc.frameImage = nullptr;
      GetBMI(doc, reinterpret_cast<const BYTE*>(result.pFrame), result.dwLength, &doc.frameImage);
      doc.analysedImage = nullptr;
      if (doc.frameImage && doc.analysisDisplay) {
        doc.analysedImage = doc.binding.Analyse(doc.frameImage);
        doc.shownSummary = doc.binding.GetLiveSummary();
        const int32_t seconds = doc.autoFreezeSeconds;
        const uint32_t verdict = doc.binding.GetVerdict();
        const uint64_t now = GetTickCount64();
        // t0 is the time of the last frame without a pass or fail, so a verdict must last the
        // whole interval. With 3 seconds and t0 at 10000, a pass at 13000 does not stop the
        // stream, but one at 13001 does. firstInterval holds this off until some frame had no
        // verdict, so a picture that passes from the start does not freeze at once.
        if (seconds != 0 && (verdict == VerdictPass || verdict == VerdictFail)) {
          // This runs on the streaming thread while streaming is still true, so StopStreaming
          // leaves the driver handle open for the requests below.
          if (now - t0 > static_cast<uint64_t>(seconds) * 1000 && !firstInterval)
            StopStreaming(doc);
        } else {
          t0 = now;
          firstInterval = false;
        }
      }
      if (doc.frameImage)
        ReleaseAndClear(keptFrame);
      else
        doc.frameImage = keptFrame;
      if (doc.analysedImage)
        ReleaseAndClear(keptAnalysed);
      else
        doc.analysedImage = keptAnalysed;
    }
    doc.NotifyView();
    request.dwKind = CAMERA_FRAME_NEXT;
    // Names the frame that has been dealt with. It is decoded into a bitmap by now, so its buffer
    // is no longer needed here.
    request.pPrevious = result.pFrame;
    if (!DeviceIoControl(context->driver, IOCTL_CAMERA_DEVICE_NEXT_FRAME, &request, sizeof request, &result,
                         sizeof result, &bytes, nullptr))
      context->streamingOk = false;
  }
  DeviceIoControl(context->driver, IOCTL_CAMERA_DEVICE_STREAM_STOP, nullptr, 0, nullptr, 0, &bytes, nullptr);
  // Cleared after the last driver request, because StopStreaming takes false as leave to close the
  // handle.
  doc.streaming = false;
}

}  // namespace

// With no context, or one whose handle is closed, the settings are stored and 0 is returned
// without a thread, so 0 alone does not promise frames.
DWORD StartStreaming(CBitmapDocument& document, int32_t scopeType, const std::shared_ptr<CameraContext>& context,
                     WORD category, WORD index, DWORD frameInterval, LONG left, LONG top, LONG width, LONG height)
{
  // A thread of an earlier stream ends before this one starts.
  document.JoinStreamingThread();
  document.stream.scopeType = scopeType;
  document.stream.context = context;
  document.stream.category = category;
  document.stream.index = index;
  document.stream.frameInterval = frameInterval;
  document.stream.imageRect = {left, top, left + width, top + height};
  if (!context || context->driver == INVALID_HANDLE_VALUE)
    return 0;
  context->streamingOk = true;
  // Must be cleared before the thread starts: a request left from the last stop would end its loop
  // before the first frame.
  document.stopRequest = false;
  {
    CSingleLock guard(&document.lock, TRUE);
    document.ReinitImaging();
    document.RecreateBinding(scopeType, document.fibreMode);
  }
  context->threadActive = true;
  try {
    document.streamingThread = std::thread(StreamingThread, &document);
  } catch (const std::system_error&) {
    context->threadActive = false;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  Debug("[StartStreaming] pcs->hThread != NULL\r\n");
  Sleep(0);
  return 0;
}

// The streaming thread calls this itself for the automatic freeze, so it must not join that
// thread.
void StopStreaming(CBitmapDocument& document)
{
  const std::shared_ptr<CameraContext> context = document.stream.context;
  if (!context)
    return;
  context->streamingOk = false;
  document.stopRequest = true;
  context->threadActive = false;
  Debug("[StopStreaming--]\r\n");
  // The thread's requests fail once the handle is closed; it is closed here
  // only when no thread can still use it.
  if (context->driver != INVALID_HANDLE_VALUE && !document.streaming) {
    CloseHandle(context->driver);
    // Marks the handle as closed: a second stop skips CloseHandle, and StartStreaming starts no
    // thread on this context.
    context->driver = INVALID_HANDLE_VALUE;
  }
  document.AnalyseCurrentFrame();
}

// The imaging factory's codecs, bitmaps, sinks and property items.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "win/TempMachine.h"
#include "win/fileapi.h"
#include "win/gdi.h"
#include "win/handle.h"
#include "win/heap.h"
#include "win/imaging.h"
#include "win/objbase.h"

namespace {

// Holds one reference and gives it up at the end of the scope, so a test that stops at a failed
// ASSERT still releases what it got.
template <class T>
struct Ref {
  T* p = nullptr;
  ~Ref()
  {
    if (p)
      p->Release();
  }
  // Hands out the bare slot for an out parameter without releasing what it holds, so it belongs on
  // an empty Ref.
  T** operator&() { return &p; }
  T* operator->() const { return p; }
  operator T*() const { return p; }
};

// The fixture gives each test its own machine and factory, plus helpers that make a picture, save
// it through an encoder and open the file again with a decoder.
class Imaging : public ::testing::Test {
protected:
  // Assigning p directly takes over the reference that the call returns, with no further AddRef.
  Imaging() : machine_(win::MachineKind::Instrument, "imaging") { factory_.p = CreateImagingFactoryObject(); }

  // A bitmap whose pixel (x, y) is (x, y, x + y) in blue, green, red.
  IBitmapImage* Pattern(UINT w, UINT h)
  {
    // The caller owns the returned reference; the tests put it straight into the p of a Ref.
    IBitmapImage* bitmap = nullptr;
    EXPECT_EQ(factory_->CreateNewBitmap(w, h, PixelFormat24bppRGB, &bitmap), S_OK);
    BitmapData data{};
    EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeWrite, PixelFormat24bppRGB, &data), S_OK);
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) {
        // Rows can carry padding, so the row offset comes from the stride that the lock reported
        // and not from 3 * w.
        BYTE* p = static_cast<BYTE*>(data.Scan0) + y * data.Stride + 3 * x;
        p[0] = static_cast<BYTE>(x);
        p[1] = static_cast<BYTE>(y);
        // The sum stays exact while x + y is below 256; the largest pattern here, 37 by 21,
        // reaches 36 + 20 = 56.
        p[2] = static_cast<BYTE>(x + y);
      }
    EXPECT_EQ(bitmap->UnlockBits(&data), S_OK);
    return bitmap;
  }

  // Looks the encoder up by MIME type and gives GUID_NULL when the list has no match, which is how
  // a test can show that a format is absent.
  CLSID EncoderFor(const std::u16string& mime)
  {
    UINT count = 0;
    ImageCodecInfo* list = nullptr;
    EXPECT_EQ(factory_->GetInstalledEncoders(&count, &list), S_OK);
    CLSID found = GUID_NULL;
    for (UINT i = 0; i < count; ++i)
      if (mime == list[i].MimeType)
        found = list[i].Clsid;
    // The class id was copied out by value, so the list can go before the return.
    CoTaskMemFree(list);
    return found;
  }

  // Encodes the bitmap to the file, with the given items pushed first.
  HRESULT Save(IBitmapImage* bitmap, const std::u16string& mime, const std::u16string& path,
               std::vector<PropertyItem> items = {})
  {
    const CLSID clsid = EncoderFor(mime);
    Ref<IImageEncoder> encoder;
    HRESULT hr = factory_->CreateImageEncoderToFile(&clsid, path.c_str(), &encoder);
    if (FAILED(hr))
      return hr;
    Ref<IImageSink> sink;
    EXPECT_EQ(encoder->GetEncodeSink(&sink), S_OK);
    // Items go into the sink ahead of the picture. A refusal is returned instead of asserted, so a
    // test can expect a particular error from a format that takes no items.
    if (!items.empty()) {
      hr = sink->PushPropertyItems(static_cast<UINT>(items.size()), 0, items.data(), FALSE);
      if (FAILED(hr))
        return hr;
    }
    Ref<IImage> image;
    bitmap->QueryInterface(IID_IImage, reinterpret_cast<void**>(&image));
    hr = image->PushIntoSink(sink);
    if (FAILED(hr))
      return hr;
    // The result of finishing the file becomes the result of Save, so a failure at this last step
    // also reaches the test.
    return encoder->TerminateEncoder();
  }

  // Reads the whole file into memory and opens a decoder on a stream over it. The caller owns the
  // result, which stays null if no decoder could be made, so the tests check it before use.
  IImageDecoder* Decoder(const std::u16string& path)
  {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    const DWORD size = GetFileSize(file, nullptr);
    // CreateStreamOnHGlobal needs a movable block, hence the lock around the read.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    DWORD read = 0;
    ReadFile(file, GlobalLock(block), size, &read, nullptr);
    GlobalUnlock(block);
    CloseHandle(file);
    Ref<IStream> stream;
    // TRUE hands the block to the stream, which frees it on its last release, so there is no
    // GlobalFree here.
    EXPECT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
    IImageDecoder* decoder = nullptr;
    factory_->CreateImageDecoder(stream, DecoderInitFlagBuiltIn1st, &decoder);
    return decoder;
  }

  std::string Description(IImageDecoder* decoder)
  {
    UINT size = 0;
    if (decoder->GetPropertyItemSize(PropertyTagImageDescription, &size) != S_OK)
      return "<none>";
    std::vector<BYTE> buffer(size);
    auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
    EXPECT_EQ(decoder->GetPropertyItem(PropertyTagImageDescription, size, item), S_OK);
    EXPECT_EQ(item->type, PropertyTagTypeASCII);
    // The string is built from the stored length, so a terminating zero counted in the item is
    // part of the result and the comparisons must include it.
    return std::string(static_cast<const char*>(item->value), item->length);
  }

  win::testing::TempMachine machine_;
  Ref<IImagingFactory> factory_;
};

TEST_F(Imaging, ListsJpegPngAndBmpButNoGif)
{
  for (bool encoders : {false, true}) {
    UINT count = 0;
    ImageCodecInfo* list = nullptr;
    ASSERT_EQ(encoders ? factory_->GetInstalledEncoders(&count, &list) : factory_->GetInstalledDecoders(&count, &list),
              S_OK);
    // The strings are copied because the list they are read from is freed before the comparison.
    std::vector<std::u16string> mimes, descriptions;
    for (UINT i = 0; i < count; ++i) {
      mimes.push_back(list[i].MimeType);
      descriptions.push_back(list[i].FormatDescription);
      EXPECT_FALSE(std::u16string(list[i].CodecName).empty());
      EXPECT_TRUE(list[i].Flags & (encoders ? ImageCodecFlagsEncoder : ImageCodecFlagsDecoder));
    }
    CoTaskMemFree(list);
    // Comparing whole vectors fixes the order of the codecs and rules out extra ones, for decoders
    // and encoders alike.
    EXPECT_EQ(mimes, (std::vector<std::u16string>{u"image/jpeg", u"image/png", u"image/bmp"}));
    EXPECT_EQ(descriptions, (std::vector<std::u16string>{u"JPEG", u"PNG", u"BMP"}));
  }
  EXPECT_EQ(EncoderFor(u"image/gif"), GUID_NULL);
}

TEST_F(Imaging, PngAndBmpKeepEveryPixelAndJpegComesClose)
{
  Ref<IBitmapImage> bitmap;
  // The odd size is deliberate work for the codecs: 37 pixels take 111 bytes, which is no multiple
  // of four, and neither side is a multiple of the 8-pixel JPEG block.
  bitmap.p = Pattern(37, 21);
  struct Case {
    std::u16string mime, path;
    // The largest difference allowed in a single colour channel; 0 demands an exact copy, as the
    // two lossless formats must give.
    int tolerance;
    GUID raw;
  };
  for (const Case& c :
       {Case{u"image/png", u"\\a.png", 0, ImageFormatPNG}, Case{u"image/bmp", u"\\a.bmp", 0, ImageFormatBMP},
        Case{u"image/jpeg", u"\\a.jpg", 40, ImageFormatJPEG}}) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    ASSERT_EQ(Save(bitmap, c.mime, c.path), S_OK);
    Ref<IImage> image;
    ASSERT_EQ(factory_->CreateImageFromFile(c.path.c_str(), &image), S_OK);
    ImageInfo info{};
    ASSERT_EQ(image->GetImageInfo(&info), S_OK);
    EXPECT_EQ(info.Width, 37u);
    EXPECT_EQ(info.Height, 21u);
    EXPECT_EQ(info.PixelFormat, PixelFormat24bppRGB);
    EXPECT_EQ(info.RawDataFormat, c.raw);
    Ref<IBitmapImage> decoded;
    ASSERT_EQ(image->QueryInterface(IID_IBitmapImage, reinterpret_cast<void**>(&decoded)), S_OK);
    BitmapData data{};
    ASSERT_EQ(decoded->LockBits(nullptr, ImageLockModeRead, PixelFormat24bppRGB, &data), S_OK);
    int worst = 0;
    for (UINT y = 0; y < 21; ++y)
      for (UINT x = 0; x < 37; ++x) {
        const BYTE* p = static_cast<const BYTE*>(data.Scan0) + y * data.Stride + 3 * x;
        // Keeps the worst channel error of the whole picture, so one bad pixel is enough to fail.
        // The casts to int keep the differences signed.
        worst = std::max({worst, std::abs(p[0] - int(x)), std::abs(p[1] - int(y)), std::abs(p[2] - int(x + y))});
      }
    decoded->UnlockBits(&data);
    EXPECT_LE(worst, c.tolerance);
  }
}

TEST_F(Imaging, DescriptionTravelsInJpegAndPngButBmpRefusesItems)
{
  Ref<IBitmapImage> bitmap;
  bitmap.p = Pattern(16, 8);
  char text[] = "Ver:_1_\naDef: 0 0 0\n";
  // The length includes the terminating zero: 20 characters and the zero make 21 bytes.
  PropertyItem item{PropertyTagImageDescription, sizeof text, PropertyTagTypeASCII, text};
  for (const auto& [mime, path] : {std::pair{u"image/jpeg", u"\\d.jpeg"}, std::pair{u"image/png", u"\\d.png"}}) {
    ASSERT_EQ(Save(bitmap, mime, path, {item}), S_OK);
    Ref<IImageDecoder> decoder;
    decoder.p = Decoder(path);
    ASSERT_NE(decoder.p, nullptr);
    EXPECT_EQ(Description(decoder), std::string(text, sizeof text));
  }
  // The same call without items succeeds for BMP in the pixel test, so the error here comes from
  // the pushed item.
  EXPECT_EQ(Save(bitmap, u"image/bmp", u"\\d.bmp", {item}), E_NOTIMPL);
}

TEST_F(Imaging, DecoderItemsCopyIntoANewFile)
{
  // What rewriting a file's description does: the decoder's items, one of
  // them replaced, pushed with the picture into an encoder of the same kind.
  Ref<IBitmapImage> bitmap;
  bitmap.p = Pattern(12, 10);
  char old[] = "old";
  char fresh[] = "new text";
  PropertyItem oldItem{PropertyTagImageDescription, sizeof old, PropertyTagTypeASCII, old};
  ASSERT_EQ(Save(bitmap, u"image/png", u"\\c.png", {oldItem}), S_OK);
  Ref<IImageDecoder> decoder;
  decoder.p = Decoder(u"\\c.png");
  // Changes the item held by the decoder, not the file. The new value is 9 bytes against the old
  // 4, so the sizes must be asked for after this call.
  ASSERT_EQ(decoder->SetPropertyItem({PropertyTagImageDescription, sizeof fresh, PropertyTagTypeASCII, fresh}), S_OK);
  UINT total = 0, count = 0;
  ASSERT_EQ(decoder->GetPropertySize(&total, &count), S_OK);
  // Still one item: the same id replaced the old value instead of adding a second.
  ASSERT_EQ(count, 1u);
  std::vector<BYTE> buffer(total);
  ASSERT_EQ(decoder->GetAllPropertyItems(total, count, reinterpret_cast<PropertyItem*>(buffer.data())), S_OK);
  const CLSID png = EncoderFor(u"image/png");
  Ref<IImageEncoder> encoder;
  ASSERT_EQ(factory_->CreateImageEncoderToFile(&png, u"\\c2.png", &encoder), S_OK);
  Ref<IImageSink> sink;
  ASSERT_EQ(encoder->GetEncodeSink(&sink), S_OK);
  // The items point to values inside buffer, so buffer must neither move nor go away before this
  // call. They are pushed before decoding starts to send the picture to the same sink.
  ASSERT_EQ(sink->PushPropertyItems(count, total, reinterpret_cast<PropertyItem*>(buffer.data()), FALSE), S_OK);
  ASSERT_EQ(decoder->BeginDecode(sink, nullptr), S_OK);
  // Decode runs first, as the argument, and its status is what EndDecode receives.
  ASSERT_EQ(decoder->EndDecode(decoder->Decode()), S_OK);
  ASSERT_EQ(encoder->TerminateEncoder(), S_OK);
  Ref<IImageDecoder> again;
  again.p = Decoder(u"\\c2.png");
  ASSERT_NE(again.p, nullptr);
  // Reading the second file back shows that the new text, and not the one stored in the first
  // file, was written.
  EXPECT_EQ(Description(again), std::string(fresh, sizeof fresh));
  ImageInfo info{};
  again->GetImageInfo(&info);
  EXPECT_EQ(info.Width, 12u);
}

TEST_F(Imaging, EncoderParametersByFormat)
{
  ULONG six = 6, hundred = 100;
  // EncoderParameters has room for one parameter at its end. Placing another directly behind it
  // lets a count of 2 reach second as the next array element.
  struct {
    EncoderParameters head;
    EncoderParameter second;
  } both{{2, {{EncoderCompression, 1, EncoderParameterValueTypeLong, &six}}},
         {EncoderQuality, 1, EncoderParameterValueTypeLong, &hundred}};
  EncoderParameters compressionOnly{1, {{EncoderCompression, 1, EncoderParameterValueTypeLong, &six}}};
  struct Case {
    const char16_t* mime;
    HRESULT both, compression;
  };
  // JPEG takes both lists, PNG takes compression but refuses the list once quality is in it, and
  // BMP refuses both.
  for (const Case& c : {Case{u"image/jpeg", S_OK, S_OK}, Case{u"image/png", E_INVALIDARG, S_OK},
                        Case{u"image/bmp", E_INVALIDARG, E_INVALIDARG}}) {
    const CLSID clsid = EncoderFor(c.mime);
    Ref<IImageEncoder> encoder;
    // The format follows from the class id; the file extension is the same for all three.
    ASSERT_EQ(factory_->CreateImageEncoderToFile(&clsid, u"\\p.x", &encoder), S_OK);
    EXPECT_EQ(encoder->SetEncoderParameters(&both.head), c.both);
    // Uses the same encoder as the call before, so for PNG a refused list must not stop a good one
    // from being accepted.
    EXPECT_EQ(encoder->SetEncoderParameters(&compressionOnly), c.compression);
  }
}

TEST_F(Imaging, BitmapsLockCloneThumbnailAndDraw)
{
  Ref<IBitmapImage> bitmap;
  bitmap.p = Pattern(40, 20);
  BitmapData first{}, second{};
  // Right and bottom are exclusive: 20 - 10 gives a width of 10, and the first locked pixel is
  // (10, 5), whose blue is 10 and green is 5.
  const RECT part{10, 5, 20, 15};
  ASSERT_EQ(bitmap->LockBits(&part, ImageLockModeRead, PixelFormat24bppRGB, &first), S_OK);
  EXPECT_EQ(first.Width, 10u);
  EXPECT_EQ(static_cast<const BYTE*>(first.Scan0)[0], 10);
  EXPECT_EQ(static_cast<const BYTE*>(first.Scan0)[1], 5);
  // A second lock fails while the first is held, even though both only read.
  EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat24bppRGB, &second), E_FAIL);
  // Unlocking comes before the next checks, so that their errors stem from the arguments and not
  // from a lock still held.
  bitmap->UnlockBits(&first);
  EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &second), E_INVALIDARG);
  // The right edge of 41 lies one past the width of 40, and the rectangle is refused rather than
  // clipped.
  const RECT outside{30, 0, 41, 5};
  EXPECT_EQ(bitmap->LockBits(&outside, ImageLockModeRead, PixelFormat24bppRGB, &second), E_INVALIDARG);

  Ref<IBasicBitmapOps> ops;
  ASSERT_EQ(bitmap->QueryInterface(IID_IBasicBitmapOps, reinterpret_cast<void**>(&ops)), S_OK);
  Ref<IBitmapImage> clone;
  ASSERT_EQ(ops->Clone(&part, &clone, FALSE), S_OK);
  SIZE size{};
  clone->GetSize(&size);
  EXPECT_EQ(size.cx, 10);
  EXPECT_EQ(size.cy, 10);

  Ref<IImage> image;
  bitmap->QueryInterface(IID_IImage, reinterpret_cast<void**>(&image));
  Ref<IImage> thumb;
  ASSERT_EQ(image->GetThumbnail(20, 10, &thumb), S_OK);
  ImageInfo info{};
  thumb->GetImageInfo(&info);
  EXPECT_EQ(info.Width, 20u);
  EXPECT_EQ(info.Height, 10u);

  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bmi{};
  // The negative height makes the rows top-down, so row 10 starts at index 10 * 80. At 32 bits a
  // pixel the rows need no padding.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 80, -40, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, target);
  const RECT whole{0, 0, 80, 40};
  ASSERT_EQ(image->Draw(dc, &whole, nullptr), S_OK);
  // Stretched twice: target (20, 10) shows source (10, 5).
  const uint32_t pixel = static_cast<const uint32_t*>(bits)[10 * 80 + 20];
  // Source pixel (10, 5) has blue 10, green 5 and red 15, which gives 0x0F050A. The mask drops the
  // top byte, which carries no colour.
  EXPECT_EQ(pixel & 0xFFFFFF, (15u << 16) | (5u << 8) | 10u);
  // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
  // into a device context.
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
}

TEST_F(Imaging, BrokenAndUnknownFilesGiveNoImage)
{
  // The explicit length keeps the zero byte inside the data; without it the string would end after
  // four bytes.
  machine_.Write("broken.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
  machine_.Write("text.png", "hello");
  for (const char16_t* path : {u"\\broken.jpg", u"\\text.png", u"\\missing.png"}) {
    Ref<IImage> image;
    EXPECT_TRUE(FAILED(factory_->CreateImageFromFile(path, &image)));
    // A failed call must leave the pointer null, or Ref would release something it never received.
    EXPECT_EQ(image.p, nullptr);
  }
}

TEST_F(Imaging, ReleasesCountDownToTheLast)
{
  Ref<IBitmapImage> bitmap;
  bitmap.p = Pattern(4, 4);
  // Plain pointers instead of Ref, because the test needs the counts that Release returns.
  IImageSink* sink = nullptr;
  ASSERT_EQ(bitmap->QueryInterface(IID_IImageSink, reinterpret_cast<void**>(&sink)), S_OK);
  // One reference remains, the one in bitmap, so the sink interface shares its count with the
  // bitmap.
  EXPECT_EQ(sink->Release(), 1u);
  const CLSID png = EncoderFor(u"image/png");
  IImageEncoder* encoder = nullptr;
  ASSERT_EQ(factory_->CreateImageEncoderToFile(&png, u"\\r.png", &encoder), S_OK);
  IImageSink* encoderSink = nullptr;
  ASSERT_EQ(encoder->GetEncodeSink(&encoderSink), S_OK);
  EXPECT_EQ(encoderSink->Release(), 1u);
  // Zero shows that neither the factory nor the sink kept a reference to the encoder.
  EXPECT_EQ(encoder->Release(), 0u);
}

}  // namespace

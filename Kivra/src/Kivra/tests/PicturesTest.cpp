// The trace picture of thumbnails and extracted images, pixel by pixel: the
// background, the curve's columns, the value lines and the no-trace mark,
// and pictures that must stay without strokes.
#include "PictureFixture.h"
#include "common/sor/SorFileException.h"
#include "win/propsys.h"
#include "win/shobjidl.h"
#include "win/thumbcache.h"

namespace {

class ThumbnailTest : public PictureTest {
protected:
  // GetThumbnail of a stream-initialised object, as the file manager asks.
  HBITMAP Thumbnail(const std::u16string& file, UINT size)
  {
    IStream* stream = nullptr;
    EXPECT_EQ(SHCreateStreamOnFileEx(file.c_str(), STGM_READ, 0, FALSE, nullptr, &stream), S_OK);
    IInitializeWithStream* init = server_.create<IInitializeWithStream>(IID_IInitializeWithStream);
    EXPECT_NE(init, nullptr);
    if (!init || !stream)
      return nullptr;
    init->Initialize(stream, STGM_READ);
    stream->Release();
    IThumbnailProvider* provider = nullptr;
    init->QueryInterface(IID_IThumbnailProvider, reinterpret_cast<void**>(&provider));
    init->Release();
    HBITMAP bitmap = nullptr;
    WTS_ALPHATYPE alpha = WTSAT_ARGB;
    EXPECT_EQ(provider->GetThumbnail(size, &bitmap, &alpha), S_OK);
    EXPECT_EQ(alpha, WTSAT_UNKNOWN);
    provider->Release();
    return bitmap;
  }
  Pixels Picture(const std::u16string& file, UINT size)
  {
    HBITMAP bitmap = Thumbnail(file, size);
    Pixels pixels(bitmap);
    DeleteObject(bitmap);
    return pixels;
  }

  LoadedServer server_;
};

TEST_F(ThumbnailTest, NoTraceMarkIsCentredWhenItFitsAndStretchedWhenNot)
{
  const std::u16string broken = WriteFile("broken.sor", "this is no trace");
  const Pixels large = Picture(broken, 256);
  ASSERT_EQ(large.width, 256);
  ASSERT_EQ(large.height, 256);
  // Outside the 40 x 40 mark at (108, 108) only the background shows; its
  // white surround leaves the background too.
  const uint32_t background = large.at(0, 0);
  EXPECT_GT(red(background), 200);
  EXPECT_NE(background, 0xFFFFFFu);
  EXPECT_EQ(large.count(0, 0, 256, 256, isMarkRed), large.count(108, 108, 148, 148, isMarkRed));
  EXPECT_GT(large.count(108, 108, 148, 148, isMarkRed), 40);
  EXPECT_EQ(large.count(108, 108, 148, 148, [](uint32_t c) { return c == 0xFFFFFFu; }), 0);

  // At 32 the mark (40 is not below 32) covers the picture, white and all.
  const Pixels small = Picture(broken, 32);
  ASSERT_EQ(small.width, 32);
  EXPECT_EQ(small.at(0, 0), 0xFFFFFFu);
  EXPECT_GT(small.count(0, 0, 32, 32, isMarkRed), 10);
}

TEST_F(ThumbnailTest, CurveStartsWithAFullColumnAndValueLinesFollowThePictureSize)
{
  const std::u16string file = InteropTrace("demo_ab.sor");
  struct Case {
    UINT size;
    bool texts;
  };
  for (const Case c : {Case{32, false}, Case{33, true}, Case{96, true}, Case{256, true}}) {
    SCOPED_TRACE(c.size);
    const int n = static_cast<int>(c.size);
    const Pixels p = Picture(file, c.size);
    ASSERT_EQ(p.width, n);
    ASSERT_EQ(p.height, n);
    // The first stroke is drawn before any point is read: x 0 from the top
    // to the bottom.
    EXPECT_EQ(p.count(0, 0, 1, n, [](uint32_t v) { return v == kTracePen; }), n);
    EXPECT_GT(p.count(1, 0, n, n, [](uint32_t v) { return v == kTracePen; }), n / 2);
    // Value lines: right-aligned inside x width/20 .. width*19/20, one line
    // each height/8 from the top, none below the third.
    const int lineHeight = n / 8;
    const int textPixels = p.count(0, 0, n, n, isValueText);
    if (!c.texts) {
      EXPECT_EQ(textPixels, 0);
      continue;
    }
    EXPECT_GT(textPixels, 0);
    EXPECT_EQ(p.count(0, 3 * lineHeight, n, n, isValueText), 0);
    EXPECT_EQ(p.count(0, 0, n / 20, n, isValueText), 0);
    EXPECT_EQ(p.count(n * 19 / 20, 0, n, n, isValueText), 0);
    if (n >= 96) {
      for (int line = 0; line < 3; ++line)
        EXPECT_GT(p.count(0, line * lineHeight, n, (line + 1) * lineHeight, isValueText), 0) << "line " << line;
    }
  }
}

TEST_F(ThumbnailTest, ShortTraceFillsOnlyTheLeftPart)
{
  // 1000 points give one column per 10 points: 100 of the 256 columns.
  const std::u16string file = DerivedTrace("short.sor", [](Quendor::Sor::ZrvSorData& trace) {
    trace.FxdParams.NPPW.assign(1, 1000);
    trace.FxdParams.TPW = 1;
    trace.DataPts.groups.resize(1);
    trace.DataPts.groups[0].points.resize(1000);
  });
  const Pixels p = Picture(file, 256);
  EXPECT_GT(p.count(90, 0, 100, 256, [](uint32_t v) { return v == kTracePen; }), 0);
  EXPECT_EQ(p.count(101, 0, 256, 256, [](uint32_t v) { return v == kTracePen; }), 0);
}

TEST_F(ThumbnailTest, FlatTraceAndTraceWithoutGroupIndexDrawTheBackgroundOnly)
{
  const std::u16string flat = DerivedTrace("flat.sor", [](Quendor::Sor::ZrvSorData& trace) {
    for (auto& group : trace.DataPts.groups)
      std::fill(group.points.begin(), group.points.end(), 0);
  });
  const std::u16string noIndex =
      DerivedTrace("no-index.sor", [](Quendor::Sor::ZrvSorData& trace) { trace.FxdParams.GI = 0; });
  for (const std::u16string& file : {flat, noIndex}) {
    SCOPED_TRACE(win::Utf16ToUtf8(file));
    const Pixels p = Picture(file, 96);
    ASSERT_EQ(p.width, 96);
    EXPECT_EQ(p.count(0, 0, 96, 96, [](uint32_t v) { return v == kTracePen; }), 0);
    EXPECT_EQ(p.count(0, 0, 96, 96, isMarkRed), 0);
  }
  // A zero-sized picture is no failure either.
  HBITMAP none = Thumbnail(InteropTrace("demo_ab.sor"), 0);
  DeleteObject(none);
}

TEST_F(ThumbnailTest, ExtractedImageHasTheSizeOfItsLocationCall)
{
  const std::u16string file = InteropTrace("demo_ab.sor");
  IPersistFile* persist = server_.create<IPersistFile>(IID_IPersistFile);
  ASSERT_NE(persist, nullptr);
  ASSERT_EQ(persist->Load(file.c_str(), STGM_READ), S_OK);
  IExtractImage* extract = nullptr;
  ASSERT_EQ(persist->QueryInterface(IID_IExtractImage, reinterpret_cast<void**>(&extract)), S_OK);
  persist->Release();
  WCHAR location[MAX_PATH] = {};
  DWORD priority = 0;
  const SIZE size = {120, 90};
  DWORD flags = 0x55;
  ASSERT_EQ(extract->GetLocation(location, MAX_PATH, &priority, &size, 32, &flags), S_OK);
  EXPECT_EQ(std::u16string(location), file);
  EXPECT_EQ(priority, IEIT_PRIORITY_NORMAL);
  EXPECT_EQ(flags, 0x55u);
  // A short buffer takes the path cut, a null priority is left alone.
  WCHAR shortBuffer[8] = {};
  EXPECT_EQ(extract->GetLocation(shortBuffer, 8, nullptr, &size, 32, &flags), S_OK);
  EXPECT_EQ(std::u16string(shortBuffer), file.substr(0, 7));
  HBITMAP bitmap = nullptr;
  ASSERT_EQ(extract->Extract(&bitmap), S_OK);
  const Pixels p(bitmap);
  EXPECT_EQ(p.width, 120);
  EXPECT_EQ(p.height, 90);
  EXPECT_EQ(p.count(0, 0, 1, 90, [](uint32_t v) { return v == kTracePen; }), 90);
  DeleteObject(bitmap);
  extract->Release();
}

}  // namespace

// The camera stream through the document: both scope types, an unknown
// model, auto-freeze, and the decoding of single frames.
#include "ScopeviewTestMachine.h"

#include "CameraStreaming.h"

namespace {

using Streaming = ScopeviewTest;

SIZE SizeOf(IBitmapImage* bitmap)
{
  SIZE size{};
  if (bitmap)
    bitmap->GetSize(&size);
  return size;
}

TEST_F(Streaming, BothScopeTypesStreamAndPass)
{
  struct Case {
    DWORD model;
    uint32_t type;
  };
  for (const Case& c : {Case{2760, 1}, Case{3141, 2}}) {
    SCOPED_TRACE(c.model);
    SetCamera(c.model, {"clean"});
    CBitmapDocument document;
    document.autoFreezeSeconds = 0;
    ASSERT_TRUE(
        StreamUntil(document, [&] { return document.shownSummary[InspectionSummary::Verdict] == VerdictPass; }));
    EXPECT_EQ(document.shownSummary[InspectionSummary::ScopeType], c.type);
    EXPECT_EQ(SizeOf(document.frameImage).cx, 320);
    EXPECT_EQ(SizeOf(document.analysedImage).cy, 240);
    EXPECT_FALSE(document.streaming);
  }
}

TEST_F(Streaming, UnknownModelStreamsWithoutFrames)
{
  SetCamera(1234, {"clean"});
  CBitmapDocument document;
  const uint64_t t0 = clock_->TickMs();
  // Ten seconds of camera time.
  EXPECT_TRUE(StreamUntil(document, [&] { return clock_->TickMs() - t0 > 10000; }));
  EXPECT_EQ(document.frameImage, nullptr);
  EXPECT_EQ(document.shownSummary[InspectionSummary::Valid], 0u);
}

TEST_F(Streaming, AutoFreezeNeedsAnInconclusiveFrameFirst)
{
  // No fibre for five frames, then a clean fibre: PASS for two seconds
  // stops the stream by itself and keeps the last verdict.
  SetCamera(2760, {"no-fibre", "clean"}, 5);
  {
    CBitmapDocument document;
    const uint64_t t0 = clock_->TickMs();
    EXPECT_TRUE(StreamUntil(document, [&] { return !document.streaming && clock_->TickMs() - t0 > 1000; }));
    EXPECT_EQ(document.shownSummary[InspectionSummary::Verdict], static_cast<uint32_t>(VerdictPass));
    EXPECT_NE(document.analysedImage, nullptr);
  }
  // PASS from the first frame on: the stream runs on.
  SetCamera(2760, {"clean"});
  {
    CBitmapDocument document;
    const uint64_t t0 = clock_->TickMs();
    bool stoppedEarly = false;
    EXPECT_TRUE(StreamUntil(document, [&] {
      stoppedEarly = stoppedEarly || (!document.streaming && clock_->TickMs() - t0 > 500);
      return clock_->TickMs() - t0 > 8000 || stoppedEarly;
    }));
    EXPECT_FALSE(stoppedEarly);
  }
  // With the analysis display off, never.
  SetCamera(2760, {"no-fibre", "clean"}, 5);
  {
    CBitmapDocument document;
    document.analysisDisplay = false;
    const uint64_t t0 = clock_->TickMs();
    bool stoppedEarly = false;
    EXPECT_TRUE(StreamUntil(document, [&] {
      stoppedEarly = stoppedEarly || (!document.streaming && clock_->TickMs() - t0 > 500);
      return clock_->TickMs() - t0 > 8000 || stoppedEarly;
    }));
    EXPECT_FALSE(stoppedEarly);
    EXPECT_NE(document.frameImage, nullptr);
  }
}

TEST_F(Streaming, BrokenAndTimedOutFramesKeepThePreviousPicture)
{
  SetCamera(2760, {"clean"});
  Camera().brokenEvery = 2;
  Camera().blankEvery = 3;
  Camera().timeoutAfter = 12;
  CBitmapDocument document;
  // The stream ends by itself at the time-out, the last good frame shown.
  EXPECT_TRUE(StreamUntil(document, [&] { return !document.streaming && document.frameImage != nullptr; }));
  EXPECT_EQ(SizeOf(document.frameImage).cx, 320);
}

TEST_F(Streaming, UnpluggedCameraDoesNotOpen)
{
  Camera().plugged = false;
  EXPECT_FALSE(InitCamera());
  EXPECT_EQ(CurrentCameraContext(), nullptr);
}

TEST_F(Streaming, FormatListingStopsAtTheFirstFailure)
{
  ASSERT_TRUE(InitCamera());
  FORMATPROPS table[15] = {};
  int count = 15;
  EXPECT_EQ(ListFormats(*CurrentCameraContext(), table, count), 0u);
  EXPECT_EQ(count, 3);
  count = 1;
  ListFormats(*CurrentCameraContext(), table, count);
  EXPECT_EQ(count, 1);
}

TEST_F(Streaming, GetBmiRejectsWhatItCannotDecode)
{
  CBitmapDocument document;
  document.stream.scopeType = 1;
  IBitmapImage* bitmap = nullptr;
  const BYTE zero[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(GetBMI(document, zero, sizeof zero, &bitmap), 0);
  EXPECT_EQ(bitmap, nullptr);
  // Shorter than the segment length it names, or than its length bytes.
  const BYTE shortFrame[5] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00};
  EXPECT_EQ(GetBMI(document, shortFrame, sizeof shortFrame, &bitmap), -2);
  const BYTE cut[10] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x40, 0, 0, 0, 0};
  EXPECT_EQ(GetBMI(document, cut, sizeof cut, &bitmap), -2);
  std::vector<BYTE> longSegment(300, 0);
  longSegment[0] = 0xFF;
  longSegment[4] = 0;
  longSegment[5] = 97;  // 4 + 97 = 101
  EXPECT_EQ(GetBMI(document, longSegment.data(), 300, &bitmap), -2);
  longSegment[5] = 96;
  EXPECT_NE(GetBMI(document, longSegment.data(), 300, &bitmap), -2);
  EXPECT_EQ(bitmap, nullptr);
  const std::vector<uint8_t> frame = MakeCameraFrame(2760, "clean", 0);
  document.stream.scopeType = 0;
  EXPECT_EQ(GetBMI(document, frame.data(), static_cast<DWORD>(frame.size()), &bitmap), -3);
}

TEST_F(Streaming, MotionJpegFramesDecodeToTheScene)
{
  // The added standard tables decode the scope type 1 form exactly as the
  // whole JPEG of type 2 decodes.
  CBitmapDocument document;
  IBitmapImage* one = DecodedFrame(document, 2760, "core-spot", 3);
  IBitmapImage* two = DecodedFrame(document, 3141, "clean", 3);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  BitmapData data{};
  one->LockBits(nullptr, ImageLockModeRead, PixelFormat24bppRGB, &data);
  const auto* centre = static_cast<const uint8_t*>(data.Scan0) + 120 * data.Stride + 3 * 140;
  const auto* corner = static_cast<const uint8_t*>(data.Scan0) + 10 * data.Stride + 3 * 10;
  // The cladding is darker than the ferrule around it.
  EXPECT_LT(centre[1] + 40, corner[1]);
  one->UnlockBits(&data);
  one->Release();
  two->Release();
}

}  // namespace

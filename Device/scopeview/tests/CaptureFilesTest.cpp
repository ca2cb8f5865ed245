// Captures: names, composition, saving with the description, opening again.
#include "ScopeviewTestMachine.h"

#include <fstream>

#include "CameraStreaming.h"
#include "CaptureFiles.h"
#include "SummaryText.h"
#include "win/fileapi.h"
#include "win/objbase.h"

namespace {

using Captures = ScopeviewTest;

// Only the name matters to the numbering, so one byte of content will do.
void Touch(const win::testing::TempMachine& machine, const std::string& name) { machine.Write("Data/" + name, "x"); }

TEST_F(Captures, NextCaptureName)
{
  std::filesystem::create_directories(machine_.Root() / "Data");
  struct Case {
    std::vector<std::string> files;
    const char16_t* next;
  };
  // The next name is the highest number found plus one, padded to at least three digits. In the
  // third case 12 beats 3, while Other.png and the .jpeg numbered 20 do not count, which gives
  // 013. Gaps are not filled, and names with no number directly after "Capture" are passed over.
  const Case cases[] = {
      {{}, u"Capture001"},
      {{"Capture009.png"}, u"Capture010"},
      {{"Capture012.png", "Capture003.png", "Other.png", "Capture020.jpeg"}, u"Capture013"},
      {{"Capture999.png"}, u"Capture1000"},
      // Numbers of any length count, so no name comes twice.
      {{"Capture999.png", "Capture1000.png"}, u"Capture1001"},
      {{"Capture7.png", "Capture0001.png"}, u"Capture008"},
      {{"Capturex12.png", "Capture.png"}, u"Capture001"},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty folder, or the highest number of an earlier case would decide
    // the result.
    std::filesystem::remove_all(machine_.Root() / "Data");
    std::filesystem::create_directories(machine_.Root() / "Data");
    for (const std::string& f : c.files)
      Touch(machine_, f);
    EXPECT_EQ(NextCaptureName(u"\\Data"), CString(c.next)) << (c.files.empty() ? "" : c.files.back());
  }
  // Left over from the last case are two files that do not count. The folder has a fitting name
  // but is no file, so the numbering still starts at 001.
  std::filesystem::create_directories(machine_.Root() / "Data" / "Capture050.png");
  EXPECT_EQ(NextCaptureName(u"\\Data"), CString(u"Capture001"));
}

CLSID EncoderOf(CBitmapDocument& document, const char16_t* mime)
{
  UINT count = 0;
  ImageCodecInfo* list = nullptr;
  document.GetImagingFactory()->GetInstalledEncoders(&count, &list);
  // GUID_NULL comes back when no encoder has the MIME type. The list is a single block that the
  // caller of GetInstalledEncoders frees with CoTaskMemFree.
  CLSID found = GUID_NULL;
  for (UINT i = 0; i < count; ++i)
    if (CString(list[i].MimeType) == mime)
      found = list[i].Clsid;
  CoTaskMemFree(list);
  return found;
}

// A document holding one analysed frame of the scene, as a stream leaves it.
void Analysed(ScopeviewTest& test, CBitmapDocument& document, DWORD model, const std::string& scene, bool rectangles)
{
  // Model 2760 is scope type 1 and any other model is taken as type 2, so callers should pass only
  // 2760 or 3141.
  const int32_t type = model == 2760 ? 1 : 2;
  // The binding is set up anew first, then given mode and style. The mode is kept in the document
  // as well as in the binding, and both must agree.
  document.RecreateBinding(type, 1);
  document.fibreMode = 1;
  document.binding.SetFibreMode(1);
  document.binding.SetOverlayStyle(rectangles);
  // Four frames fill the analyser's average, so a verdict is there after the last one.
  for (uint64_t i = 0; i < 4; ++i) {
    IBitmapImage* frame = test.DecodedFrame(document, model, scene, i);
    ASSERT_NE(frame, nullptr);
    // The previous frame is released before its pointer is replaced. The document then holds the
    // reference that DecodedFrame returned.
    ReleaseAndClear(document.frameImage);
    document.frameImage = frame;
    document.AnalyseCurrentFrame();
  }
}

TEST_F(Captures, SavedCaptureOpensAgain)
{
  std::filesystem::create_directories(machine_.Root() / "Data");
  CBitmapDocument document;
  Analysed(*this, document, 3141, "core-spot", true);
  // A copy is taken now, to be compared later with what comes back from the file.
  const InspectionSummary saved = document.shownSummary;
  ASSERT_EQ(saved[InspectionSummary::Verdict], static_cast<uint32_t>(VerdictFail));
  ASSERT_EQ(ComposeCapture(document), S_OK);
  ASSERT_TRUE(document.composed);
  SIZE size{};
  document.composedCapture->GetSize(&size);
  // Two pictures of 320 x 240 stand side by side, hence 640 x 240.
  EXPECT_EQ(size.cx, 640);
  EXPECT_EQ(size.cy, 240);
  ASSERT_GE(SaveImage(document, u"\\Data", u"png", u"Capture001", nullptr), 0);
  EXPECT_TRUE(std::filesystem::exists(machine_.Root() / "Data" / "Capture001.png"));
  // The .new file exists only while saving. After a successful save just the final name may be
  // left.
  EXPECT_FALSE(std::filesystem::exists(machine_.Root() / "Data" / "Capture001.png.new"));
  EXPECT_EQ(ReadDescription(document, u"\\Data\\Capture001.png"), SummaryText(saved));

  // A fresh document has no state of its own, so the summary, overlay style, scope type and mode
  // checked below can only come from the file.
  CBitmapDocument reopened;
  ASSERT_EQ(OpenCapture(reopened, u"\\Data\\Capture001.png"), S_OK);
  EXPECT_EQ(reopened.shownSummary, saved);
  EXPECT_TRUE(reopened.binding.GetOverlayStyle());
  EXPECT_EQ(reopened.binding.GetScopeType(), 2);
  EXPECT_EQ(reopened.binding.GetOptions().zoneADiameter, 65.0);
  // The halves: the analysed picture left, the clean frame right.
  BitmapData left{}, right{}, frame{};
  ASSERT_EQ(reopened.analysedImage->LockBits(nullptr, ImageLockModeRead, PixelFormat24bppRGB, &left), S_OK);
  ASSERT_EQ(reopened.frameImage->LockBits(nullptr, ImageLockModeRead, PixelFormat24bppRGB, &right), S_OK);
  ASSERT_EQ(document.frameImage->LockBits(nullptr, ImageLockModeRead, PixelFormat24bppRGB, &frame), S_OK);
  EXPECT_EQ(left.Width, 320u);
  // This compares the first row only. The bytes can match exactly because PNG is lossless.
  EXPECT_EQ(std::memcmp(right.Scan0, frame.Scan0, 3 * 320), 0);
  int differing = 0;
  // Counts rows that differ, not pixels: each unequal row adds 1, so the sum is at most 240. Rows
  // are addressed by each bitmap's own stride.
  for (UINT y = 0; y < 240; ++y)
    differing += std::memcmp(static_cast<BYTE*>(left.Scan0) + y * left.Stride,
                             static_cast<BYTE*>(frame.Scan0) + y * frame.Stride, 3 * 320) != 0;
  EXPECT_GT(differing, 10);  // the overlays
  reopened.analysedImage->UnlockBits(&left);
  reopened.frameImage->UnlockBits(&right);
  document.frameImage->UnlockBits(&frame);
  // Find gives -1 when the text is not there, so 0 or more means found at any place.
  EXPECT_GE(ResultText(reopened, u"\\Data\\Capture001.png").Find(u"Multi mode\n Type 2 scope\n Rect mode"), 0);
  IBitmapImage* half = LoadAnalysedHalf(reopened, u"\\Data\\Capture001.png");
  ASSERT_NE(half, nullptr);
  half->GetSize(&size);
  EXPECT_EQ(size.cx, 320);
  half->Release();
}

TEST_F(Captures, ExtensionsWithoutEncoderWriteNothing)
{
  std::filesystem::create_directories(machine_.Root() / "Data");
  CBitmapDocument document;
  Analysed(*this, document, 2760, "clean", false);
  ComposeCapture(document);
  for (const char16_t* extension : {u"jpg", u"gif", u"tiff"}) {
    // The result 1 is not negative, so a caller that tests only for failure would not notice that
    // nothing was written. The extension is matched as spelt: "jpeg" below has an encoder, "jpg"
    // has none.
    EXPECT_EQ(SaveImage(document, u"\\Data", extension, u"x", nullptr), 1);
    EXPECT_TRUE(std::filesystem::is_empty(machine_.Root() / "Data"));
  }
  EXPECT_GE(SaveImage(document, u"\\Data", u"jpeg", u"x", nullptr), 0);
  // JPEG changes pixels but not the description, so the summary must come back word for word.
  EXPECT_EQ(ParseSummaryText(ReadDescription(document, u"\\Data\\x.jpeg")), document.shownSummary);
  EXPECT_EQ(MimeTypeOfExtension(u"bmp"), CString(u"image/bmp"));
  const std::vector<CString> jpeg = ListJpegEncoders(document);
  EXPECT_EQ(jpeg, std::vector<CString>{CString(u"image/jpeg")});
}

TEST_F(Captures, FailedDescriptionLeavesTheFileAsItWas)
{
  // A BMP carries no properties: the description fails and the picture
  // stays whole, since the new file is written beside it.
  std::filesystem::create_directories(machine_.Root() / "Data");
  CBitmapDocument document;
  Analysed(*this, document, 2760, "clean", false);
  ComposeCapture(document);
  // Written straight through the factory: a save would ask about the
  // description it cannot add.
  const CLSID bmp = EncoderOf(document, u"image/bmp");
  IImageEncoder* encoder = nullptr;
  // The picture goes from the composed bitmap through the sink into the encoder. The sink is
  // released first, then TerminateEncoder completes the file, and only after that is its size
  // meaningful.
  ASSERT_EQ(document.GetImagingFactory()->CreateImageEncoderToFile(&bmp, u"\\Data\\plain.bmp", &encoder), S_OK);
  IImageSink* sink = nullptr;
  encoder->GetEncodeSink(&sink);
  IImage* image = nullptr;
  // QueryInterface adds a reference, so image is released separately and the document keeps its
  // composed bitmap.
  document.composedCapture->QueryInterface(IID_IImage, reinterpret_cast<void**>(&image));
  ASSERT_EQ(image->PushIntoSink(sink), S_OK);
  image->Release();
  sink->Release();
  ASSERT_EQ(encoder->TerminateEncoder(), S_OK);
  encoder->Release();
  const auto path = machine_.Root() / "Data" / "plain.bmp";
  const auto before = std::filesystem::file_size(path);
  EXPECT_LT(WriteDescription(document, u"\\Data\\plain.bmp", "text"), 0);
  EXPECT_EQ(std::filesystem::file_size(path), before);
  EXPECT_FALSE(std::filesystem::exists(machine_.Root() / "Data" / "plain.bmp_"));
  // Opened, it has no summary: "No Info" and a summary that is not valid.
  EXPECT_EQ(ResultText(document, u"\\Data\\plain.bmp"), CString(u"No Info"));
  CBitmapDocument reopened;
  // A picture without a description still opens. Only the Valid word tells that there is no
  // summary, whereas a file that does not exist gives a negative result.
  EXPECT_EQ(OpenCapture(reopened, u"\\Data\\plain.bmp"), S_OK);
  EXPECT_EQ(reopened.shownSummary[InspectionSummary::Valid], 0u);
  EXPECT_LT(OpenCapture(reopened, u"\\Data\\missing.png"), 0);
}

TEST_F(Captures, NothingToComposeWithoutAFrame)
{
  CBitmapDocument document;
  // S_OK does not mean that a picture was made, so callers must look at composed or at the
  // pointer.
  EXPECT_EQ(ComposeCapture(document), S_OK);
  EXPECT_FALSE(document.composed);
  EXPECT_EQ(document.composedCapture, nullptr);
}

}  // namespace

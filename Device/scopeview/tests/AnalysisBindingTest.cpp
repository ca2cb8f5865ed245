// The analysis binding: options per scope type and fibre mode, the verdict
// and the overlays drawn into the analysed copy.
#include "ScopeviewTestMachine.h"

#include "DefectAnalysisBinding.h"
#include "endface/EndFaceImage.h"

namespace {

using AnalysisBinding = ScopeviewTest;

// A bitmap of a rendered end face.
IBitmapImage* Bitmap(CBitmapDocument& document, const endface::EndFaceScene& scene)
{
  // The pixel format of the rendering and of the bitmap must agree, since the rows are copied as
  // raw bytes, three per pixel. The caller owns the returned bitmap and releases it.
  const endface::EndFaceImage image = endface::render(scene, endface::PixelFormat::Bgr24);
  IBitmapImage* bitmap = nullptr;
  document.GetImagingFactory()->CreateNewBitmap(image.width(), image.height(), PixelFormat24bppRGB, &bitmap);
  BitmapData data{};
  bitmap->LockBits(nullptr, ImageLockModeWrite, PixelFormat24bppRGB, &data);
  // Rows are copied one at a time because the locked bitmap's Stride need not equal 3 * width.
  for (uint32_t y = 0; y < image.height(); ++y)
    std::memcpy(static_cast<uint8_t*>(data.Scan0) + y * data.Stride, image.row(y), 3 * image.width());
  bitmap->UnlockBits(&data);
  return bitmap;
}

// The scene is sharp and only slightly noisy. The seed changes nothing else in it, so scenes with
// different seeds show the same end face.
endface::EndFaceScene Scene(uint64_t seed)
{
  endface::EndFaceScene s;
  s.blurRadius = 0.5;
  s.noise = 2;
  s.seed = seed;
  return s;
}

// Pixels of the colour (blue, green, red) in the picture.
int Count(IBitmapImage* bitmap, uint8_t b, uint8_t g, uint8_t r, RECT* box = nullptr)
{
  SIZE size{};
  bitmap->GetSize(&size);
  BitmapData data{};
  bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat24bppRGB, &data);
  int n = 0;
  for (LONG y = 0; y < size.cy; ++y)
    for (LONG x = 0; x < size.cx; ++x) {
      // A 24 bpp pixel lies in memory as blue, green, red, which is the order of the parameters.
      // The box takes in its left and top edges but not its right and bottom ones.
      const uint8_t* p = static_cast<const uint8_t*>(data.Scan0) + y * data.Stride + 3 * x;
      if (p[0] == b && p[1] == g && p[2] == r &&
          (!box || (x >= box->left && x < box->right && y >= box->top && y < box->bottom)))
        ++n;
    }
  bitmap->UnlockBits(&data);
  return n;
}

// Four frames of the scene through the binding (the analyser averages four).
IBitmapImage* AnalyseFour(CBitmapDocument& document, DefectAnalysisBinding& binding, endface::EndFaceScene scene)
{
  // The seed of the scene passed in is overwritten by 1 to 4, so the frames differ from each other
  // but repeat from run to run. Each Analyse result is released before the next one is taken. Only
  // the fourth is returned, and the caller releases it.
  IBitmapImage* analysed = nullptr;
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    scene.seed = seed;
    IBitmapImage* frame = Bitmap(document, scene);
    if (analysed)
      analysed->Release();
    analysed = binding.Analyse(frame);
    frame->Release();
  }
  return analysed;
}

TEST_F(AnalysisBinding, OptionsFollowScopeTypeAndFibreMode)
{
  DefectAnalysisBinding binding;
  binding.Create(1, 0);
  OfdOptions o = binding.GetOptions();
  EXPECT_EQ(o.zoneADiameter, 25.0);
  EXPECT_EQ(o.minFiberRadius, 42.0);
  EXPECT_EQ(o.maxFiberRadius, 48.0);
  EXPECT_EQ(o.framesAveraged, 4);
  EXPECT_EQ(o.seedThreshold, 254);
  EXPECT_EQ(o.blurLimit, 1.0);
  // The mode can change without another Create. It moves the zone A diameter from 25 to 65 and
  // shows at once in word 0 of the live summary, with no frame analysed.
  binding.SetFibreMode(1);
  EXPECT_EQ(binding.GetOptions().zoneADiameter, 65.0);
  EXPECT_EQ(binding.GetLiveSummary()[0], 1u);
  binding.SetFibreMode(0);
  EXPECT_EQ(binding.GetOptions().zoneADiameter, 25.0);
  EXPECT_EQ(binding.GetLiveSummary()[0], 0u);
  // A second Create on the same binding replaces the fibre radius range of type 1, 42 to 48, by
  // that of type 2, 17 to 23, and takes the mode from its second argument.
  binding.Create(2, 1);
  o = binding.GetOptions();
  EXPECT_EQ(o.minFiberRadius, 17.0);
  EXPECT_EQ(o.maxFiberRadius, 23.0);
  EXPECT_EQ(o.zoneADiameter, 65.0);
}

TEST_F(AnalysisBinding, UnknownScopeKeepsDefaultsAndAnalysesNothing)
{
  CBitmapDocument document;
  DefectAnalysisBinding binding;
  binding.Create(0, 1);
  // With scope type 0 the options stay at a blur limit of 4.0 and a single frame, where type 1 has
  // 1.0 and four. Zone A stays at 25 although mode 1 was asked for.
  const OfdOptions o = binding.GetOptions();
  EXPECT_EQ(o.blurLimit, 4.0);
  EXPECT_EQ(o.zoneADiameter, 25.0);
  EXPECT_EQ(o.framesAveraged, 1);
  IBitmapImage* frame = Bitmap(document, Scene(1));
  // There is no picture to release here, so a caller must expect null from a binding whose scope
  // type is unknown.
  EXPECT_EQ(binding.Analyse(frame), nullptr);
  frame->Release();
}

TEST_F(AnalysisBinding, PassDrawsTheZonesAndNoFocusDoesNot)
{
  CBitmapDocument document;
  DefectAnalysisBinding binding;
  binding.Create(1, 0);
  IBitmapImage* clean = AnalyseFour(document, binding, Scene(1));
  ASSERT_NE(clean, nullptr);
  EXPECT_EQ(binding.GetVerdict(), static_cast<uint32_t>(VerdictPass));
  // In Count's order of blue, green, red, 250, 0, 250 is magenta and 0, 255, 255 is yellow. Only a
  // lower bound is asked for, so the exact shape of the circles may change.
  EXPECT_GT(Count(clean, 250, 0, 250), 10);   // the core circle and centre
  EXPECT_GT(Count(clean, 0, 255, 255), 100);  // zone D
  clean->Release();
  endface::EndFaceScene blurred = Scene(1);
  blurred.blurRadius = 2.5;
  // The same binding is used again. Four blurred frames are as many as it averages, so the verdict
  // no longer rests on the sharp ones.
  IBitmapImage* soft = AnalyseFour(document, binding, blurred);
  ASSERT_NE(soft, nullptr);
  EXPECT_EQ(binding.GetVerdict(), static_cast<uint32_t>(VerdictNoFocus));
  EXPECT_EQ(Count(soft, 250, 0, 250), 0);
  EXPECT_EQ(binding.GetLiveSummary()[InspectionSummary::Verdict], static_cast<uint32_t>(VerdictNoFocus));
  soft->Release();
}

TEST_F(AnalysisBinding, DotsColourTheDefectAndRectanglesFrameIt)
{
  CBitmapDocument document;
  endface::EndFaceScene spot = Scene(1);
  spot.spots.push_back({161, 119, 1.5, 50});
  // Each style gets a binding of its own, so no averaged frames or results carry over from the
  // first pass to the second.
  for (bool rectangles : {false, true}) {
    SCOPED_TRACE(rectangles ? "rectangles" : "dots");
    DefectAnalysisBinding binding;
    binding.Create(1, 0);
    binding.SetOverlayStyle(rectangles);
    IBitmapImage* analysed = AnalyseFour(document, binding, spot);
    ASSERT_NE(analysed, nullptr);
    EXPECT_EQ(binding.GetVerdict(), static_cast<uint32_t>(VerdictFail));
    // The result belongs to the binding and is read by reference, so the binding must outlive r
    // and d.
    const OfdResult& r = *binding.GetResult();
    ASSERT_GE(r.defectCount, 1u);
    const OfdDefect& d = r.defects[0];
    RECT box{d.left, d.top, d.right, d.bottom};
    const int inside = Count(analysed, 0, 0, 255, &box);
    EXPECT_GT(inside, 0);
    // The whole picture holds as many red pixels as the defect's box, so none lies outside it.
    // This also needs the scene to give no second red defect elsewhere.
    EXPECT_EQ(Count(analysed, 0, 0, 255), inside);
    if (rectangles) {
      // The outline, less what the zone circles drawn after it cover.
      const int outline = 2 * (d.right - d.left) + 2 * (d.bottom - d.top) - 4;
      // The four corners belong to two sides each, hence the - 4: a box 6 wide and 5 high has 12 +
      // 10 - 4 = 18 outline pixels, of which 15 to 18 must still be red.
      EXPECT_LE(inside, outline);
      EXPECT_GE(inside, outline - 3);
    }
    // Word 10 of the summary carries counts[0][2], the class 2 count of zone A. Word 3 carries the
    // overlay style.
    EXPECT_EQ(binding.GetLiveSummary()[10], r.counts[0][2]);
    EXPECT_EQ(binding.GetLiveSummary()[3], rectangles ? 1u : 0u);
    analysed->Release();
  }
}

TEST_F(AnalysisBinding, LargerFramesKeepTheirOverlayInside)
{
  // The label plane follows the frame: a 640 x 480 frame with a defect
  // near its far corner of zone D is coloured at the defect only.
  CBitmapDocument document;
  DefectAnalysisBinding binding;
  binding.Create(1, 0);
  endface::EndFaceScene big = Scene(1);
  big.width = 640;
  big.height = 480;
  big.centreX = 320;
  big.centreY = 240;
  // The spot lies 50 pixels right of and below the centre, about 71 pixels away from it. At x 370
  // and y 290 it is outside a 320 x 240 picture, so a plane of that size could not hold it.
  big.spots.push_back({320 + 50, 240 + 50, 3, 60});
  IBitmapImage* analysed = AnalyseFour(document, binding, big);
  ASSERT_NE(analysed, nullptr);
  SIZE size{};
  analysed->GetSize(&size);
  EXPECT_EQ(size.cx, 640);
  const OfdResult& r = *binding.GetResult();
  ASSERT_GE(r.defectCount, 1u);
  int drawn = 0;
  // Defects may be drawn in red or green, so both are added up over all boxes. The sum equals the
  // count of the whole picture only if no coloured pixel lies outside a box and none lies in two
  // boxes at once.
  for (uint32_t i = 0; i < r.defectCount; ++i) {
    RECT box{r.defects[i].left, r.defects[i].top, r.defects[i].right, r.defects[i].bottom};
    drawn += Count(analysed, 0, 0, 255, &box) + Count(analysed, 0, 255, 0, &box);
  }
  EXPECT_EQ(drawn, Count(analysed, 0, 0, 255) + Count(analysed, 0, 255, 0));
  EXPECT_GT(drawn, 0);
  analysed->Release();
}

}  // namespace

// The flat interface: error codes, options, results and the context's life.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "OfdTestSupport.h"
#include "ofd/FiberDefectAnalyser.h"
#include "ofd/LabelImage.h"
#include "ofd/Ofd.h"

namespace {

// The records keep their field order with native pointers (LP64 here).
static_assert(offsetof(OfdImage, pixels) == 16 && offsetof(OfdImage, frameTime) == 32 && sizeof(OfdImage) == 40);
// The 8-byte pointer to the defects comes at 64, so the counts follow it at 72 without padding.
static_assert(offsetof(OfdResult, defects) == 64 && offsetof(OfdResult, counts) == 72);
static_assert(offsetof(OfdResult, conclusion) == 120 && sizeof(OfdResult) == 128);

// Owns one handle for the length of a test and checks the return codes at both ends. It must not
// be copied, as both copies would destroy the same handle.
class Analyser {
public:
  Analyser() { EXPECT_EQ(ofd_create(&handle), 0); }
  ~Analyser() { EXPECT_EQ(ofd_destroy(handle), 0); }
  OfdHandle handle = nullptr;
};

endface::EndFaceScene sharpFibre()
{
  endface::EndFaceScene s;
  s.blurRadius = 0.5;
  s.noise = 2;
  return s;
}

// Runs one frame without label image or mask. The descriptor points into the image's own pixels,
// so the image has to stay alive during the call. An unexpected code is reported but the result is
// still returned.
OfdResult analyse(OfdHandle h, endface::EndFaceImage& image, int32_t expectRc = 0)
{
  OfdImage d = ofdtest::describe(image);
  OfdResult r{};
  EXPECT_EQ(ofd_analyse(h, &d, &r, nullptr, nullptr), expectRc);
  return r;
}

}  // namespace

TEST(OfdApi, NullPointers_GiveMinus2)
{
  EXPECT_EQ(ofd_create(nullptr), -2);
  EXPECT_EQ(ofd_destroy(nullptr), -2);
  Analyser a;
  OfdOptions o{};
  EXPECT_EQ(ofd_get_options(nullptr, &o), -2);
  EXPECT_EQ(ofd_get_options(a.handle, nullptr), -2);
  EXPECT_EQ(ofd_set_options(nullptr, &o), -2);
  EXPECT_EQ(ofd_set_options(a.handle, nullptr), -2);
  endface::EndFaceImage image = endface::render(sharpFibre());
  OfdImage d = ofdtest::describe(image);
  OfdResult r{};
  // One argument at a time is null here. The last two, label image and mask, are optional and may
  // be null without an error.
  EXPECT_EQ(ofd_analyse(nullptr, &d, &r, nullptr, nullptr), -2);
  EXPECT_EQ(ofd_analyse(a.handle, nullptr, &r, nullptr, nullptr), -2);
  EXPECT_EQ(ofd_analyse(a.handle, &d, nullptr, nullptr, nullptr), -2);
  // A descriptor without pixels counts as a null pointer too.
  d.pixels = nullptr;
  EXPECT_EQ(ofd_analyse(a.handle, &d, &r, nullptr, nullptr), -2);
}

TEST(OfdApi, GetOptionsAfterCreate_GivesTheDefaults)
{
  Analyser a;
  // Starting from zeros, the non-zero values below show that the call really wrote the fields.
  OfdOptions o{};
  ASSERT_EQ(ofd_get_options(a.handle, &o), 0);
  EXPECT_EQ(o.blurLimit, 4.0);
  EXPECT_EQ(o.fiberDiameter, 125.0);
  EXPECT_EQ(o.zoneADiameter, 25.0);
  EXPECT_EQ(o.zoneBDiameter, 120.0);
  EXPECT_EQ(o.zoneCDiameter, 130.0);
  EXPECT_EQ(o.zoneDDiameter, 250.0);
  EXPECT_EQ(o.zoneA.minSize, 0.0);
  EXPECT_EQ(o.zoneA.maxCount, 0);
  EXPECT_EQ(o.zoneB.minSize, 2.0);
  EXPECT_EQ(o.zoneB.maxCount, 5);
  EXPECT_EQ(o.zoneB.maxSize, 5.0);
  EXPECT_EQ(o.zoneC.maxCount, 9999);
  EXPECT_EQ(o.zoneD.minSize, 10.0);
  EXPECT_EQ(o.zoneD.maxSize, 10.0);
  EXPECT_EQ(o.pyramidFactor, 1);
  EXPECT_EQ(o.framesAveraged, 1);
  EXPECT_EQ(o.minFiberRadius, 40.0);
  EXPECT_EQ(o.maxFiberRadius, 100.0);
  EXPECT_EQ(o.gradientWeight, 256);
  EXPECT_EQ(o.contrastWeight, 64);
  EXPECT_EQ(o.seedThreshold, 152);
  EXPECT_EQ(o.growThreshold, 104);
  EXPECT_EQ(o.dropHarmless, 1u);
}

TEST(OfdApi, SetOptions_RefusesFactorBelowOneAndMoreThan128Frames_LeavingOptionsUnchanged)
{
  Analyser a;
  OfdOptions o{};
  ofd_get_options(a.handle, &o);
  // A value other than the default, so that the loop starts from options that were set.
  o.framesAveraged = 8;
  ASSERT_EQ(ofd_set_options(a.handle, &o), 0);
  struct Row {
    int32_t factor, frames, rc;
  };
  // The factor must be at least 1, and 128 is the last number of frames accepted. The two good
  // rows show that the limits themselves are inside the range.
  for (const Row& r : {Row{0, 8, -1}, Row{-2, 8, -1}, Row{1, 129, -1}, Row{1, 128, 0}, Row{8, 1, 0}}) {
    OfdOptions bad = o;
    bad.pyramidFactor = r.factor;
    bad.framesAveraged = r.frames;
    // Valid in itself, this value shows whether the record was stored. After a refusal the old 4.0
    // must still be there, so no field is taken over from a refused record.
    bad.blurLimit = 7.5;
    EXPECT_EQ(ofd_set_options(a.handle, &bad), r.rc) << r.factor << " " << r.frames;
    OfdOptions now{};
    ofd_get_options(a.handle, &now);
    EXPECT_EQ(now.blurLimit, r.rc == 0 ? 7.5 : 4.0);
    // An accepted row has replaced the options, so they are put back for the next row to start
    // from 4.0 again.
    if (r.rc == 0)
      ofd_set_options(a.handle, &o);
  }
  o.dropHarmless = 5;  // stored as a flag
  ofd_set_options(a.handle, &o);
  ofd_get_options(a.handle, &o);
  EXPECT_EQ(o.dropHarmless, 1u);
}

TEST(OfdApi, WrongFormatsAndSizes)
{
  Analyser a;
  endface::EndFaceImage image = endface::render(sharpFibre());
  OfdImage d = ofdtest::describe(image);
  OfdResult r{};
  // A marker that the analysis does not produce here: if it is still there after a call, the
  // result was not written.
  r.conclusion = -77;
  // The accepted formats differ by role: this 3 is refused for a frame but is right for a mask,
  // while a label image needs 1.
  d.format = 3;
  EXPECT_EQ(ofd_analyse(a.handle, &d, &r, nullptr, nullptr), -4);
  d.format = 1;

  // Mask checks come before the stages: the result is untouched.
  std::vector<uint8_t> maskPixels(320 * 240 * 4);
  OfdImage mask{1, 320, 240, 320 * 4, maskPixels.data(), 0, 0.1};
  EXPECT_EQ(ofd_analyse(a.handle, &d, &r, nullptr, &mask), -4);
  mask.format = 3;
  // The format is right by now, so the code changes from -4 to -5 for the size alone.
  mask.width = 319;
  EXPECT_EQ(ofd_analyse(a.handle, &d, &r, nullptr, &mask), -5);
  EXPECT_EQ(r.conclusion, -77);
  mask.width = 320;
  EXPECT_EQ(ofd_analyse(a.handle, &d, &r, nullptr, &mask), 0);
  EXPECT_EQ(r.conclusion, 0);

  // Label image checks come after the stages: the result is filled.
  std::vector<uint8_t> labels(320 * 240);
  OfdImage label{2, 320, 240, 320, labels.data(), 0, 0.1};
  // The call before has filled the record, so the marker is set again before each check.
  r.conclusion = -77;
  EXPECT_EQ(ofd_analyse(a.handle, &d, &r, &label, nullptr), -4);
  EXPECT_EQ(r.conclusion, 0);
  label.format = 1;
  label.height = 200;
  r.conclusion = -77;
  EXPECT_EQ(ofd_analyse(a.handle, &d, &r, &label, nullptr), -5);
  EXPECT_EQ(r.conclusion, 0);
}

TEST(OfdApi, RefusedMask_DoesNotDisturbTheAveragedFrames)
{
  // Two analysers see the same frames; one also gets a refused call between
  // them, which must not take a ring slot.
  Analyser plain, refused;
  // These options average four frames, so a stray frame in the ring would show in the mean.
  OfdOptions o = ofdtest::scopeOneOptions();
  ofd_set_options(plain.handle, &o);
  ofd_set_options(refused.handle, &o);
  OfdResult a{}, b{};
  // Six frames are two more than are averaged, so the comparison goes on after the oldest frames
  // have dropped out.
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    endface::EndFaceScene s = sharpFibre();
    s.seed = seed;
    endface::EndFaceImage image = endface::render(s);
    a = analyse(plain.handle, image);
    if (seed == 4) {
      endface::EndFaceScene other = s;
      // A frame without a fibre differs strongly from the others. Had it entered the average, the
      // blur values would part from here on.
      other.fibre = false;
      endface::EndFaceImage junk = endface::render(other);
      OfdImage d = ofdtest::describe(junk);
      // The format is right and only the size is wrong. The pixels are null, yet the answer is the
      // size error -5 and not -2.
      OfdImage badMask{3, 1, 1, 4, nullptr, 0, 0};
      OfdResult r{};
      EXPECT_EQ(ofd_analyse(refused.handle, &d, &r, nullptr, &badMask), -5);
    }
    b = analyse(refused.handle, image);
    // Exact equality is meant: both analysers have to do the same arithmetic on the same frames.
    EXPECT_EQ(a.blur, b.blur) << seed;
  }
  EXPECT_EQ(a.conclusion, 0);
  EXPECT_EQ(b.conclusion, 0);
}

TEST(OfdApi, SizeOrOptionChange_RestartsTheFrameHistory)
{
  Analyser a;
  OfdOptions o = ofdtest::scopeOneOptions();
  ofd_set_options(a.handle, &o);
  // The centre follows the width, so the fibre stays in the middle at either size and only the
  // shift moves it.
  auto shaken = [](double shift, uint32_t width) {
    endface::EndFaceScene s = sharpFibre();
    s.width = width;
    s.centreX = width / 2.0;
    s.shiftX = shift;
    return endface::render(s);
  };
  // Three still frames and the moved one make up the four of the average, so the oldest frame is
  // an unmoved one.
  for (int i = 0; i < 3; ++i) {
    auto image = shaken(0, 320);
    analyse(a.handle, image);
  }
  auto moved = shaken(2, 320);
  EXPECT_EQ(analyse(a.handle, moved).conclusion, 1);  // shaken against the oldest frame

  // A new size: the next frame is the first one again, so it is stable.
  auto wider = shaken(0, 330);
  EXPECT_EQ(analyse(a.handle, wider).stable, 1u);
  // Builds up three still frames at the new size, to show that shaking is detected again after the
  // restart.
  for (int i = 0; i < 2; ++i)
    analyse(a.handle, wider);
  auto widerMoved = shaken(2, 330);
  EXPECT_EQ(analyse(a.handle, widerMoved).conclusion, 1);

  // Setting options does the same.
  ofd_set_options(a.handle, &o);
  // The very image that was judged shaken above now passes, since there is no older frame to
  // compare it with.
  EXPECT_EQ(analyse(a.handle, widerMoved).conclusion, 0);
}

TEST(OfdApi, ColourFrames_AreConvertedWithTheLumaWeights)
{
  // Uses the class behind the handle, because the test reads the converted plane from its context.
  Ofd::FiberDefectAnalyser analyser;
  std::vector<uint8_t> pixels(4 * 3 * 3);
  const uint8_t bgr[3] = {200, 10, 90};
  for (size_t i = 0; i < 12; ++i)
    std::memcpy(&pixels[3 * i], bgr, 3);
  OfdImage d{2, 4, 3, 12, pixels.data(), 0, 0.1};
  OfdResult r{};
  ASSERT_EQ(analyser.analyse(d, r, nullptr, nullptr), 0);
  // The weights add up to 16384, which is 2 to the 14th, so a grey pixel keeps its value. 8192 is
  // half of that and rounds the result: 918872 >> 14 = 56.
  const uint8_t expected = static_cast<uint8_t>((1868 * 200 + 9617 * 10 + 4899 * 90 + 8192) >> 14);
  EXPECT_EQ(analyser.context()->pyramid.level(0).row(2)[3], expected);
  EXPECT_EQ(r.conclusion, 3);  // a tiny frame has no fibre
}

TEST(OfdApi, ZoneBRadiusBelowTwoPixels_ReportsNoFibre)
{
  Analyser a;
  OfdOptions o{};
  ofd_get_options(a.handle, &o);
  // This makes the zone B radius about 0.36 pixels, far under the limit of 2.
  o.zoneBDiameter = 1.0;  // 1/125 of a 45-pixel fibre
  ofd_set_options(a.handle, &o);
  endface::EndFaceImage image = endface::render(sharpFibre());
  // The helper expects return code 0: a frame without a fibre is a conclusion, not an error.
  const OfdResult r = analyse(a.handle, image);
  EXPECT_EQ(r.fiberFound, 0u);
  EXPECT_EQ(r.conclusion, 3);
}

TEST(OfdApi, ResultAndLabelImage_InFullResolution)
{
  for (int32_t factor : {1, 2}) {
    SCOPED_TRACE(factor);
    Analyser a;
    OfdOptions o{};
    ofd_get_options(a.handle, &o);
    o.pyramidFactor = factor;
    ofd_set_options(a.handle, &o);
    endface::EndFaceScene s = sharpFibre();
    s.width = 641;  // odd: the last analysis column covers half a block
    s.height = 481;
    s.centreX = 320;
    s.centreY = 240;
    // Fits the radius range at both factors: 90 lies within 40 to 100, and 45 within the halved
    // range 20 to 50.
    s.claddingRadius = 90;
    // The blur is doubled with the factor, so after halving it is again about 0.5 analysis pixels.
    s.blurRadius = factor == 1 ? 0.5 : 1.0;
    // One pixel off the centre each way, well inside zone A with its radius of 25 / 125 * 90 = 18.
    // The default options allow no defect there.
    s.spots = {endface::Spot{321, 239, 4, 60}};
    endface::EndFaceImage image = endface::render(s);
    OfdImage d = ofdtest::describe(image);
    // Guard bytes after the caller's label image catch writes beyond it.
    std::vector<uint8_t> labels(641 * 481 + 64, 0xEE);
    OfdImage label{1, 641, 481, 641, labels.data(), 0, 0.1};
    OfdResult r{};
    ASSERT_EQ(ofd_analyse(a.handle, &d, &r, &label, nullptr), 0);
    EXPECT_EQ(r.conclusion, 5);
    // One analysis pixel covers that many image pixels, so the tolerance grows with the factor.
    EXPECT_NEAR(r.centerX, 320, factor);
    EXPECT_NEAR(r.micronsPerPixel, 125.0 / 180, 0.02);
    ASSERT_EQ(r.defectCount, 1u);
    const OfdDefect& defect = r.defects[0];
    // Positions and areas are scaled up from analysis pixels. At factor 2 the left edge is
    // therefore even and the area a multiple of 4.
    EXPECT_EQ(defect.left % factor, 0);
    EXPECT_EQ(defect.area % (factor * factor), 0);
    size_t labelled = 0;
    for (size_t i = 0; i < 641 * 481; ++i) {
      if (labels[i] == defect.label)
        ++labelled;
      else
        EXPECT_EQ(labels[i], 0) << i;
    }
    // The area in the list and the pixels painted must agree. This holds exactly because the spot
    // is far from the last column and row, where blocks are cut.
    EXPECT_EQ(labelled, static_cast<size_t>(defect.area));
    for (size_t i = 641 * 481; i < labels.size(); ++i)
      ASSERT_EQ(labels[i], 0xEE);
  }
}

TEST(OfdApi, LabelImage_BlocksPerFactor_ClippedToAnOddImage)
{
  // A 3 x 3 label plane of a 5 x 5 frame at factor 2.
  Ofd::ImagePlane plane = Ofd::ImagePlane::allocate(3, 3, Ofd::PixelGray8);
  // Labels 1 and 2 mark no listed defect and are written as 0, those from 3 to 255 are kept. The
  // 255 in the corner covers just one pixel, as the rest of its block lies outside 5 x 5.
  const uint8_t values[3][3] = {{0, 1, 2}, {3, 4, 0}, {0, 0, 255}};
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 3; ++x)
      plane.row(y)[x] = values[y][x];
  // The stride is one more than the width, so each row has a padding byte that a writer assuming
  // packed rows would hit.
  std::vector<uint8_t> pixels(6 * 5 + 16, 0xEE);  // stride 6, guard bytes after
  OfdImage label{1, 5, 5, 6, pixels.data(), 0, 0.1};
  Ofd::writeLabelImage(plane, 2, label);
  const uint8_t expected[5][5] = {
      {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {3, 3, 4, 4, 0}, {3, 3, 4, 4, 0}, {0, 0, 0, 0, 255}};
  for (uint32_t y = 0; y < 5; ++y) {
    for (uint32_t x = 0; x < 5; ++x)
      EXPECT_EQ(pixels[y * 6 + x], expected[y][x]) << x << "," << y;
    if (y < 4) {
      EXPECT_EQ(pixels[y * 6 + 5], 0xEE);  // padding between rows is left alone
    }
  }
  // Byte 29 is the first after the last pixel, so this covers the last row's padding, which the
  // loop above leaves out, and the 16 guard bytes.
  for (size_t i = 6 * 4 + 5; i < pixels.size(); ++i)
    ASSERT_EQ(pixels[i], 0xEE) << i;
}

TEST(OfdApi, StageFailureMessage_NamesTheStageAndTheWholeMilliseconds)
{
  // The stage name goes into the text as it is, underscore included, and the time loses its
  // fraction.
  EXPECT_EQ(Ofd::stageFailureMessage("_fiberDetector", 133.333),
            "There is an exception during execution of '_fiberDetector' algorithm! Time = 133 ms.");
}

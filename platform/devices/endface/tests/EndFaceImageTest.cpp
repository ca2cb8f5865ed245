// Synthetic end faces put their features where the scene says.
#include <gtest/gtest.h>

#include <cmath>

#include "endface/EndFaceImage.h"

using endface::EndFaceImage;
using endface::EndFaceScene;
using endface::PixelFormat;
using endface::render;

TEST(EndFace, LevelsOfCoreCladdingAndFerrule)
{
  EndFaceScene s;
  const EndFaceImage image = render(s);
  EXPECT_EQ(image.width(), 320u);
  EXPECT_EQ(image.height(), 240u);
  EXPECT_EQ(image.gray(160, 120), 80);  // core: brightness + core contrast
  EXPECT_EQ(image.gray(160, 100), 70);  // cladding
  EXPECT_EQ(image.gray(160, 20), 180);  // ferrule: brightness + contrast
  // The edge lies 45 from the centre. Samples of pixel 204 reach at most 44.9 and those of pixel
  // 206 begin at 46.1, so neither pixel mixes two levels.
  EXPECT_EQ(image.gray(160 + 44, 120), 70);
  EXPECT_EQ(image.gray(160 + 46, 120), 180);
}

TEST(EndFace, NoFibre_IsTheFerruleAlone)
{
  EndFaceScene s;
  s.fibre = false;
  const EndFaceImage image = render(s);
  for (uint32_t y = 0; y < 240; y += 7)
    for (uint32_t x = 0; x < 320; x += 7)
      ASSERT_EQ(image.gray(x, y), 180);
}

TEST(EndFace, SpotsAndScratchesDarkenWhatIsUnderThem)
{
  EndFaceScene s;
  // The spot is centred on the middle of pixel (150, 110). Samples of pixel 153 begin 2.6 away,
  // beyond the radius of 2.
  s.spots = {endface::Spot{150.5, 110.5, 2.0, 50.0}};
  // Width 2 around y = 30 covers 29 to 31, so all samples of row 29 fall inside the mark.
  s.scratches = {endface::Scratch{100, 30, 220, 30, 2.0, 40.0}};
  const EndFaceImage image = render(s);
  EXPECT_EQ(image.gray(150, 110), 20);  // cladding 70 - 50
  EXPECT_EQ(image.gray(153, 110), 70);  // beyond the spot's radius
  EXPECT_EQ(image.gray(160, 29), 140);  // ferrule 180 - 40 along the scratch
  EXPECT_EQ(image.gray(160, 33), 180);
}

TEST(EndFace, WholePixelShift_MovesThePicture)
{
  EndFaceScene s;
  s.spots = {endface::Spot{170, 100, 3.0, 50.0}};
  const EndFaceImage still = render(s);
  s.shiftX = 3;
  s.shiftY = -2;
  const EndFaceImage moved = render(s);
  // The margins keep x + 3 and y - 2 inside the frame. A whole-pixel shift samples the same scene
  // points, so the levels must match exactly.
  for (uint32_t y = 10; y < 230; ++y)
    for (uint32_t x = 10; x < 300; ++x)
      ASSERT_EQ(moved.gray(x + 3, y - 2), still.gray(x, y)) << x << "," << y;
}

TEST(EndFace, NoiseIsRepeatablePerSeed_WithTheGivenSpread)
{
  EndFaceScene s;
  // Without fibre or contrast every pixel is 100 before noise, far enough from 0 and 255 that
  // clamping does not distort the spread.
  s.fibre = false;
  s.brightness = 100;
  s.contrast = 0;
  s.noise = 4;
  const EndFaceImage a = render(s), b = render(s);
  s.seed = 2;
  const EndFaceImage c = render(s);
  double sum = 0, sum2 = 0;
  int differ = 0;
  for (uint32_t y = 0; y < 240; ++y)
    for (uint32_t x = 0; x < 320; ++x) {
      ASSERT_EQ(a.gray(x, y), b.gray(x, y));
      differ += a.gray(x, y) != c.gray(x, y);
      const double v = a.gray(x, y) - 100.0;
      sum += v;
      sum2 += v * v;
    }
  const double n = 320.0 * 240.0;
  // The mean of 76800 samples with deviation 4 strays by about 0.014, so 0.1 leaves ample room.
  EXPECT_NEAR(sum / n, 0.0, 0.1);
  EXPECT_NEAR(std::sqrt(sum2 / n), 4.0, 0.2);
  EXPECT_GT(differ, 30000);
}

TEST(EndFace, BlurSpreadsTheCladdingEdge)
{
  EndFaceScene s;
  s.blurRadius = 2.0;
  const EndFaceImage image = render(s);
  // The pixel centres lie 1.5 inside and 2.5 outside the edge, where the blur gives roughly 95 and
  // 168 instead of 70 and 180.
  const int inner = image.gray(160 + 43, 120), outer = image.gray(160 + 47, 120);
  EXPECT_GT(inner, 75);
  EXPECT_LT(outer, 175);
  EXPECT_EQ(image.gray(160, 20), 180);  // far from edges nothing changes
}

TEST(EndFace, ColourFrames_CarryTheGrayInEveryByte)
{
  EndFaceScene s;
  s.width = 33;
  s.height = 20;
  s.centreX = 16;
  s.centreY = 10;
  s.claddingRadius = 6;
  const EndFaceImage gray = render(s, PixelFormat::Gray8);
  const EndFaceImage colour = render(s, PixelFormat::Bgr24);
  EXPECT_EQ(colour.stride(), 100u);  // 99 bytes rounded up to 4
  EXPECT_EQ(gray.stride(), 36u);
  for (uint32_t y = 0; y < 20; ++y)
    for (uint32_t x = 0; x < 33; ++x) {
      // Reads the raw bytes, since gray() would look at the green one alone.
      const uint8_t* p = colour.row(y) + 3 * x;
      ASSERT_EQ(p[0], gray.gray(x, y));
      ASSERT_EQ(p[1], gray.gray(x, y));
      ASSERT_EQ(p[2], gray.gray(x, y));
    }
}

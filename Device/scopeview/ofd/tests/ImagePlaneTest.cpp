// Plane headers, their operations, the pyramid and the noise filter.
#include <gtest/gtest.h>

#include <vector>

#include "OfdTestSupport.h"
#include "ofd/ImagePlane.h"
#include "ofd/Pyramid.h"

using namespace Ofd;

TEST(ImagePlane, BytesPerPixel_FollowsTheTypeTable)
{
  // Pairs of type code and bytes per pixel. Codes 0 and 14 are not in the table and give 0 bytes.
  const std::pair<uint32_t, uint32_t> rows[] = {{1, 1}, {10, 1}, {13, 1}, {2, 2}, {5, 2}, {3, 3}, {4, 4},
                                                {6, 4}, {8, 4},  {7, 8},  {9, 8}, {0, 0}, {14, 0}};
  for (auto [type, bytes] : rows)
    EXPECT_EQ(bytesPerPixel(type), bytes) << "type " << type;
}

TEST(ImagePlane, Allocate_RoundsTheStrideToEightBytes_AndLendsWithoutOwning)
{
  ImagePlane p = ImagePlane::allocate(13, 2, PixelBgr24);
  EXPECT_EQ(p.stride, 40u);  // 39 bytes rounded up
  EXPECT_TRUE(p.ownsData());
  // 5 pixels of 2 bytes need 10 bytes and get 16, while a row of exactly 8 bytes gets no padding.
  EXPECT_EQ(ImagePlane::allocate(5, 1, PixelSigned16).stride, 16u);
  EXPECT_EQ(ImagePlane::allocate(8, 1, PixelGray8).stride, 8u);
  // The lent header shares the pixels without keeping them alive, so the owner has to outlive its
  // use.
  ImagePlane lent = p.lend();
  EXPECT_FALSE(lent.ownsData());
  EXPECT_EQ(lent.data, p.data);
  // Moving hands over the ownership and clears the source, so the pixels have one owner at a time.
  ImagePlane moved = std::move(p);
  EXPECT_TRUE(moved.ownsData());
  EXPECT_EQ(p.data, nullptr);
}

TEST(ImagePlane, View_ClampsToThePlane_AndIsEmptyWhenInverted)
{
  ImagePlane p = ImagePlane::allocate(10, 8, PixelGray8);
  // Right and bottom are exclusive. Columns -3 to 20 are cut to 0 to 10, and rows 2 to 5 give a
  // height of 3.
  ImagePlane v = view(p, -3, 2, 20, 5);
  EXPECT_EQ(v.width, 10u);
  EXPECT_EQ(v.height, 3u);
  EXPECT_EQ(v.data, p.row(2));
  EXPECT_FALSE(v.ownsData());
  // Left 5 lies beyond right 4, so the view is empty rather than mirrored.
  EXPECT_EQ(view(p, 5, 0, 4, 8).data, nullptr);
  EXPECT_EQ(view(ImagePlane(), 0, 0, 4, 4).data, nullptr);
}

TEST(ImagePlane, FillOutside_LeavesTheRectangle)
{
  ImagePlane p = ImagePlane::allocate(5, 4, PixelGray8);
  fill(p, 7);
  // The rectangle's right and bottom are exclusive: the 4 pixels in columns and rows 1 and 2 keep
  // their 7, the other 16 become 2.
  fillOutside(p, Rect{1, 1, 3, 3}, 2);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 5; ++x)
      EXPECT_EQ(p.row(y)[x], (x >= 1 && x < 3 && y >= 1 && y < 3) ? 7 : 2) << x << "," << y;
}

TEST(ImagePlane, HalfScale_OddSizes_UseTheLastRowTwice_AndAverageTheLastColumnPair)
{
  // 5 x 3 source.
  const uint8_t s[3][5] = {{10, 20, 30, 40, 50}, {11, 21, 31, 41, 51}, {100, 101, 102, 103, 200}};
  ImagePlane source = ImagePlane::allocate(5, 3, PixelGray8);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 5; ++x)
      source.row(y)[x] = s[y][x];
  // Odd sizes round up, so 5 x 3 becomes 3 x 2 and the last column and row are built from half a
  // block.
  ImagePlane target = ImagePlane::allocate(3, 2, PixelGray8);
  halfScale(source, target);
  // Each mean is rounded by adding half the divisor before the shift. The first row is 16, 36, 51
  // and the second 101, 103, 200.
  const uint8_t expected[2][3] = {
      {(10 + 20 + 11 + 21 + 2) >> 2, (30 + 40 + 31 + 41 + 2) >> 2, (50 + 51 + 1) >> 1},
      {(2 * 100 + 2 * 101 + 2) >> 2, (2 * 102 + 2 * 103 + 2) >> 2, (200 + 200 + 1) >> 1},
  };
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x)
      EXPECT_EQ(target.row(y)[x], expected[y][x]) << x << "," << y;
}

TEST(ImagePlane, SummedAreaTable_GivesEveryRectangleSum)
{
  const uint32_t w = 7, h = 5;
  ImagePlane source = ImagePlane::allocate(w, h, PixelGray8);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      source.row(y)[x] = static_cast<uint8_t>((x * 37 + y * 91) % 256);
  // The table has one more row and column than the plane: an entry holds the sum of the pixels
  // above and to the left of it, so row 0 is all zeros.
  ImagePlane table = ImagePlane::allocate(w + 1, h + 1, PixelTable32);
  summedAreaTable(source, table);
  for (uint32_t x = 0; x <= w; ++x)
    EXPECT_EQ(table.rowAs<uint32_t>(0)[x], 0u);
  // Runs through all 36 * 21 = 756 rectangles, including the empty ones where both edges are
  // equal, which must sum to 0.
  for (int32_t x0 = 0; x0 <= 7; ++x0)
    for (int32_t x1 = x0; x1 <= 7; ++x1)
      for (int32_t y0 = 0; y0 <= 5; ++y0)
        for (int32_t y1 = y0; y1 <= 5; ++y1) {
          uint32_t sum = 0;
          for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
              sum += source.row(static_cast<uint32_t>(y))[x];
          ASSERT_EQ(tableSum(table, x0, y0, x1, y1), sum);
        }
}

TEST(Pyramid, LevelsForFactors1_2_4)
{
  struct Row {
    int32_t factor;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
  };
  // A factor that is no power of two acts as the next lower one: 3 gives the levels of 2, and 7
  // those of 4. Odd sizes round up at each halving, 321 to 161 to 81.
  const Row rows[] = {
      {1, {{320, 240}}},
      {2, {{320, 240}, {160, 120}}},
      {3, {{320, 240}, {160, 120}}},
      {4, {{320, 240}, {160, 120}, {80, 60}}},
      {7, {{321, 241}, {161, 121}, {81, 61}}},
  };
  for (const Row& row : rows) {
    OfdOptions o = defaultOptions();
    o.pyramidFactor = row.factor;
    Pyramid p(o, row.sizes[0].first, row.sizes[0].second);
    ASSERT_EQ(p.levelCount(), row.sizes.size()) << "factor " << row.factor;
    for (size_t k = 0; k < row.sizes.size(); ++k) {
      EXPECT_EQ(p.level(k).width, row.sizes[k].first);
      EXPECT_EQ(p.level(k).height, row.sizes[k].second);
    }
  }
}

TEST(Pyramid, StopsBeforeLevelsBelowThreePixels_AndRefusesFactorZero)
{
  OfdOptions o = defaultOptions();
  o.pyramidFactor = 16;
  // Factor 16 would need five levels, but the plane runs out first, so fewer levels than asked for
  // is no error.
  EXPECT_EQ(Pyramid(o, 10, 10).levelCount(), 3u);  // 10, 5, 3; 2 is too small
  o.pyramidFactor = 0;
  EXPECT_THROW(Pyramid(o, 10, 10), std::runtime_error);
}

TEST(Pyramid, FrameRing_IsLevelZeroForOneFrame_ElseOneSlotMoreThanAveraged)
{
  OfdOptions o = defaultOptions();
  Pyramid single(o, 8, 6);
  EXPECT_EQ(single.ringSize(), 1u);
  // With one frame the caller writes straight into level 0, with no separate slot to copy from.
  EXPECT_EQ(single.nextFrameSlot().data, single.level(0).data);

  o.framesAveraged = 4;
  Pyramid ring(o, 8, 6);
  ASSERT_EQ(ring.ringSize(), 5u);
  std::vector<uint8_t*> slots;
  for (int i = 0; i < 5; ++i)
    slots.push_back(ring.nextFrameSlot().data);
  // The sixth call hands out the first slot again, so a frame's pixels last only until the ring
  // comes round.
  EXPECT_EQ(ring.nextFrameSlot().data, slots[0]);  // wraps after five
  // Level 0 is none of the slots, so writing a new frame does not touch it.
  for (uint8_t* slot : slots)
    EXPECT_NE(slot, ring.level(0).data);
}

TEST(NoiseFilter, OneFrame_TheAnalysisPlaneIsTheFrameItself)
{
  OfdOptions o = defaultOptions();
  ofdtest::StageBench bench(o, 320, 240);
  // The cast keeps the low 8 bits, as x reaches 319. At (100, 7) the value is 99.
  bench.feed([](uint32_t x, uint32_t y) { return static_cast<uint8_t>(x ^ y); });
  const ImagePlane& a = bench.frame().analysis;
  EXPECT_EQ(a.width, 320u);
  EXPECT_EQ(a.data, bench.frame().gray.data);
  EXPECT_EQ(a.row(7)[100], 100 ^ 7);
}

TEST(NoiseFilter, FourFrames_AverageOver1_2_3_ThenTheLastFour)
{
  OfdOptions o = defaultOptions();
  o.framesAveraged = 4;
  ofdtest::StageBench bench(o, 6, 4);
  // Frame values and the rounded-down mean of (sum + n / 2) / n.
  const uint8_t values[] = {10, 21, 200, 3, 100, 255};
  // In numbers 10, 16, 77, 59, 81, 140. From the fifth frame on the oldest value leaves the sum:
  // 10 first, then 21.
  const int expected[] = {10, (31 + 1) / 2, (231 + 1) / 3, (234 + 2) / 4, (324 + 2) / 4, (558 + 2) / 4};
  for (size_t i = 0; i < std::size(values); ++i) {
    bench.feed([&](uint32_t, uint32_t) { return values[i]; });
    EXPECT_EQ(bench.frame().analysis.row(3)[5], expected[i]) << "frame " << i + 1;
    // The queue stops at four while the ring has five slots, so the slot being filled is never one
    // of those still queued.
    EXPECT_EQ(bench.context().frameQueue.size(), std::min<size_t>(i + 1, 4));
  }
}

TEST(NoiseFilter, FactorFour_AnalysesTheCoarsestLevel)
{
  OfdOptions o = defaultOptions();
  o.pyramidFactor = 4;
  ofdtest::StageBench bench(o, 320, 240);
  // The step at column 160 falls on a block boundary of factor 4 (160 / 4 = 40), so no block mixes
  // the two values and both sides come out exact.
  bench.feed([](uint32_t x, uint32_t) { return static_cast<uint8_t>(x < 160 ? 40 : 200); });
  const ImagePlane& a = bench.frame().analysis;
  EXPECT_EQ(a.width, 80u);
  EXPECT_EQ(a.height, 60u);
  EXPECT_EQ(a.row(10)[10], 40);
  EXPECT_EQ(a.row(10)[70], 200);
}

// Zone and class rules and every conclusion code, as a table of scenes of
// defects placed around a fibre centred at (100, 100) with 1 um per pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "OfdTestSupport.h"
#include "ofd/DefectClassifier.h"

using namespace Ofd;

namespace {

// Checks how the classifier turns defects into zone and size-class counters and one conclusion
// code. The classify helper takes a scene, fills the context fields that the detectors would
// otherwise supply, paints each box into the label plane under its own label, runs the classifier
// and compares all twelve counters before returning the conclusion. Cases that need partly painted
// boxes or several runs on one context set up the same fields themselves. Boxes have exclusive
// right and bottom edges, and at 1 um per pixel their coordinates read directly as micrometres.
struct Box {
  int32_t left, top, right, bottom;
};

// The counters are listed row by row, so index = 3 * zone row + class; a class 2 finding in zone B
// sits at 3 * 1 + 2 = 5. The conclusion is the number of a ConclusionCode.
struct Scene {
  const char* name;
  std::vector<Box> defects;
  int32_t conclusion;
  std::vector<uint32_t> counts;  // 12 counters, zones A..D by class
  std::function<void(OfdOptions&)> tune = nullptr;
  Rect roi{0, 0, 200, 200};
};

// Boxes of 2 x 2 (2.83 um) in zone B at 30 um from the centre.
std::vector<Box> claddingPairs(int n)
{
  // A step of 4 leaves a gap of 2 pixels between boxes. Up to six of them stay between 30 and 45
  // um from the centre, well inside the zone B band of 12.5 to 60 um.
  std::vector<Box> boxes;
  for (int i = 0; i < n; ++i)
    boxes.push_back(Box{70 + 4 * i, 130, 72 + 4 * i, 132});
  return boxes;
}

// Counter mismatches are reported in here, so callers only compare the conclusion. When out is
// given it receives the defect list as the classifier left it, with harmless entries already
// removed if drop is set.
uint32_t classify(const Scene& s, std::vector<OfdDefect>* out = nullptr, bool drop = true)
{
  OfdOptions o = defaultOptions();
  o.dropHarmless = drop ? 1 : 0;
  if (s.tune)
    s.tune(o);
  ofdtest::StageBench bench(o, 200, 200);
  bench.feed([](uint32_t, uint32_t) { return uint8_t{100}; });
  AnalysisContext& c = bench.context();
  c.labelPlane = ImagePlane::allocate(200, 200, PixelGray8);
  fill(c.labelPlane, 0);
  c.fiberFound = true;
  c.centerX = c.centerY = 100;
  c.micronsPerPixel = 1.0;
  c.blurred = false;
  c.stable = true;
  c.roi = s.roi;
  c.defects.clear();
  for (const Box& b : s.defects) {
    // Labels start at 3 because lower values do not stand for defects; the label image writer
    // turns them into 0. An 8-bit label leaves room for 253 defects, 3 to 255.
    const uint8_t label = static_cast<uint8_t>(c.defects.size() + 3);
    c.defects.push_back(
        OfdDefect{b.left, b.top, b.right, b.bottom, label, (b.right - b.left) * (b.bottom - b.top), 0.0, 0, 0});
    for (int32_t y = b.top; y < b.bottom; ++y)
      for (int32_t x = b.left; x < b.right; ++x)
        c.labelPlane.row(static_cast<uint32_t>(y))[x] = label;
  }
  DefectClassifier().run(c);
  // The 4 x 3 array is contiguous, so twelve values from its first element cover zones A to D in
  // order.
  EXPECT_EQ(std::vector<uint32_t>(&c.counts[0][0], &c.counts[0][0] + 12), s.counts);
  if (out)
    *out = c.defects;
  return static_cast<uint32_t>(c.conclusion);
}

// The default core limits are both 0, which puts any core defect in class 2; only a gap between
// min and max makes class 1 reachable.
void zoneA(OfdOptions& o, double min, int32_t count, double max) { o.zoneA = ZoneCriteria{min, count, 0, max}; }

}  // namespace

TEST(DefectClassifier, ZoneOfDistance_UsesHalfTheDiameters)
{
  // The default diameters 25, 120, 130 and 250 give radii of 12.5, 60, 65 and 125. A distance
  // equal to a radius belongs to the next zone out, so 12.5 is already cladding.
  const OfdOptions o = defaultOptions();
  const std::pair<double, int32_t> rows[] = {{0.0, 4},  {12.49, 4}, {12.5, 3},  {59.9, 3}, {60.0, 2},
                                             {64.9, 2}, {65.0, 1},  {124.9, 1}, {125.0, 0}};
  for (auto [d, zone] : rows)
    EXPECT_EQ(DefectClassifier::zoneOfDistance(o, d), zone) << d;
}

TEST(DefectClassifier, TableOfScenes)
{
  // Size is the box diagonal: 2 x 2 gives 2.83 and 4 x 4 gives 5.66. Below minSize is class 0,
  // above maxSize class 2, between them class 1, which fails only when its count exceeds maxCount;
  // zone B therefore passes five and fails six. The off-centre scene cuts the region 50 um right
  // of the centre, inside the 60 um cladding radius. The box at the frame corner is at least 138
  // um away, past zone D's 125.
  const Scene scenes[] = {
      {"clean", {}, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"not centred even when clean", {}, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr, Rect{0, 0, 150, 200}},
      {"any core defect with the defaults", {{101, 101, 103, 103}}, 5, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"core class 1 beyond maxCount",
       {{101, 101, 103, 103}},
       6,
       {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       [](OfdOptions& o) { zoneA(o, 1.0, 0, 100.0); }},
      {"cladding 5.66 um is class 2", {{70, 130, 74, 134}}, 7, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
      {"five cladding 2.83 um pass", claddingPairs(5), 0, {0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}},
      {"a sixth gives 8", claddingPairs(6), 8, {0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0}},
      {"cladding 1.41 um is harmless", {{70, 130, 71, 131}}, 0, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"adhesive finding below 9999 um is class 0", {{161, 100, 163, 102}}, 0, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
      {"adhesive class 2",
       {{161, 100, 163, 102}},
       9,
       {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
       [](OfdOptions& o) {
         // The 2.83 um diagonal lies above the lowered maxSize of 2.0, so the finding that was
         // class 0 by default becomes class 2.
         o.zoneC = ZoneCriteria{1.0, 0, 0, 2.0};
       }},
      {"adhesive class 1 beyond maxCount",
       {{161, 100, 163, 102}},
       10,
       {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
       [](OfdOptions& o) {
         // Here 2.83 falls between 1.0 and 100.0, giving class 1, and one finding already exceeds
         // a maxCount of 0.
         o.zoneC = ZoneCriteria{1.0, 0, 0, 100.0};
       }},
      {"contact 11.3 um", {{180, 100, 188, 108}}, 11, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"contact 8.5 um is class 0", {{180, 100, 186, 106}}, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
      {"contact class 1 beyond maxCount",
       {{180, 100, 186, 106}},
       12,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
       [](OfdOptions& o) {
         // The 6 x 6 box measures 8.49 um, between 1.0 and 100.0, so it is class 1 and breaks the
         // maxCount of 0.
         o.zoneD = ZoneCriteria{1.0, 0, 0, 100.0};
       }},
      {"beyond zone D is not counted", {{0, 0, 3, 3}}, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"core before cladding", {{70, 130, 74, 134}, {101, 101, 103, 103}}, 5, {0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const Scene& s : scenes) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(classify(s), static_cast<uint32_t>(s.conclusion));
  }
}

TEST(DefectClassifier, SizeNearAndFar_ZoneAndClassOfEachDefect)
{
  std::vector<OfdDefect> out;
  classify(Scene{"", {{70, 130, 74, 134}}, 7, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}}, &out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_DOUBLE_EQ(out[0].size, std::sqrt(32.0));
  // Zone numbers run opposite to the counter rows: zone 3 is row 4 - 3 = 1, which is why the count
  // above sits at index 5.
  EXPECT_EQ(out[0].zone, 3);
  EXPECT_EQ(out[0].sizeClass, 2);
}

TEST(DefectClassifier, StraddlingDefect_TakesTheZoneOfItsNearestPixel)
{
  // Box 55 ... 70 across the cladding boundary at 60 um; only pixels beyond 62 are set.
  OfdOptions o = defaultOptions();
  ofdtest::StageBench bench(o, 200, 200);
  bench.feed([](uint32_t, uint32_t) { return uint8_t{100}; });
  for (int32_t firstPixel : {62, 56}) {
    SCOPED_TRACE(firstPixel);
    AnalysisContext& c = bench.context();
    c.labelPlane = ImagePlane::allocate(200, 200, PixelGray8);
    fill(c.labelPlane, 0);
    c.fiberFound = true;
    c.centerX = c.centerY = 100;
    c.micronsPerPixel = 1.0;
    c.blurred = false;
    c.stable = true;
    c.roi = Rect{0, 0, 200, 200};
    c.defects = {OfdDefect{155, 100, 170, 101, 3, 0, 0.0, 0, 0}};
    for (int32_t x = 100 + firstPixel; x < 170; ++x)
      c.labelPlane.row(100)[x] = 3;
    DefectClassifier().run(c);
    // Starting at 62, the nearest pixel is in zone C, row 2, where a limit of 9999 makes it class
    // 0. Starting at 56 it is in zone B, row 1, and the box diagonal of about 15 um exceeds 5.0,
    // so class 2.
    EXPECT_EQ(c.counts[firstPixel == 62 ? 2 : 1][firstPixel == 62 ? 0 : 2], 1u);
  }
}

TEST(DefectClassifier, DropHarmless_RemovesClassZeroFromListAndLabels_ButCountsThem)
{
  const Scene s{"", {{70, 130, 71, 131}, {70, 150, 72, 152}}, 0, {0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}};
  std::vector<OfdDefect> kept;
  classify(s, &kept, true);
  ASSERT_EQ(kept.size(), 1u);
  // The 1 x 1 box had label 3 and is dropped; the survivor keeps label 4, so labels are not
  // renumbered after removal.
  EXPECT_EQ(kept[0].label, 4);
  classify(s, &kept, false);
  EXPECT_EQ(kept.size(), 2u);
}

TEST(DefectClassifier, RejectedFrames_KeepThePreviousCounts)
{
  OfdOptions o = defaultOptions();
  ofdtest::StageBench bench(o, 200, 200);
  bench.feed([](uint32_t, uint32_t) { return uint8_t{100}; });
  AnalysisContext& c = bench.context();
  c.labelPlane = ImagePlane::allocate(200, 200, PixelGray8);
  c.fiberFound = true;
  c.centerX = c.centerY = 100;
  c.micronsPerPixel = 1.0;
  c.stable = true;
  c.roi = Rect{0, 0, 200, 200};
  c.defects = {OfdDefect{70, 130, 74, 134, 3, 16, 0.0, 0, 0}};
  DefectClassifier().run(c);
  ASSERT_EQ(c.counts[1][2], 1u);
  struct Row {
    bool found, blurred, stable;
    int32_t conclusion;
  };
  // The rows fix the precedence: a missing fibre outranks blur, and blur outranks instability.
  for (const Row& r : {Row{false, true, true, 3}, Row{true, true, false, 2}, Row{true, false, false, 1}}) {
    c.fiberFound = r.found;
    c.blurred = r.blurred;
    c.stable = r.stable;
    // With the list empty, a fresh count would bring the cell down to 0, so a remaining 1 shows
    // that a rejected frame leaves the counters alone. They describe the last frame that was
    // accepted.
    c.defects.clear();
    DefectClassifier().run(c);
    EXPECT_EQ(c.conclusion, r.conclusion);
    EXPECT_EQ(c.counts[1][2], 1u);
  }
}

// The whole trace with its maker blocks: reader and writer order and
// revisions, the computations, the authenticity mark, copies, and a trace
// with every block that dumps completely.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "MakerBlockTestIo.h"
#include "SorDumpText.h"
#include "SorFullTrace.h"
#include "SorTestBytes.h"
#include "SorTestTrace.h"
#include "sor/SorAuthenticityMark.h"
#include "sor/TSorData.h"

namespace {

// Uses the Map as the last read or write left it on the trace, so a trace built in memory has to
// go through SorTestWrite before its identifiers are compared.
std::vector<std::string> MapIds(const TSorData& trace)
{
  std::vector<std::string> ids;
  for (int32_t i = 0; i < trace.Map->Entries.Count(); ++i)
    ids.push_back(trace.Map->Entries.At(i)->BlockId.c_str());
  return ids;
}

// An identifier the Map does not hold gives 0, which no expected revision equals, so a block left
// out fails the comparison instead of passing unnoticed.
uint16_t MapRevision(const TSorData& trace, const char* id)
{
  for (int32_t i = 0; i < trace.Map->Entries.Count(); ++i)
    if (trace.Map->Entries.At(i)->BlockId.Equals(id))
      return trace.Map->Entries.At(i)->RevisionNo;
  return 0;
}

// A trace of n points at 1 ns spacing whose level falls by 0.25 dB a point.
std::unique_ptr<TSorData> Ramp(int32_t n)
{
  auto trace = std::make_unique<TSorData>();
  // The count of pulse widths is set before element 0 of the per-pulse arrays is filled in.
  trace->FixedParameters->SetPulseWidthsCount(1);
  trace->FixedParameters->PWU[0] = 1000;
  // This spacing makes one point ten time units of 0.1 ns: point 10 lies at time 100, and 32
  // points end at time 320.
  trace->FixedParameters->DS[0] = 100000;
  trace->FixedParameters->NPPW[0] = n;
  trace->FixedParameters->GI = 146800;
  auto& points = trace->DataPoints->FirstGroup()->Points;
  points.resize(static_cast<size_t>(n));
  // A sample counts thousandths of a dB downwards: point 15 holds 3750 and reads -3.75 dB. The
  // cast to 16 bits would wrap from point 263 on (65750), so the ramp falls steadily only up to
  // 263 points; the tests here stay far below that.
  for (int32_t i = 0; i < n; ++i)
    points[static_cast<size_t>(i)] = static_cast<uint16_t>(250 * i);
  // Levels are held apart from the samples, so they have to be computed again after the samples
  // are set; GetLevel and the linear points depend on them.
  trace->DataPoints->ComputeLevels();
  // As a read trace holds them.
  trace->BuildLinearPoints();
  return trace;
}

// Takes the trace by non-const reference because writing changes it, for one by filling its Map.
std::unique_ptr<TSorData> ReadBack(TSorData& trace)
{
  auto back = std::make_unique<TSorData>();
  // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which a function with a result
  // cannot do. After a failed read the caller still gets the partly filled trace.
  EXPECT_EQ(SorTestRead(*back, SorTestWrite(trace)), SorStatusOk);
  return back;
}

// A maker parameters block of revision 214: the fields up to it, with
// ATP0 and a comment.
std::vector<uint8_t> MakerParams214(uint16_t atp0)
{
  // The fields carry no names or tags in the bytes, so order and width are all that tells them
  // apart. One value written with the wrong width would shift everything behind it, and the block
  // would be read as something else.
  SorTestBytes b;
  b.Str("ZRVParams").U16(0).I16(0).I16(0).U16(atp0).U16(0);
  b.I16(0).U16(1).I32(0).I32(0).I16(0).I16(0).I16(0).I16(0).I16(1).U16(0x0201);
  b.U16(0).U16(0).I16(0).U16(200).U16(300).U16(3000).U16(0).I16(0).U16(1).U16(50).Str(" ");
  b.I16(0).I16(0).U16(0).U16(0).I16(0).Str("RL").U16(0).U16(0).I16(-1);
  for (int i = 0; i < 9; ++i)
    b.U32(i == 3 ? 36 : 0);
  b.I32(1700000000).I16(0).I16(0);
  return b.bytes;
}

// A file of the standard blocks of trace with the revision-214 maker block.
std::vector<uint8_t> LegacyFile(TSorData& trace, uint16_t atp0)
{
  using makertest::WriteBlock;
  // Put together block by block because the trace's own writer stores ZRVParams at revision 224.
  // Only a file assembled this way brings the reader a block of revision 214.
  std::vector<SorTestBlock> blocks = {
      {"GenParams", 200, WriteBlock(*trace.GeneralParameters, 200)},
      {"SupParams", 200, WriteBlock(*trace.SupplierParameters, 200)},
      {"FxdParams", 200, WriteBlock(*trace.FixedParameters, 200)},
      {"KeyEvents", 200, WriteBlock(*trace.KeyEvents, 200)},
      {"DataPts", 200, WriteBlock(*trace.DataPoints, 200)},
      {"ZRVParams", 214, MakerParams214(atp0)},
      {"Cksum", 200, SorTestCksum(200)},
  };
  return SorTestFile(200, blocks);
}

}  // namespace

TEST(TSorDataMaker, WriterOrderAndFixedRevisions)
{
  auto trace = SorTestFullTrace();
  // Writing comes before the Map checks, since it is the write that fills the Map of a trace built
  // in memory.
  const auto bytes = SorTestWrite(*trace);
  EXPECT_EQ(MapIds(*trace), (std::vector<std::string>{"GenParams", "SupParams", "FxdParams", "KeyEvents", "LnkParams",
                                                      "DataPts", "VendorInfo", "ZRVEvents", "ZRVParams", "RFTSParams",
                                                      "RFTSEvents", "EmbData", "Cksum"}));
  EXPECT_EQ(MapRevision(*trace, "ZRVEvents"), 201);
  EXPECT_EQ(MapRevision(*trace, "ZRVParams"), 224);
  EXPECT_EQ(MapRevision(*trace, "RFTSParams"), 203);
  EXPECT_EQ(MapRevision(*trace, "RFTSEvents"), 204);
  EXPECT_EQ(MapRevision(*trace, "EmbData"), 200);
  // VendorInfo is the full trace's one unknown block. It keeps the revision it carries, while the
  // maker blocks get revisions fixed by the writer, and it stands between DataPts and the first
  // maker block.
  EXPECT_EQ(MapRevision(*trace, "VendorInfo"), 207);

  TSorData back;
  ASSERT_EQ(SorTestRead(back, bytes), SorStatusOk);
  // Equal bytes show that reading leaves nothing changed that the writer would store differently;
  // the model text then compares the contents.
  EXPECT_EQ(SorTestWrite(back), bytes);
  EXPECT_EQ(SorTestModelText(back), SorTestModelText(*trace));
}

TEST(TSorDataMaker, MakerBlocksFollowTheirConditions)
{
  // The ramp has no landmarks, no unknown blocks and no monitoring data, so LnkParams, VendorInfo
  // and both RFTS blocks are missing from its Map.
  auto bare = Ramp(8);
  SorTestWrite(*bare);
  // ZRVEvents, ZRVParams and EmbData always; the monitoring blocks only
  // with a level and a result.
  EXPECT_EQ(MapIds(*bare), (std::vector<std::string>{"GenParams", "SupParams", "FxdParams", "KeyEvents", "DataPts",
                                                     "ZRVEvents", "ZRVParams", "EmbData", "Cksum"}));
  auto full = SorTestFullTrace();
  // The flag governs the maker blocks alone: all five of them go, while LnkParams and the unknown
  // VendorInfo stay.
  full->WriteMakerBlocks = 0;
  SorTestWrite(*full);
  EXPECT_EQ(MapIds(*full), (std::vector<std::string>{"GenParams", "SupParams", "FxdParams", "KeyEvents", "LnkParams",
                                                     "DataPts", "VendorInfo", "Cksum"}));
}

TEST(TSorDataMaker, FullTraceDumpsEveryBlock)
{
  auto trace = SorTestFullTrace();
  TSorData back;
  // The dump is made from the trace read back, so each title and value looked for below has been
  // through the file as well.
  ASSERT_EQ(SorTestRead(back, SorTestWrite(*trace)), SorStatusOk);
  const std::string text = SorTestDump(back);
  // Each text is searched for from the start of the dump, so this proves presence, not order. The
  // entries with a value, such as the level name, show that a block is dumped with its contents
  // and not just its title.
  for (const char* title : {"// Map",
                            "// GeneralParameters",
                            "// SupplierParameters",
                            "// FixedParameters",
                            "// KeyEvents",
                            "// LinkParameters",
                            "// TSorBlockRFTSParameters",
                            "// TSorBlockRFTSEvents",
                            "// TSorBlockEmbData",
                            "// ZRVEvents",
                            "// ZRVParameters",
                            "// DataPoints",
                            "// Special",
                            "// CRC",
                            "// TEmbData1E",
                            "// TRFTSLevel",
                            "// TRFTSUniversalParameter",
                            "LevelName='Minor'",
                            "Description='SOR'",
                            "Description='RFTSEVENTS'",
                            "Description='LINF'",
                            "COMM = 'maker comment'",
                            "CMT = 'section'"})
    EXPECT_NE(text.find(title), std::string::npos) << title;
  // The nested trace dumps inside its item.
  EXPECT_NE(text.find("'reference'"), std::string::npos);
}

TEST(TSorDataMaker, LinearPointsAreBuiltAndNeverWritten)
{
  auto trace = Ramp(16);
  // Ramp has built the linear points once already; building them again has to work as well and
  // return the number of points, 16.
  EXPECT_EQ(trace->BuildLinearPoints(), 16);
  TEmbData1E* linear = trace->EmbData->FindItem("LINF");
  ASSERT_NE(linear, nullptr);
  // The cleared flag is what keeps the item out of the file, so linear points are derived anew on
  // each read and cannot disagree with the samples.
  EXPECT_FALSE(linear->WriteFlag);
  // MAX was taken from the lowest level: -3.75 dB.
  EXPECT_EQ(trace->ZRVParameters->MAX, 3750);
  // Items are found whatever the case of the name. Point 15 holds the lowest level of the ramp,
  // and that level becomes 0 on the linear scale.
  EXPECT_FLOAT_EQ(trace->EmbData->FindItem("linf")->GetLinearPoints()[15], 0.0f);
  // LinearValue works in double while the item stores float, hence the cast before the two are
  // compared.
  EXPECT_FLOAT_EQ(
      linear->GetLinearPoints()[0],
      static_cast<float>(trace->ZRVParameters->LinearValue(static_cast<double>(trace->DataPoints->GetLevel(0)))));
  auto back = ReadBack(*trace);
  // Read back, the only item is the one the reader builds again.
  EXPECT_EQ(back->EmbData->GetCount(), 1);
  EXPECT_NE(back->EmbData->FindItem("LINF"), nullptr);
}

TEST(TSorDataMaker, TemperatureTraceRangeAndNoLinearPoints)
{
  auto trace = Ramp(8);
  // The type alone switches the trace to temperature. Its range then is -60 to 140, although the
  // samples of this ramp run only from 0 down to -1.75, and no linear points are built on reading.
  trace->ZRVParameters->TYP = "TC";
  trace->DataPoints->FirstGroup()->SF = 100;
  auto back = ReadBack(*trace);
  EXPECT_EQ(back->LowestLevel, -60);
  EXPECT_EQ(back->HighestLevel, 140);
  EXPECT_EQ(back->EmbData->FindItem("LINF"), nullptr);
  // The scale factor goes up a hundredfold on the way through the file, from 100 to 10000.
  EXPECT_EQ(back->DataPoints->FirstGroup()->SF, 10000);
}

TEST(TSorDataMaker, NoiseFloorScaleFollowsTheAcquisitionPulse)
{
  auto trace = Ramp(8);
  trace->FixedParameters->NFSF = 100;
  // A nonzero ATP0 makes the noise floor scale come back a hundred times larger, 10000 for 100;
  // with 0 it comes back as it was. The second read also shows that the first write left the 100
  // in the source trace alone.
  trace->ZRVParameters->ATP0 = 50;
  EXPECT_EQ(ReadBack(*trace)->FixedParameters->NFSF, 10000);
  trace->ZRVParameters->ATP0 = 0;
  EXPECT_EQ(ReadBack(*trace)->FixedParameters->NFSF, 100);
}

TEST(TSorDataMaker, TimesAndDistances)
{
  auto trace = Ramp(32);
  const double d = trace->TimeToDistance(10000);
  // 10000 units of 0.1 ns are 1e-6 s. At 299792.5 km/s over the index 1.468 that gives 0.204218
  // km; the distance is not halved for the way back.
  EXPECT_NEAR(d, 299792.5 / 1.468 * 1e-6, 1e-12);
  EXPECT_NEAR(d, 0.204218, 1e-6);
  EXPECT_NEAR(trace->DistanceToTime(d), 10000, 1e-8);
  EXPECT_DOUBLE_EQ(trace->PointToDistance(10), trace->TimeToDistance(trace->PointToTime(10)));
  EXPECT_DOUBLE_EQ(trace->GetStartTime(), 0);
  // The end lies one spacing behind the last point: point 31 is at 310, the end at 320.
  EXPECT_DOUBLE_EQ(trace->GetEndTime(), 32 * 10.0);
}

TEST(TSorDataMaker, LevelsAtTimes)
{
  auto trace = Ramp(32);
  const double l10 = trace->DataPoints->GetLevel(10);
  const double l11 = trace->DataPoints->GetLevel(11);
  // Time 105 is halfway between point 10 (-2.5 dB) and point 11 (-2.75 dB), so interpolation gives
  // -2.625 dB; without it the earlier point counts.
  EXPECT_NEAR(trace->LevelAtTime(105, true), (l10 + l11) / 2, 1e-9);
  EXPECT_DOUBLE_EQ(trace->LevelAtTime(105, false), l10);
  // No point lies at a negative time, so the level for points outside the data comes back, with
  // interpolation too.
  EXPECT_DOUBLE_EQ(trace->LevelAtTime(-5, true), -65.5);
  EXPECT_DOUBLE_EQ(trace->GetSmoothedLevel(0), trace->DataPoints->GetLevel(0));
  EXPECT_DOUBLE_EQ(trace->GetSmoothedLevel(31), trace->DataPoints->GetLevel(31));
  // One past the last point the smoothed level is 0, unlike LevelAtTime, which gives -65.5 outside
  // the data. Code using both has to tell the two apart.
  EXPECT_DOUBLE_EQ(trace->GetSmoothedLevel(32), 0);
  // On a straight ramp the neighbours on both sides cancel out, so smoothing returns the level
  // itself, apart from rounding.
  EXPECT_NEAR(trace->GetSmoothedLevel(5), trace->DataPoints->GetLevel(5), 1e-6);
  float lowest = 0, highest = 0;
  // Times 0 to 40 cover points 0 to 3, the end not included: levels 0, -0.25, -0.5 and -0.75 with
  // the mean -0.375. Had point 4 counted, the mean would be -0.5.
  const float mean = trace->LevelStatistics(0, 40, lowest, highest);
  EXPECT_FLOAT_EQ(highest, 0.0f);
  EXPECT_FLOAT_EQ(lowest, trace->DataPoints->GetLevel(3));
  EXPECT_NEAR(mean, -0.375, 1e-6);
  double at = -1;
  EXPECT_DOUBLE_EQ(trace->FindMaxLevel(50, 100, at), trace->DataPoints->GetLevel(5));
  EXPECT_DOUBLE_EQ(at, 50);
  // An empty range still answers with the point it starts at, here point 10 at time 100.
  EXPECT_DOUBLE_EQ(trace->FindMaxLevel(100, 100, at), trace->DataPoints->GetLevel(10));
  EXPECT_DOUBLE_EQ(at, 100);
}

// The highest and lowest level between two times, against the plain walk
// over every point asked for (points not held read -65.5 dB, times before
// the first point give point -1); levels below that make the first point
// past either end of the data the highest, or the lowest when the range
// holds none of them. The block declares a million points.
TEST(TSorDataMaker, ExtremesOfARangeAsTheWalkOverEveryPoint)
{
  auto trace = Ramp(20);
  // The declared count is far above the 20 points held, so ranges may run long past the data and
  // still be within what the block claims.
  trace->FixedParameters->NPPW[0] = 1000000;
  auto& points = trace->DataPoints->FirstGroup()->Points;
  for (const size_t i : {0u, 1u, 2u, 17u, 18u, 19u})
    points[i] = 65535;  // -65.535 dB
  trace->DataPoints->ComputeLevels();
  // The reference for the search: it starts from the first point even when the range is empty, and
  // takes a later one only if it is strictly higher, so the earliest of equal levels wins.
  const auto walk = [&trace](int32_t first, int32_t end, int32_t& best) {
    best = first;
    double level = trace->DataPoints->GetLevel(first);
    for (int32_t i = first + 1; i < end; ++i)
      if (trace->DataPoints->GetLevel(i) > level) {
        level = trace->DataPoints->GetLevel(i);
        best = i;
      }
    return level;
  };
  // Ten time units per point.
  const struct {
    // Chosen to touch each case. 170 to 250 covers points 17 to 24: 17 to 19 read -65.535 dB, so
    // the first missing point, 20 at time 200, is the highest. 180 to 190 holds only point 18,
    // which wins with -65.535 dB. 100 to 100 is empty.
    double t1, t2;
  } ranges[] = {{0, 30},    {-50, 30},  {-50, 100}, {170, 250}, {180, 190},  {190, 400},
                {250, 300}, {100, 100}, {20, 180},  {-30, 0},   {-1e7, 1e7}, {0, 9999990}};
  for (const auto& r : ranges) {
    SCOPED_TRACE(testing::Message() << r.t1 << ".." << r.t2);
    int32_t best = 0;
    const double expected =
        walk(static_cast<int32_t>(trace->TimeToPoint(r.t1)), static_cast<int32_t>(trace->TimeToPoint(r.t2)), best);
    double at = 0;
    EXPECT_EQ(trace->FindMaxLevel(r.t1, r.t2, at), expected);
    // The expected time goes through a whole number, because the position is reported in whole
    // time units.
    EXPECT_EQ(at, static_cast<double>(static_cast<int64_t>(trace->PointToTime(best))));
    // The lowest too, as the statistics over the range find it.
    const int32_t first = static_cast<int32_t>(trace->TimeToPoint(r.t1));
    const int32_t end = static_cast<int32_t>(trace->TimeToPoint(r.t2));
    float walkLow = 0, walkHigh = 0, low = 0, high = 0;
    int32_t walkLowAt = 0, walkHighAt = 0, lowAt = 0, highAt = 0;
    // RangeStatistics is the yardstick here and FindExtremes the one under test. Levels are
    // compared exactly, since both have to pick the same point and not merely a close one.
    trace->DataPoints->RangeStatistics(first, end, walkLow, walkLowAt, walkHigh, walkHighAt);
    trace->DataPoints->FindExtremes(first, end, low, lowAt, high, highAt);
    EXPECT_EQ(low, walkLow);
    EXPECT_EQ(lowAt, walkLowAt);
    EXPECT_EQ(high, walkHigh);
    EXPECT_EQ(highAt, walkHighAt);
  }
  // Point ranges as the analysis asks for them, before the first point too.
  const struct {
    int32_t first, end;
  } pointRanges[] = {{-5, 3}, {-30, -2}, {-1, 25}, {-1000000, 30}, {3, 1000000}};
  // Times before the data all become point -1, so only ranges given in points can start further
  // ahead. For -5 to 3 the highest is point -5 (-65.5 dB) and the lowest point 0 (-65.535 dB); -30
  // to -2 holds no point, and both answers are its start.
  for (const auto& r : pointRanges) {
    SCOPED_TRACE(testing::Message() << "points " << r.first << ".." << r.end);
    float walkLow = 0, walkHigh = 0, low = 0, high = 0;
    int32_t walkLowAt = 0, walkHighAt = 0, lowAt = 0, highAt = 0;
    trace->DataPoints->RangeStatistics(r.first, r.end, walkLow, walkLowAt, walkHigh, walkHighAt);
    trace->DataPoints->FindExtremes(r.first, r.end, low, lowAt, high, highAt);
    EXPECT_EQ(low, walkLow);
    EXPECT_EQ(lowAt, walkLowAt);
    EXPECT_EQ(high, walkHigh);
    EXPECT_EQ(highAt, walkHighAt);
  }
}

// Long ranges as the walk over every point in order finds them: the first
// index of the lowest and of the highest, their levels' very bits (-0.0 is
// not 0.0), NaN never taken and a NaN start kept.
TEST(TSorDataMaker, ExtremesOfLongRangesAreTheWalksFirstIndices)
{
  constexpr float Inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The fixed seed gives the same levels in every run, so a failing range can be found again.
  std::mt19937 random(7);
  // Levels are multiples of -0.125, which float holds exactly, so equal draws are true ties. Seven
  // steps give 0 to -0.75 dB, and 1000 points then repeat each level many times; 4000 steps make
  // ties rare.
  const auto noise = [&](int32_t n, int32_t steps) {
    std::vector<float> v(static_cast<size_t>(n));
    for (float& x : v)
      x = -0.125f * static_cast<float>(random() % static_cast<uint32_t>(steps));
    return v;
  };
  std::vector<std::pair<const char*, std::vector<float>>> cases;
  cases.emplace_back("noise, many ties", noise(1000, 7));
  cases.emplace_back("noise, few ties", noise(1000, 4000));
  cases.emplace_back("constant", std::vector<float>(700, -3.5f));
  // On a rising ramp the lowest is at the start of the range and the highest at its end; on the
  // falling one it is the other way round.
  std::vector<float> rising(700), falling(700);
  for (size_t i = 0; i < rising.size(); ++i) {
    rising[i] = -70 + 0.1f * static_cast<float>(i);
    falling[i] = -0.1f * static_cast<float>(i);
  }
  cases.emplace_back("rising", rising);
  cases.emplace_back("falling", falling);
  std::vector<float> zeros(700);
  // 0.0 and -0.0 compare equal, so the first zero in the range has to win whatever its sign; a
  // search that swapped one for the other would show up in the bits.
  for (size_t i = 0; i < zeros.size(); ++i)
    zeros[i] = random() % 3 == 0 ? -1.0f : (random() % 2 == 0 ? 0.0f : -0.0f);
  cases.emplace_back("signed zeros", zeros);
  std::vector<float> odd = noise(700, 50);
  // The step is drawn anew each time, so odd values lie 1 to 40 points apart. About a quarter are
  // Inf, a quarter -Inf and half NaN.
  for (size_t i = 0; i < odd.size(); i += 1 + random() % 40)
    odd[i] = random() % 4 == 0 ? Inf : (random() % 3 == 0 ? -Inf : nan);
  cases.emplace_back("NaN and infinities", odd);
  std::vector<float> nans(1200, nan);
  // Just five real levels in 1200 NaN. A range from 200 on starts at -2.0 and finds -3.0 at 215
  // and 0.5 at 230, with nothing but NaN between them.
  for (const auto& [i, level] : {std::pair{0, -1.0f}, {150, -0.5f}, {200, -2.0f}, {215, -3.0f}, {230, 0.5f}})
    nans[i] = level;
  cases.emplace_back("NaN runs", nans);

  for (const auto& [name, levels] : cases) {
    TSorBlockDataPoints points;
    // Levels are set directly, without samples, because NaN, infinities and signed zeros are
    // wanted exactly as listed.
    points.Levels = levels;
    const int64_t n = static_cast<int64_t>(levels.size());
    const auto at = [&](int64_t i) { return i >= 0 && i < n ? levels[static_cast<size_t>(i)] : SorLevelOutside; };
    // Starts and lengths lie on and next to 64 and 128 to catch a search that works in blocks and
    // slips at their edges. The start -3 and the length 1100 also reach outside the data on either
    // side.
    for (int32_t first : {-3, 0, 1, 7, 63, 64, 65, 130, 200, 501}) {
      for (int64_t length : {1, 2, 63, 64, 65, 127, 128, 129, 200, 333, 700, 1100}) {
        const int64_t end = first + length;
        SCOPED_TRACE(testing::Message() << name << " " << first << ".." << end);
        // The start is taken whatever it holds. If it is NaN, both comparisons below are false for
        // each later point, so NaN stays the answer at the start index.
        float low = at(first), high = at(first);
        int32_t lowAt = first, highAt = first;
        for (int64_t i = first + 1; i < end; ++i) {
          if (at(i) < low) {
            low = at(i);
            lowAt = static_cast<int32_t>(i);
          }
          if (at(i) > high) {
            high = at(i);
            highAt = static_cast<int32_t>(i);
          }
        }
        // Start values that no range can yield: no level here is 1 and no range reaches back to
        // index -9, so a result left unset fails.
        float foundLow = 1, foundHigh = 1;
        int32_t foundLowAt = -9, foundHighAt = -9;
        points.FindExtremes(first, end, foundLow, foundLowAt, foundHigh, foundHighAt);
        EXPECT_EQ(foundLowAt, lowAt);
        EXPECT_EQ(foundHighAt, highAt);
        // Compared as bytes because == would call -0.0 and 0.0 equal and a NaN different from
        // itself.
        EXPECT_EQ(std::memcmp(&foundLow, &low, sizeof low), 0) << foundLow << " " << low;
        EXPECT_EQ(std::memcmp(&foundHigh, &high, sizeof high), 0) << foundHigh << " " << high;
      }
    }
  }
}

TEST(TSorDataMaker, LevelRangeFromTheMakerScale)
{
  auto trace = Ramp(8);
  trace->ZRVParameters->MAX = 30000;
  trace->ZRVParameters->Scale = 2000;
  // With a level scale of its own the block decides the range: 30000 times 2000 in millionths is
  // 60, so the lowest level is -60 dB however high the samples lie.
  EXPECT_EQ(trace->ComputeLevelRange(), 0);
  EXPECT_DOUBLE_EQ(trace->LowestLevel, -60.0);
  // Without a scale the range falls back on the samples: point 7 of the ramp, -1.75 dB.
  trace->ZRVParameters->MAX = 0;
  trace->ComputeLevelRange();
  EXPECT_FLOAT_EQ(static_cast<float>(trace->LowestLevel), trace->DataPoints->GetLevel(7));
}

TEST(TSorDataMaker, NegativeUserOffsetMovesEveryPosition)
{
  auto trace = SorTestFullTrace();
  // On reading, the offset becomes 500 and each position checked below goes up by 500, a stored 0
  // too: ML0 of the second event comes back as 500.
  trace->GeneralParameters->UO = -500;
  auto back = ReadBack(*trace);
  EXPECT_EQ(back->GeneralParameters->UO, 500);
  EXPECT_EQ(back->KeyEvents->Events.At(0)->EPT, 600);
  EXPECT_EQ(back->KeyEvents->Events.At(1)->ML0, 500);
  EXPECT_EQ(back->ZRVEvents->Events.At(0)->ML0, 600);
  EXPECT_EQ(back->ZRVEvents->Events.At(0)->ML1, 700);
  EXPECT_EQ(back->ZRVEvents->Events.At(0)->ML2, 500);
  EXPECT_EQ(back->LinkParameters->Landmarks.At(0)->LML, 700);
}

TEST(TSorDataMaker, PulseWidthsAndDefaultParameters)
{
  auto trace = Ramp(8);
  double value = 0;
  struct Case {
    int16_t width;
    double distance;
  };
  // Upper limits belong to their step: 1000 still gives 1.0, and 1001 already the next value, 1.5.
  for (const Case& c :
       {Case{300, 0.5}, Case{1000, 1.0}, Case{1001, 1.5}, Case{3000, 1.5}, Case{10000, 2.5}, Case{10001, 5.0}}) {
    trace->FixedParameters->PWU[0] = c.width;
    ASSERT_TRUE(GetDefaultUniversalParameter(value, "NoLinkDistance", trace.get()));
    EXPECT_DOUBLE_EQ(value, c.distance) << c.width;
  }
  trace->FixedParameters->PWU[0] = 1000;
  trace->ZRVParameters->ATP0 = 4000;  // 800 ns
  // The maker's pulse of 4000 times 0.2 ns takes the place of the 1000 ns in PWU.
  EXPECT_DOUBLE_EQ(trace->GetPulseWidthAtTime(0), 800.0);
  ASSERT_TRUE(GetDefaultUniversalParameter(value, "EvtDetectDeltaLen", trace.get()));
  // Built on the 800 ns found above, not on the 1000 in PWU; the result is about 0.0272.
  EXPECT_DOUBLE_EQ(value, 800.0 * 5 / 1.468 * 9.993083333333334e-6);
  ASSERT_TRUE(GetDefaultUniversalParameter(value, "EvtRDetectDeltaLen", trace.get()));
  EXPECT_DOUBLE_EQ(value, trace->FixedParameters->GetPointSpacing() * 3);
  // Parameter names have to match in case, unlike the item names FindItem looks up. An unknown
  // name or a missing trace gives false, so callers must check the result before using the value.
  EXPECT_FALSE(GetDefaultUniversalParameter(value, "nolinkdistance", trace.get()));
  EXPECT_FALSE(GetDefaultUniversalParameter(value, "NoLinkDistance", nullptr));
  // ATP0 still holds 4000 here, yet the width of 13000 wins over its 800 ns.
  trace->FixedParameters->PWU[0] = 13000;  // long pulses keep their own width
  EXPECT_DOUBLE_EQ(trace->GetPulseWidthAtTime(0), 13000.0);
}

TEST(TSorDataMaker, AuthenticityOfNewAndUnmarkedTraces)
{
  TSorData fresh;
  EXPECT_EQ(fresh.NotAuthentic, 1);
  TSorData read;
  // A file of standard blocks alone has no maker block to carry a mark, so the trace stays
  // unmarked, as a new one is.
  ASSERT_EQ(SorTestRead(read, SorTestStandardFile(200)), SorStatusOk);
  EXPECT_EQ(read.NotAuthentic, 1);
}

TEST(TSorDataMaker, AuthenticTraceKeepsItsMarkThroughEdits)
{
  auto trace = Ramp(32);
  trace->NotAuthentic = 0;
  auto back = ReadBack(*trace);
  EXPECT_EQ(back->NotAuthentic, 0);
  // Edited samples: the writer refreshes the fingerprint of an authentic
  // trace, so the mark survives.
  back->DataPoints->FirstGroup()->Points[3] = 12345;
  auto again = ReadBack(*back);
  EXPECT_EQ(again->NotAuthentic, 0);
  // A trace not marked authentic keeps its old fingerprint: edited, it no
  // longer matches.
  again->NotAuthentic = 1;
  again->DataPoints->FirstGroup()->Points[4] = 999;
  EXPECT_EQ(ReadBack(*again)->NotAuthentic, 1);
}

TEST(TSorDataMaker, FingerprintComesFromTheAlternativePoints)
{
  auto trace = Ramp(16);
  trace->AltDataPoints = std::make_unique<TSorBlockDataPoints>();
  trace->AltDataPoints->RevisionNo = 200;
  trace->AltDataPoints->FirstGroup()->Points = {7, 8, 9, 10};
  trace->AltDataPoints->ComputeLevels();
  trace->NotAuthentic = 0;
  // While alternative points are present they are the source of the fingerprint, since they are
  // also what the writer stores. One made from the ordinary points would not match the file when
  // read.
  trace->RefreshFingerprint();
  const std::vector<uint8_t> alternative = trace->ZRVParameters->Fingerprint;
  EXPECT_EQ(alternative, MakeDataPointsFingerprint(*trace->AltDataPoints->FirstGroup()));
  EXPECT_NE(alternative, MakeDataPointsFingerprint(*trace->DataPoints->FirstGroup()));
  // The file holds the alternative points in place of the others.
  EXPECT_EQ(ReadBack(*trace)->NotAuthentic, 0);
}

TEST(TSorDataMaker, TraceWithoutPointsIsNotAuthenticAfterWriting)
{
  TSorData empty;
  // Claiming the mark is not enough: without points no DataPts block is written, the reader has no
  // samples to match a fingerprint against, and the trace comes back unmarked.
  empty.NotAuthentic = 0;
  EXPECT_EQ(ReadBack(empty)->NotAuthentic, 1);
}

TEST(TSorDataMaker, LegacyMarkFromDescriptiveFields)
{
  struct Case {
    const char* sn;
    const char* ot;
    uint16_t atp0;  // 0.2 ns units
    bool authentic;
  };
  // The name in SN has to match in case, and OT needs a closed pair of brackets with digits in it;
  // the text in front of them may be missing. ATP0 of 500 is 100 ns, equal to the nominal pulse.
  // 550 is off by 10 ns and passes, 625 is off by 25 ns against a limit of 20, and 0 fails.
  for (const Case& c : {Case{"Brantel", "4.2[007]", 500, true}, Case{"brantel", "4.2[007]", 500, false},
                        Case{"Other", "4.2[007]", 500, false}, Case{"Brantel", "4.2[x07]", 500, false},
                        Case{"Brantel", "4.2[007", 500, false}, Case{"Brantel", "4.2[]", 500, false},
                        Case{"Brantel", "[0]", 500, true}, Case{"Brantel", "4.2[007]", 0, false},
                        // 100 ns nominal: 110 ns is within 10 ns + 10 %, 125 ns is not
                        Case{"Brantel", "4.2[007]", 550, true}, Case{"Brantel", "4.2[007]", 625, false}}) {
    auto trace = Ramp(16);
    trace->FixedParameters->PWU[0] = 100;
    trace->SupplierParameters->SN = c.sn;
    trace->SupplierParameters->OT = c.ot;
    // The samples do not matter to the legacy test.
    trace->DataPoints->FirstGroup()->Points[2] = 4242;
    TSorData read;
    ASSERT_EQ(SorTestRead(read, LegacyFile(*trace, c.atp0)), SorStatusOk);
    EXPECT_EQ(read.ZRVParameters->RevisionNo, 214);
    EXPECT_EQ(read.NotAuthentic, c.authentic ? 0 : 1) << c.sn << " " << c.ot << " " << c.atp0;
  }
}

TEST(TSorDataMaker, CopyIsDeepAndWritesTheSameFile)
{
  auto source = SorTestFullTrace();
  source->AltDataPoints = std::make_unique<TSorBlockDataPoints>();
  source->AltDataPoints->FirstGroup()->Points = {1, 2, 3};
  source->AltDataPoints->ComputeLevels();
  TSorData copy;
  copy.Assign(source.get());
  // Equal bytes cover what the file holds, the alternative points in place of the ordinary ones;
  // the model text compares the traces themselves.
  EXPECT_EQ(SorTestWrite(copy), SorTestWrite(*source));
  EXPECT_EQ(SorTestModelText(copy), SorTestModelText(*source));
  ASSERT_NE(copy.AltDataPoints, nullptr);
  ASSERT_EQ(copy.UnknownBlocks.Count(), 1);
  // Different addresses show that the copy has a buffer of its own and does not share the source's
  // bytes.
  EXPECT_NE(copy.UnknownBlocks.At(0)->Data.data(), source->UnknownBlocks.At(0)->Data.data());

  // Changes to the source reach nothing of the copy.
  const std::vector<uint8_t> before = SorTestWrite(copy);
  source->UnknownBlocks.At(0)->Data[12] ^= 0xFF;
  source->KeyEvents->Events.At(0)->EL = 1;
  source->ZRVEvents->Events.At(0)->CMT = "changed";
  source->RFTSParameters->Levels.At(0)->LevelName = "changed";
  source->RFTSEvents->Events.At(0)->Flags = 0;
  source->EmbData->FindItem("SOR")->GetNestedTrace()->GeneralParameters->CMT = "changed";
  source->ZRVParameters->MC[0] = 0;
  source->LinkParameters->Landmarks.At(0)->CMT = "changed";
  source->DataPoints->FirstGroup()->Points[0] = 0;
  EXPECT_EQ(SorTestWrite(copy), before);
}

TEST(TSorDataMaker, CopyEdgeCases)
{
  auto source = Ramp(8);
  const auto original = SorTestWrite(*source);
  // Copying a trace onto itself or from null leaves it as it was; a copy that cleared its target
  // first would lose the contents here.
  source->Assign(source.get());
  source->Assign(nullptr);
  EXPECT_EQ(SorTestWrite(*source), original);

  // The target's own alternative points are gone after a copy of a trace
  // without them; only the first scale-factor group is copied.
  TSorData target;
  target.AltDataPoints = std::make_unique<TSorBlockDataPoints>();
  source->DataPoints->Groups.Add(new TSorBlockDataPoints1SF());
  target.WriteMakerBlocks = 0;
  target.Assign(source.get());
  EXPECT_EQ(target.AltDataPoints, nullptr);
  EXPECT_EQ(target.DataPoints->Groups.Count(), 1);
  // The target's own 0 does not survive the copy, so a caller that wants no maker blocks has to
  // set the flag after Assign.
  EXPECT_EQ(target.WriteMakerBlocks, 1);
}

TEST(TSorDataMaker, PartialCopies)
{
  auto source = SorTestFullTrace();
  source->GeneralParameters->UO = 77;
  source->FixedParameters->TT = "RT";
  TSorData target;
  target.SupplierParameters->OMSN = "mine";
  // With false the supplier block stays the target's own, and \"mine\" is kept; the call with true
  // further down replaces it.
  target.AssignTraceInfo(source.get(), false);
  EXPECT_STREQ(target.GeneralParameters->CMT.c_str(), "all blocks");
  EXPECT_EQ(target.GeneralParameters->UO, 77);
  EXPECT_STREQ(target.FixedParameters->TT.c_str(), "RT");
  EXPECT_STREQ(target.SupplierParameters->OMSN.c_str(), "mine");
  // The point counts belong to the samples, which are not copied here, so they stay as in a new
  // trace. Taking them over would declare points the target does not hold.
  EXPECT_EQ(target.FixedParameters->NPPW, TSorData().FixedParameters->NPPW);
  target.AssignTraceInfo(source.get(), true);
  EXPECT_STREQ(target.SupplierParameters->OMSN.c_str(), "OM-77");
  EXPECT_STREQ(target.SupplierParameters->SN.c_str(), " ");

  TSorData data;
  // The counterpart to the trace info: points, their counts and the acquisition pulse come across
  // together, while the general parameters keep the defaults of a new trace.
  data.AssignTraceData(source.get());
  EXPECT_EQ(data.DataPoints->GetPointsCount(), 64);
  EXPECT_EQ(data.FixedParameters->NPPW[0], 64);
  EXPECT_EQ(data.ZRVParameters->ATP0, 500);
  EXPECT_STREQ(data.GeneralParameters->CMT.c_str(), " ");
}
TEST(EmbData, NestingDepthIsLimited)
{
  // Traces nested one inside the other, deeper than the reader follows.
  std::unique_ptr<TSorData> trace = Ramp(4);
  // Each round wraps the trace built so far into a new one, which makes the chain two items deeper
  // than the limit.
  for (int depth = 1; depth <= TEmbData1E::MaxNestingDepth + 2; ++depth) {
    auto outer = Ramp(4);
    auto* item = new TEmbData1E();
    item->Description = "SOR";
    // The item takes over the trace, leaving the pointer empty until the outer trace moves into it
    // below.
    item->TakeNestedTrace(std::move(trace));
    outer->EmbData->Add(item);
    trace = std::move(outer);
  }
  const auto bytes = SorTestWrite(*trace);
  TSorData back;
  ASSERT_EQ(SorTestRead(back, bytes), SorStatusOk);
  // Walk down: the items deeper than the limit are raw bytes.
  TSorData* level = &back;
  int nested = 0;
  while (true) {
    // Each level is expected to have its SOR item. The walk ends at the first one that is not held
    // as a parsed trace, and there is nothing below it to follow, so the loop cannot run on.
    TEmbData1E* item = level->EmbData->FindItem("SOR");
    if (item == nullptr || item->GetKind() != TEmbData1E::DataNestedTrace) {
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->GetKind(), TEmbData1E::DataRaw);
      break;
    }
    level = item->GetNestedTrace();
    ++nested;
  }
  EXPECT_EQ(nested, TEmbData1E::MaxNestingDepth);
  // Nothing is lost: written again, the bytes are the same.
  EXPECT_EQ(SorTestWrite(back), bytes);
}

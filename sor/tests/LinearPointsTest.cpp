// The linear ("LINF") points of a trace read from a file: built when first
// asked for, bit for bit the values the reader computed eagerly before
// (the exact linear value of every point's float level), and from the
// levels as read even when they change or go away first.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SorTestBytes.h"
#include "SorTestTrace.h"
#include "sor/TSorData.h"

namespace {

// Every raw value once, on the scale of the maker parameters given.
std::vector<uint8_t> EveryRawValue(int16_t sf, uint16_t max, uint16_t scale, uint16_t flags, const char* kind)
{
  return SorTestEveryRawValue([&](TSorBlockZRVParameters& z, TSorBlockDataPoints1SF& group) {
    group.SF = sf;
    z.MAX = max;
    z.Scale = scale;
    z.Flags = flags;
    z.TYP = kind;
  });
}

uint32_t Bits(float value)
{
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The value the reader stored for point i before the points were deferred.
float ExpectedLinear(const TSorData& trace, int32_t i)
{
  return static_cast<float>(trace.ZRVParameters->LinearValue(static_cast<double>(trace.DataPoints->GetLevel(i))));
}

struct ScaleCase {
  const char* name;
  int16_t sf;
  uint16_t max;
  uint16_t scale;
  uint16_t flags;
  const char* kind;
};

}  // namespace

TEST(SorLinearPoints, EveryRawValueGivesTheExactLinearValue)
{
  const ScaleCase cases[] = {
      {"scale from the lowest level", 1000, 0, 1000, 0, "RL"},
      {"stored scale, levels below its floor", 1000, 30000, 1000, 0, "RL"},
      {"doubled scale, below-floor factor 4", 2000, 20000, 2000, 0x3000, "RL"},
      {"anti-Stokes, factor 2", 500, 40000, 1000, 0x1000, "AS"},
      {"negative scale factor", -1000, 10000, 1000, 0x2000, "RL"},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSorData trace;
    ASSERT_EQ(SorTestRead(trace, EveryRawValue(c.sf, c.max, c.scale, c.flags, c.kind)), SorStatusOk);
    TEmbData1E* item = trace.EmbData->FindItem("LINF");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->WriteFlag);
    // Nothing computed yet, but the item tells its size already.
    EXPECT_TRUE(item->HasPendingLinearPoints());
    EXPECT_EQ(item->GetDataSize(), 4 * 65536);
    const std::vector<float>& linear = item->GetLinearPoints();
    ASSERT_EQ(linear.size(), 65536u);
    EXPECT_FALSE(item->HasPendingLinearPoints());
    int32_t differing = 0;
    for (int32_t v = 0; v < 65536; ++v)
      differing += Bits(linear[static_cast<size_t>(v)]) != Bits(ExpectedLinear(trace, v)) ? 1 : 0;
    EXPECT_EQ(differing, 0);
  }
}

TEST(SorLinearPoints, BuiltFromTheLevelsAsReadWhenTheyChangeFirst)
{
  const auto file = SorTestStandardFile(200, 400);
  TSorData reference;
  ASSERT_EQ(SorTestRead(reference, file), SorStatusOk);
  std::vector<float> asRead = reference.EmbData->FindItem("LINF")->GetLinearPoints();

  // A level set through the block, then the points asked for.
  TSorData changed;
  ASSERT_EQ(SorTestRead(changed, file), SorStatusOk);
  changed.DataPoints->SetLevel(10, -3.0);
  EXPECT_EQ(changed.EmbData->FindItem("LINF")->GetLinearPoints(), asRead);

  // Levels set through a writer, as a pass over the points does.
  TSorData written;
  ASSERT_EQ(SorTestRead(written, file), SorStatusOk);
  TSorBlockDataPoints::LevelWriter writer(*written.DataPoints);
  writer.Set(10, -3.0f);
  writer.Set(11, -4.0f);
  EXPECT_EQ(written.DataPoints->GetLevel(11), -4.0f);
  EXPECT_EQ(written.EmbData->FindItem("LINF")->GetLinearPoints(), asRead);

  // The levels computed again for another trace kind.
  TSorData recomputed;
  ASSERT_EQ(SorTestRead(recomputed, file), SorStatusOk);
  recomputed.DataPoints->SetTraceKind(SorTraceTemperature);
  EXPECT_EQ(recomputed.EmbData->FindItem("LINF")->GetLinearPoints(), asRead);

  // The block swapped out and destroyed, as the analysis does with its
  // working copies.
  TSorData swapped;
  ASSERT_EQ(SorTestRead(swapped, file), SorStatusOk);
  swapped.DataPoints = std::make_unique<TSorBlockDataPoints>();
  EXPECT_EQ(swapped.EmbData->FindItem("LINF")->GetLinearPoints(), asRead);

  // The maker parameters' scale changed: the scale as read still holds.
  TSorData rescaled;
  ASSERT_EQ(SorTestRead(rescaled, file), SorStatusOk);
  rescaled.ZRVParameters->MAX = 1;
  EXPECT_EQ(rescaled.EmbData->FindItem("LINF")->GetLinearPoints(), asRead);
}

TEST(SorLinearPoints, CopiesAndExplicitBuildsHoldThePoints)
{
  const auto file = SorTestStandardFile(200, 300);
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
  TSorData copy;
  copy.Assign(&trace);
  const std::vector<float>& copied = copy.EmbData->FindItem("LINF")->GetLinearPoints();
  ASSERT_EQ(copied.size(), 300u);
  EXPECT_EQ(copied, trace.EmbData->FindItem("LINF")->GetLinearPoints());
  for (int32_t i = 0; i < 300; ++i)
    EXPECT_EQ(Bits(copied[static_cast<size_t>(i)]), Bits(ExpectedLinear(trace, i))) << i;

  // BuildLinearPoints builds at once, from the levels as they stand.
  trace.DataPoints->SetLevel(5, -2.0);
  EXPECT_EQ(trace.BuildLinearPoints(), 300);
  TEmbData1E* item = trace.EmbData->FindItem("LINF");
  EXPECT_FALSE(item->HasPendingLinearPoints());
  EXPECT_EQ(Bits(item->GetLinearPoints()[5]), Bits(ExpectedLinear(trace, 5)));

  // Filling the points by hand drops what waited.
  TSorData filled;
  ASSERT_EQ(SorTestRead(filled, file), SorStatusOk);
  TEmbData1E* own = filled.EmbData->FindItem("LINF");
  float* points = own->SetLinearPoints(300);
  ASSERT_NE(points, nullptr);
  EXPECT_FALSE(own->HasPendingLinearPoints());
  EXPECT_EQ(points[0], 0.0f);
  // The linear points are never written, waiting or built.
  for (TSorData* written : {&trace, &filled}) {
    const auto bytes = SorTestWrite(*written);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("LINF"), std::string::npos);
  }
  TSorData waiting;
  ASSERT_EQ(SorTestRead(waiting, file), SorStatusOk);
  const auto bytes = SorTestWrite(waiting);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("LINF"), std::string::npos);
  EXPECT_TRUE(waiting.EmbData->FindItem("LINF")->HasPendingLinearPoints());
}

// A copy of a trace whose linear points wait keeps them waiting: neither
// the copy nor the source builds them until asked, and the copy's are
// built from its own levels as copied, whatever the source does meanwhile.
TEST(SorLinearPoints, CopiesLeaveWaitingPointsWaiting)
{
  const auto file = SorTestStandardFile(200, 300);
  TSorData reference;
  ASSERT_EQ(SorTestRead(reference, file), SorStatusOk);
  const std::vector<float> asRead = reference.EmbData->FindItem("LINF")->GetLinearPoints();

  auto source = std::make_unique<TSorData>();
  ASSERT_EQ(SorTestRead(*source, file), SorStatusOk);
  TSorData copy;
  copy.Assign(source.get());
  TSorData second;
  second.Assign(&copy);
  for (TSorData* trace : {source.get(), &copy, &second})
    EXPECT_TRUE(trace->EmbData->FindItem("LINF")->HasPendingLinearPoints());
  EXPECT_EQ(copy.EmbData->FindItem("LINF")->GetDataSize(), 4 * 300);

  // The source changes and goes away; the copy still has the levels read.
  source->DataPoints->SetLevel(3, -1.0);
  EXPECT_EQ(source->EmbData->FindItem("LINF")->GetLinearPoints(), asRead);
  source.reset();
  EXPECT_TRUE(copy.EmbData->FindItem("LINF")->HasPendingLinearPoints());
  // A level of the copy changed first: built from the levels before it.
  copy.DataPoints->SetLevel(7, -2.0);
  EXPECT_FALSE(copy.EmbData->FindItem("LINF")->HasPendingLinearPoints());
  EXPECT_EQ(copy.EmbData->FindItem("LINF")->GetLinearPoints(), asRead);
  // The copy of the copy waits on its own levels.
  EXPECT_TRUE(second.EmbData->FindItem("LINF")->HasPendingLinearPoints());
  EXPECT_EQ(second.EmbData->FindItem("LINF")->GetLinearPoints(), asRead);

  // Built points are copied as they are.
  TSorData built;
  ASSERT_EQ(SorTestRead(built, file), SorStatusOk);
  built.BuildLinearPoints();
  TSorData copyOfBuilt;
  copyOfBuilt.Assign(&built);
  EXPECT_FALSE(copyOfBuilt.EmbData->FindItem("LINF")->HasPendingLinearPoints());
  EXPECT_EQ(copyOfBuilt.EmbData->FindItem("LINF")->GetLinearPoints(), asRead);
}

// Points read and then released are not held, and when asked for again are
// built alike from the same levels; points that became the item's own (the
// levels changed after they were built, or they were handed out to be
// written) stay as they are.
TEST(SorLinearPoints, ReleasedPointsWaitAgainAndComeBackAlike)
{
  const auto file = SorTestStandardFile(200, 300);
  TSorData reference;
  ASSERT_EQ(SorTestRead(reference, file), SorStatusOk);
  const std::vector<float> asRead = reference.EmbData->FindItem("LINF")->GetLinearPoints();

  TSorData read;
  ASSERT_EQ(SorTestRead(read, file), SorStatusOk);
  TEmbData1E* item = read.EmbData->FindItem("LINF");
  // Nothing built: nothing to release.
  EXPECT_FALSE(item->ReleaseLinearPoints());
  EXPECT_EQ(item->ReadLinearPoints(), asRead);
  EXPECT_FALSE(item->HasPendingLinearPoints());
  EXPECT_TRUE(item->ReleaseLinearPoints());
  EXPECT_TRUE(item->HasPendingLinearPoints());
  EXPECT_EQ(item->GetDataSize(), 4 * 300);
  // Released twice, built by BuildLinearPoints in between.
  EXPECT_EQ(read.BuildLinearPoints(), 300);
  EXPECT_EQ(item->ReadLinearPoints(), asRead);
  EXPECT_TRUE(item->ReleaseLinearPoints());
  // A level changed while they wait: they are built from the levels before.
  read.DataPoints->SetLevel(4, -1.5);
  EXPECT_FALSE(item->HasPendingLinearPoints());
  EXPECT_FALSE(item->ReleaseLinearPoints());
  EXPECT_EQ(item->ReadLinearPoints(), asRead);

  // Built, then a level changed: the points are the ones built and stay.
  TSorData changed;
  ASSERT_EQ(SorTestRead(changed, file), SorStatusOk);
  TEmbData1E* changedItem = changed.EmbData->FindItem("LINF");
  EXPECT_EQ(changedItem->ReadLinearPoints(), asRead);
  changed.DataPoints->SetLevel(9, -2.5);
  EXPECT_FALSE(changedItem->ReleaseLinearPoints());
  EXPECT_EQ(changedItem->ReadLinearPoints(), asRead);
  // The trace lets them go only to levels that give them bit for bit: not
  // to the changed ones, but to a saved copy of the levels as read.
  EXPECT_FALSE(changed.ReleaseLinearPoints());
  EXPECT_FALSE(changedItem->HasPendingLinearPoints());
  changed.AltDataPoints = std::make_unique<TSorBlockDataPoints>();
  changed.AltDataPoints->Assign(reference.DataPoints.get());
  EXPECT_TRUE(changed.ReleaseLinearPoints());
  EXPECT_TRUE(changedItem->HasPendingLinearPoints());
  EXPECT_EQ(changedItem->ReadLinearPoints(), asRead);
  // Tied to the saved levels now: they wait again after use, and are built
  // before those levels go.
  EXPECT_TRUE(changed.ReleaseLinearPoints());
  changed.AltDataPoints.reset();
  EXPECT_FALSE(changedItem->HasPendingLinearPoints());
  EXPECT_EQ(changedItem->ReadLinearPoints(), asRead);

  // A level changed directly, past the block's operations: the check
  // against the levels keeps the points built.
  TSorData direct;
  ASSERT_EQ(SorTestRead(direct, file), SorStatusOk);
  TEmbData1E* directItem = direct.EmbData->FindItem("LINF");
  EXPECT_EQ(directItem->ReadLinearPoints(), asRead);
  direct.DataPoints->Levels[6] = -9.0f;
  EXPECT_FALSE(directItem->ReleaseLinearPoints());
  EXPECT_FALSE(direct.ReleaseLinearPoints());
  EXPECT_EQ(directItem->ReadLinearPoints(), asRead);

  // Written by the caller: its values stay.
  TSorData written;
  ASSERT_EQ(SorTestRead(written, file), SorStatusOk);
  TEmbData1E* writtenItem = written.EmbData->FindItem("LINF");
  writtenItem->GetLinearPoints()[2] = 123.0f;
  EXPECT_FALSE(writtenItem->ReleaseLinearPoints());
  EXPECT_EQ(writtenItem->ReadLinearPoints()[2], 123.0f);

  // The block gone after a release: built from the levels it had.
  TSorData swapped;
  ASSERT_EQ(SorTestRead(swapped, file), SorStatusOk);
  TEmbData1E* swappedItem = swapped.EmbData->FindItem("LINF");
  swappedItem->ReadLinearPoints();
  EXPECT_TRUE(swappedItem->ReleaseLinearPoints());
  swapped.DataPoints = std::make_unique<TSorBlockDataPoints>();
  EXPECT_FALSE(swappedItem->HasPendingLinearPoints());
  EXPECT_EQ(swappedItem->ReadLinearPoints(), asRead);
}

// The lowest level found from the samples is the lowest of the levels.
TEST(SorLinearPoints, LowestLevelOfTheSamples)
{
  struct Case {
    int16_t sf;
    int32_t kind;
  };
  const Case cases[] = {{1000, SorTraceReflectogram}, {-1000, SorTraceReflectogram}, {0, SorTraceReflectogram},
                        {2000, SorTraceAntiStokes},   {100, SorTraceTemperature},    {-300, SorTraceTemperature}};
  for (const Case& c : cases)
    for (int32_t n : {1, 2, 5, 1001}) {
      SCOPED_TRACE(testing::Message() << "SF " << c.sf << ", kind " << c.kind << ", " << n << " points");
      TSorBlockDataPoints block;
      block.TraceKind = c.kind;
      block.FirstGroup()->SF = c.sf;
      uint32_t seed = static_cast<uint32_t>(n * 7 + c.sf);
      for (int32_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        block.FirstGroup()->Points.push_back(static_cast<uint16_t>(seed >> 15));
      }
      block.ComputeLevels();
      EXPECT_EQ(Bits(block.GetMinLevelOfSamples()), Bits(block.GetMinLevel()));
    }
  TSorBlockDataPoints empty;
  EXPECT_EQ(empty.GetMinLevelOfSamples(), SorLevelOutside);
}

// Event, marker and landmark positions and the user offset: how the reader
// tells the conventions of a file apart, where it puts the positions, and
// that the writer stores them counted from the user-offset origin.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MakerBlockTestIo.h"
#include "SorTestBytes.h"
#include "SorTestTrace.h"
#include "sor/TSorData.h"

namespace {

std::vector<uint8_t> GenParamsWithOffset(int32_t uo)
{
  SorTestBytes gen;
  gen.Str("GenParams")
      .Fixed("EN", 2)
      .Str("c")
      .Str("f")
      .I16(652)
      .I16(1310)
      .Str("o")
      .Str("t")
      .Str("x")
      .Fixed("BC", 2)
      .I32(uo)
      .I32(0)
      .Str("op")
      .Str("cm");
  return gen.bytes;
}

// The maker parameters as this program writes them, with or without the
// origin mark.
std::vector<uint8_t> MakerParameters(bool origin)
{
  TSorBlockZRVParameters block;
  block.SetPositionsFromOriginFlag(origin);
  return makertest::WriteBlock(block, 224);
}

std::vector<uint8_t> SectionEvents()
{
  TSorBlockZRVEvents events;
  auto* section = new TSorBlockZRVEvents1E();
  section->ML0 = 100;
  section->ML1 = 300;
  events.Add(section);
  return makertest::WriteBlock(events, 201);
}

enum class Maker { None, Unmarked, Marked };

// A file with the standard blocks (key events at 1000 and 2000 with their
// markers 1000 + m, landmarks at 0), a user offset and, for this program's
// files, the maker parameters and one section event at 100 and 300.
std::vector<uint8_t> FileWith(int32_t uo, Maker maker)
{
  auto blocks = SorTestStandardBlocks(200);
  blocks[0].bytes = GenParamsWithOffset(uo);
  if (maker != Maker::None) {
    blocks.push_back({"ZRVEvents", 201, SectionEvents()});
    blocks.push_back({"ZRVParams", 224, MakerParameters(maker == Maker::Marked)});
  }
  blocks.push_back({"Cksum", 200, SorTestCksum(200)});
  return SorTestFile(200, blocks);
}

// km per time unit at the test files' group index 1.468.
constexpr double KmPerUnit = 299792.5 / 1.468 * 1e-10;

struct OffsetCase {
  const char* name;
  int32_t fileOffset;
  Maker maker;
  int32_t modelOffset;  // UO in the model
  int32_t shift;        // what the reader adds to every position
};

const OffsetCase OffsetCases[] = {
    {"another maker's file, positive offset", 600, Maker::None, 600, 600},
    {"this program's earlier file, positive offset", 600, Maker::Unmarked, 600, 0},
    {"this program's file with the origin mark", 600, Maker::Marked, 600, 600},
    {"negative offset, another maker's file", -600, Maker::None, 600, 600},
    {"negative offset, this program's file", -600, Maker::Unmarked, 600, 600},
    {"no offset", 0, Maker::Unmarked, 0, 0},
    {"no offset, another maker's file", 0, Maker::None, 0, 0},
};

}  // namespace

TEST(SorUserOffset, ReaderPutsPositionsOnTheTimeAxis)
{
  for (const OffsetCase& c : OffsetCases) {
    SCOPED_TRACE(c.name);
    TSorData trace;
    ASSERT_EQ(SorTestRead(trace, FileWith(c.fileOffset, c.maker)), SorStatusOk);
    EXPECT_EQ(trace.GeneralParameters->UO, c.modelOffset);
    EXPECT_EQ(trace.KeyEvents->Events.At(0)->EPT, 1000 + c.shift);
    EXPECT_EQ(trace.KeyEvents->Events.At(1)->EPT, 2000 + c.shift);
    EXPECT_EQ(trace.KeyEvents->Events.At(1)->ML4, 2004 + c.shift);
    EXPECT_EQ(trace.LinkParameters->Landmarks.At(0)->LML, c.shift);
    if (c.maker != Maker::None) {
      EXPECT_EQ(trace.ZRVEvents->Events.At(0)->ML0, 100 + c.shift);
      EXPECT_EQ(trace.ZRVEvents->Events.At(0)->ML1, 300 + c.shift);
    }
    // Distances count from the user-offset origin: an event stored at 1000
    // from the origin lies 1000 time units from it.
    const int32_t fromOrigin = c.shift != 0 ? 1000 : 1000 - c.fileOffset;
    EXPECT_NEAR(trace.TimeToDistance(trace.KeyEvents->Events.At(0)->EPT), fromOrigin * KmPerUnit, 1e-12);
    EXPECT_EQ(trace.Adjusted.UserOffset, c.fileOffset);
    EXPECT_EQ(trace.Adjusted.PositionShift, c.shift);
    EXPECT_FALSE(trace.PositionsFromOrigin);
  }
}

TEST(SorUserOffset, WriterStoresPositionsFromTheOriginAndMarksThem)
{
  for (const OffsetCase& c : OffsetCases) {
    SCOPED_TRACE(c.name);
    TSorData trace;
    ASSERT_EQ(SorTestRead(trace, FileWith(c.fileOffset, c.maker)), SorStatusOk);
    const int32_t inMemory = trace.KeyEvents->Events.At(0)->EPT;
    const auto written = SorTestWrite(trace);
    // The model is as it was.
    EXPECT_EQ(trace.KeyEvents->Events.At(0)->EPT, inMemory);
    // The file: the event's time from the origin; marked when it matters.
    TSorBlockKeyEvents events;
    events.RevisionNo = 200;
    ASSERT_EQ(makertest::ReadBlock(events, SorTestBlockBytes(written, "KeyEvents"), 200), SorStatusOk);
    EXPECT_EQ(events.Events.At(0)->EPT, inMemory - c.modelOffset);
    TSorBlockZRVParameters maker;
    ASSERT_EQ(makertest::ReadBlock(maker, SorTestBlockBytes(written, "ZRVParams"), 224), SorStatusOk);
    EXPECT_EQ(maker.CountsPositionsFromOrigin(), c.modelOffset > 0);
    // Read back: the same model positions.
    TSorData back;
    ASSERT_EQ(SorTestRead(back, written), SorStatusOk);
    EXPECT_EQ(back.GeneralParameters->UO, c.modelOffset);
    EXPECT_EQ(back.KeyEvents->Events.At(0)->EPT, inMemory);
    EXPECT_EQ(back.LinkParameters->Landmarks.At(0)->LML, trace.LinkParameters->Landmarks.At(0)->LML);
    EXPECT_EQ(SorTestWrite(back), written);
  }
}

// Another maker's file, written back without this program's maker blocks,
// keeps its positions byte for byte.
TEST(SorUserOffset, OtherMakersPositionsWrittenBackUnchanged)
{
  const auto file = FileWith(600, Maker::None);
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
  trace.WriteMakerBlocks = 0;
  const auto written = SorTestWrite(trace);
  for (const char* id : {"GenParams", "KeyEvents", "LnkParams"})
    EXPECT_EQ(SorTestBlockBytes(written, id), SorTestBlockBytes(file, id)) << id;
}

// Shifts wrap like the 32-bit fields, so even absurd positions come back.
TEST(SorUserOffset, PositionsNearTheLimitsComeBack)
{
  auto blocks = SorTestStandardBlocks(200, 40, 0, 0);
  blocks[0].bytes = GenParamsWithOffset(0x7FFFFF00);
  SorTestBytes events;
  events.Str("KeyEvents").I16(1);
  events.I16(1).I32(0x7FFFFFF0).I16(0).I16(0).I32(0).Fixed("1F9999", 6).Fixed("2P", 2);
  for (int m = 0; m < 5; ++m)
    events.I32(-2147483647 - 1);
  events.Str(" ").I32(0).I32(0).I32(0).U16(0).I32(0).I32(0);
  blocks[3].bytes = events.bytes;
  blocks.push_back({"Cksum", 200, SorTestCksum(200)});
  const auto file = SorTestFile(200, blocks);
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
  trace.WriteMakerBlocks = 0;
  EXPECT_EQ(SorTestBlockBytes(SorTestWrite(trace), "KeyEvents"), SorTestBlockBytes(file, "KeyEvents"));
}

// The most negative offset cannot be negated: it becomes the largest one,
// and the file written from it reads back to the same model.
TEST(SorUserOffset, TheMostNegativeOffsetBecomesTheLargestAndStaysSo)
{
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, FileWith(INT32_MIN, Maker::Unmarked)), SorStatusOk);
  EXPECT_EQ(trace.GeneralParameters->UO, INT32_MAX);
  EXPECT_EQ(trace.Adjusted.PositionShift, INT32_MAX);
  EXPECT_EQ(trace.LinkParameters->Landmarks.At(0)->LML, INT32_MAX);
  const auto written = SorTestWrite(trace);
  TSorBlockLinkParameters link;
  link.RevisionNo = 200;
  ASSERT_EQ(makertest::ReadBlock(link, SorTestBlockBytes(written, "LnkParams"), 200), SorStatusOk);
  EXPECT_EQ(link.Landmarks.At(0)->LML, 0);
  TSorData back;
  ASSERT_EQ(SorTestRead(back, written), SorStatusOk);
  EXPECT_EQ(back.GeneralParameters->UO, INT32_MAX);
  EXPECT_EQ(back.LinkParameters->Landmarks.At(0)->LML, INT32_MAX);
  EXPECT_EQ(SorTestWrite(back), written);
}

// For showing a file as it is, the reader's changes can be undone.
TEST(SorUserOffset, UndoReadAdjustmentsGivesTheStoredValues)
{
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, FileWith(-600, Maker::Unmarked)), SorStatusOk);
  ASSERT_EQ(trace.GeneralParameters->UO, 600);
  trace.UndoReadAdjustments();
  EXPECT_EQ(trace.GeneralParameters->UO, -600);
  EXPECT_EQ(trace.KeyEvents->Events.At(0)->EPT, 1000);
  EXPECT_EQ(trace.ZRVEvents->Events.At(0)->ML0, 100);
  // The maker parameters had no level scale: the reader's is undone too.
  EXPECT_EQ(trace.ZRVParameters->MAX, 0);
}

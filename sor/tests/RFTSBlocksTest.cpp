// The monitoring parameters and monitoring events blocks: revisions,
// memory-only entries, named parameters, per-event bookkeeping, copies.
#include <gtest/gtest.h>

#include <stdexcept>

#include "MakerBlockTestIo.h"
#include "SorDumpText.h"
#include "SorTestBytes.h"
#include "sor/TSorBlockRFTSEvents.h"
#include "sor/TSorBlockRFTSParameters.h"

using makertest::ReadBlock;
using makertest::WriteBlock;

namespace {

// Appends one threshold set: the enabled word, then three words for each of the slots 0, 1, 2 and
// 4, the last two being the absolute and the relative value. With base 100, slot 2 gets 102 and
// 112, so a value read back tells both its slot and its set.
void SetBytes(SorTestBytes& b, uint16_t enabled, uint16_t base)
{
  b.U16(enabled);
  // Slot 3 has no place in the file, so the list skips it; writing five slots here would shift
  // everything that follows.
  for (uint16_t t : {0, 1, 2, 4})
    b.U16(t == 0 ? 1 : 0).U16(static_cast<uint16_t>(base + t)).U16(static_cast<uint16_t>(base + 10 + t));
}

// A monitoring parameters block of revision r: two levels, the first with
// two per-event sets, and one named parameter.
std::vector<uint8_t> ParamsBytes(uint16_t r)
{
  SorTestBytes b;
  b.Str("RFTSParams");
  // Revision 200 ends after the block name. Revision 201 adds the general set and the levels.
  if (r >= 201) {
    SetBytes(b, 1, 100);
    // The active level's index, then the number of levels.
    b.I16(0).U16(2);
    for (int level = 0; level < 2; ++level) {
      b.U16(1).Str(level == 0 ? "Minor" : "Major");
      SetBytes(b, 1, static_cast<uint16_t>(200 + level));
      // The first level gets sets with bases 300 and 301, the second a zero count with nothing
      // after it.
      const uint16_t sets = level == 0 ? 2 : 0;
      b.U16(sets);
      for (uint16_t s = 0; s < sets; ++s)
        SetBytes(b, 0, static_cast<uint16_t>(300 + s));
      // The extra threshold sits inside each level, not at the end of the block, so a reader that
      // misses it loses its place from the second level on.
      if (r >= 203)
        b.U16(1).U16(900).U16(901);
    }
  }
  // The reserved word, the parameter count, then name, value and scale.
  if (r >= 202)
    b.U16(0x1234).U16(1).Str("NoLinkDistance").I32(15).U16(10);
  return b.bytes;
}

// Builds levels in memory without per-event sets. Slot 0 of level i holds 100 + i, which marks
// values taken from that level. The levels are handed to the block and not deleted here.
TSorBlockRFTSParameters ParamsWithLevels(int levels)
{
  TSorBlockRFTSParameters block;
  for (int i = 0; i < levels; ++i) {
    auto* level = new TRFTSLevel();
    level->LevelName = "L";
    level->Thresholds.Thresholds[0].AbsoluteThreshold = static_cast<uint16_t>(100 + i);
    block.AddLevel(level);
  }
  return block;
}

}  // namespace

TEST(RFTSParams, RevisionsAndTheExtraThreshold)
{
  for (uint16_t r : {200, 201, 202, 203}) {
    SCOPED_TRACE(r);
    TSorBlockRFTSParameters block;
    const auto bytes = ParamsBytes(r);
    int32_t status = -1;
    // The returned position must equal the length of the input: a field skipped or read twice
    // would show here even when the status is good.
    EXPECT_EQ(makertest::ReadBlockAt(block, bytes, r, status), static_cast<int64_t>(bytes.size()));
    ASSERT_EQ(status, SorStatusOk);
    // With nothing but the name read, there is no level to be active, hence -1 and not 0.
    if (r == 200) {
      EXPECT_TRUE(block.IsEmpty());
      EXPECT_EQ(block.ActiveLevel, -1);
      continue;
    }
    ASSERT_EQ(block.TNL, 2);
    const TRFTSLevel* minor = block.Levels.At(0);
    EXPECT_STREQ(minor->LevelName.c_str(), "Minor");
    ASSERT_EQ(minor->TNTS, 2);
    // The second set has base 301, so slot 4 holds 301 + 4 = 305.
    EXPECT_EQ(minor->EventThresholds.At(1)->Thresholds[4].AbsoluteThreshold, 305);
    EXPECT_EQ(minor->ExtraThreshold.AbsoluteThreshold, r >= 203 ? 900 : 0);
    // General has base 100, so the relative value of slot 2 is 100 + 10 + 2 = 112.
    EXPECT_EQ(block.General.Thresholds[2].RelativeThreshold, 112);
    EXPECT_EQ(block.Parameters.Count(), r >= 202 ? 1 : 0);
    // The lookup ignores blanks around the name, but the next check shows that it does respect
    // case.
    EXPECT_EQ(block.GetUniversalParameter(" NoLinkDistance ") != nullptr, r >= 202);
    EXPECT_EQ(block.IndexOfUniversalParameter("nolinkdistance"), -1);

    // Written at 203 and read back: the same content with extra thresholds.
    TSorBlockRFTSParameters back;
    // Fields that the older revision lacked are written at 203 as zeros, so the levels still line
    // up when read back.
    ASSERT_EQ(ReadBlock(back, WriteBlock(block, 203), 203), SorStatusOk);
    EXPECT_EQ(back.TNL, 2);
    EXPECT_EQ(back.Levels.At(0)->ExtraThreshold.AbsoluteThreshold, r >= 203 ? 900 : 0);
    EXPECT_EQ(back.Reserved202, r >= 202 ? 0x1234 : 0);
  }
  TSorBlockRFTSParameters written;
  ASSERT_EQ(ReadBlock(written, ParamsBytes(203), 203), SorStatusOk);
  // Content that came from revision 203 must be written back byte for byte.
  EXPECT_EQ(WriteBlock(written, 203), ParamsBytes(203));
}

TEST(RFTSParams, ThresholdThreeLivesInMemoryOnly)
{
  TSorBlockRFTSParameters block = ParamsWithLevels(1);
  // Slot 3 is filled like the others, so the zero found after the round trip can come only from
  // its missing place in the file.
  for (TShortThreshold& t : block.General.Thresholds)
    t.RelativeThreshold = 77;
  TSorBlockRFTSParameters back;
  ASSERT_EQ(ReadBlock(back, WriteBlock(block, 203), 203), SorStatusOk);
  for (int i : {0, 1, 2, 4})
    EXPECT_EQ(back.General.Thresholds[static_cast<size_t>(i)].RelativeThreshold, 77) << i;
  EXPECT_EQ(back.General.Thresholds[3].RelativeThreshold, 0);
}

TEST(RFTSParams, NamedParameterValueAndDump)
{
  TSorBlockRFTSParameters block;
  ASSERT_EQ(ReadBlock(block, ParamsBytes(203), 203), SorStatusOk);
  const TRFTSUniversalParameter* p = block.GetUniversalParameter("NoLinkDistance");
  ASSERT_NE(p, nullptr);
  // The value is stored as an integer with its divisor: 15 / 10 = 1.5.
  EXPECT_DOUBLE_EQ(static_cast<double>(p->Value) / p->Scale, 1.5);
  const std::string text = SorTestDump(block);
  EXPECT_NE(text.find("Value=15\t"), std::string::npos);
  EXPECT_NE(text.find("Scale=10\t"), std::string::npos);
  EXPECT_NE(text.find("ActiveLevel=0\tTNL=2\t"), std::string::npos);
}

TEST(RFTSParams, PerEventSetsFollowTheKeyEvents)
{
  TSorBlockRFTSParameters block = ParamsWithLevels(2);
  // An event index applies to every level of the block, so both levels gain a set.
  block.InsertEvent(0);
  block.InsertEvent(7);  // past the end: appended
  TRFTSLevel* level = block.Levels.At(1);
  ASSERT_EQ(level->TNTS, 2);
  // The new set starts from the level's own thresholds: level 1 was built with 100 + 1.
  EXPECT_EQ(level->EventThresholds.At(1)->Thresholds[0].AbsoluteThreshold, 101);
  // Marks the first set, so the check after the deletion can tell which of the two was removed.
  level->EventThresholds.At(0)->Enabled = 9;
  // The result is 2, the number of levels, and not the number of sets removed; it is the same
  // further down when no set is left.
  EXPECT_EQ(block.DeleteEvent(0), 2);
  EXPECT_EQ(level->TNTS, 1);
  EXPECT_EQ(level->EventThresholds.At(0)->Enabled, 1);
  EXPECT_EQ(block.ClearEvents(), 2);
  EXPECT_EQ(block.Levels.At(0)->TNTS, 0);
  EXPECT_EQ(block.DeleteEvent(3), 2);  // nothing left to remove
}

TEST(RFTSParams, CopiesAreDeep)
{
  TSorBlockRFTSParameters source;
  ASSERT_EQ(ReadBlock(source, ParamsBytes(203), 203), SorStatusOk);
  TSorBlockRFTSParameters copy;
  copy.Assign(&source);
  EXPECT_EQ(WriteBlock(copy, 203), WriteBlock(source, 203));
  source.Levels.At(0)->LevelName = "changed";
  source.Parameters.At(0)->Value = 1;
  EXPECT_STREQ(copy.Levels.At(0)->LevelName.c_str(), "Minor");
  EXPECT_EQ(copy.Parameters.At(0)->Value, 15);
  // A null source throws here, whereas the key events block ignores one.
  EXPECT_THROW(copy.Assign(nullptr), std::runtime_error);
}

namespace {

std::vector<uint8_t> EventsBytes(uint16_t r)
{
  SorTestBytes b;
  b.Str("RFTSEvents");
  if (r >= 201) {
    // Three strings, a word, then the number of events, which must match the loop below.
    b.Str("base.sor").Str("Minor").Str("1.0").U16(4).U16(2);
    for (uint16_t e = 0; e < 2; ++e) {
      // Slot 3 is skipped here too. The deviation is 10 * e + d, so event 1 has 14 in slot 4.
      for (uint16_t d : {0, 1, 2, 4})
        b.U16(2).U16(static_cast<uint16_t>(10 * e + d));
      b.U16(e == 0 ? 6 : 4);
    }
  }
  if (r >= 202)
    b.U16(6).U16(321);
  if (r >= 204)
    b.I32(10003);
  return b.bytes;
}

}  // namespace

TEST(RFTSEvents, RevisionsAndResult)
{
  // Revision 203 has the same bytes as 202; the monitor result comes with 204.
  for (uint16_t r : {200, 201, 202, 203, 204}) {
    SCOPED_TRACE(r);
    TSorBlockRFTSEvents block;
    const auto bytes = EventsBytes(r);
    int32_t status = -1;
    EXPECT_EQ(makertest::ReadBlockAt(block, bytes, r, status), static_cast<int64_t>(bytes.size()));
    ASSERT_EQ(status, SorStatusOk);
    EXPECT_EQ(block.IsEmpty(), r < 201);
    if (r < 201)
      continue;
    ASSERT_EQ(block.TNRFTSE, 2);
    EXPECT_EQ(block.Events.At(1)->Deviations[4].Deviation, 14);
    EXPECT_EQ(block.Deviation.Deviation, r >= 202 ? 321 : 0);
    EXPECT_EQ(block.MonitorResult, r >= 204 ? 10003 : 0);
  }
  TSorBlockRFTSEvents block;
  ASSERT_EQ(ReadBlock(block, EventsBytes(204), 204), SorStatusOk);
  EXPECT_EQ(WriteBlock(block, 204), EventsBytes(204));
}

TEST(RFTSEvents, DumpShowsBaseAndFail)
{
  TSorBlockRFTSEvents block;
  ASSERT_EQ(ReadBlock(block, EventsBytes(204), 204), SorStatusOk);
  const std::string text = SorTestDump(block);
  // The flags are bits: 2 is Base and 4 is Fail, so 6 shows both and 4 shows Fail alone.
  EXPECT_NE(text.find("Flags=6(Base=true;Fail=true)"), std::string::npos);
  EXPECT_NE(text.find("Flags=4(Base=false;Fail=true)"), std::string::npos);
  EXPECT_NE(text.find("MonitorResult=10003\t"), std::string::npos);
}

TEST(RFTSEvents, DeviationThreeIsLostOnWriting)
{
  TSorBlockRFTSEvents block;
  block.LevelName = "Minor";
  auto* event = new TSorBlockRFTSEvents1E();
  // Fills all slots, slot 3 included, with the same value, so a slot lost on the way stands out as
  // zero.
  for (TShortDeviation& d : event->Deviations)
    d.Deviation = 55;
  block.Add(event);
  TSorBlockRFTSEvents back;
  ASSERT_EQ(ReadBlock(back, WriteBlock(block, 204), 204), SorStatusOk);
  EXPECT_EQ(back.Events.At(0)->Deviations[4].Deviation, 55);
  EXPECT_EQ(back.Events.At(0)->Deviations[3].Deviation, 0);
}

TEST(RFTSEvents, BookkeepingOnlyWithAResult)
{
  TSorBlockRFTSEvents empty;
  // A block without a result ignores the insertion, so its count stays 0.
  empty.InsertEvent(0);
  EXPECT_EQ(empty.TNRFTSE, 0);

  TSorBlockRFTSEvents block;
  ASSERT_EQ(ReadBlock(block, EventsBytes(204), 204), SorStatusOk);
  // The new event goes between the two that were read, with zero flags: 6, 4 becomes 6, 0, 4.
  block.InsertEvent(1);
  ASSERT_EQ(block.TNRFTSE, 3);
  EXPECT_EQ(block.Events.At(1)->Flags, 0);
  EXPECT_EQ(block.Events.At(2)->Flags, 4);
  // Removes the event with flags 6, which brings the inserted one to the front.
  block.DeleteEvent(0);
  EXPECT_EQ(block.TNRFTSE, 2);
  EXPECT_EQ(block.Events.At(0)->Flags, 0);
  block.ClearEvents();
  EXPECT_EQ(block.TNRFTSE, 0);
}

TEST(RFTSEvents, CopiesAreDeep)
{
  TSorBlockRFTSEvents source;
  ASSERT_EQ(ReadBlock(source, EventsBytes(204), 204), SorStatusOk);
  TSorBlockRFTSEvents copy;
  copy.Assign(&source);
  EXPECT_EQ(WriteBlock(copy, 204), EventsBytes(204));
  // The copy must own its events, or this change would show through it.
  source.Events.At(0)->Flags = 0;
  EXPECT_EQ(copy.Events.At(0)->Flags, 6);
  EXPECT_THROW(copy.Assign(nullptr), std::runtime_error);
}

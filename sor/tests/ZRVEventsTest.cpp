// The maker events block: layout per revision, renumbering, fixed-width
// codes, copies.
#include <gtest/gtest.h>

#include "MakerBlockTestIo.h"
#include "SorTestBytes.h"
#include "sor/TSorBlockZRVEvents.h"

using makertest::ReadBlock;
using makertest::WriteBlock;

namespace {

// Bytes of one event record in stored order. The two 16-bit fields at the end go in only when
// deltas is set, so the same helper builds the shorter record of revision 200 and the longer one
// of 201.
SorTestBytes Record(uint16_t en, int16_t el, const std::string& ec, const std::string& lmt, bool deltas)
{
  SorTestBytes b;
  b.U16(en).I16(el).Fixed(ec, 6).Fixed(lmt, 2).I32(100).I32(200).I32(300).Str("note");
  if (deltas)
    b.U16(0xFFFE).U16(7);
  return b;
}

}  // namespace

TEST(ZRVEvents, EmptyBlockIsStillWritten)
{
  TSorBlockZRVEvents block;
  EXPECT_FALSE(block.IsEmpty());
  SorTestBytes expected;
  // An empty list still gives 12 bytes: ten for the identifier with its closing zero and two for a
  // count of 0.
  expected.Str("ZRVEvents").U16(0);
  EXPECT_EQ(WriteBlock(block, 201), expected.bytes);
}

TEST(ZRVEvents, RevisionsDecideTheDeltaFields)
{
  for (uint16_t revision : {200, 201}) {
    const bool deltas = revision >= 201;
    SorTestBytes file;
    file.Str("ZRVEvents")
        .U16(2)
        .Append(Record(5, -40, "DU9999", "LS", deltas).bytes)
        .Append(Record(9, 12, "GU9999", "2P", deltas).bytes);
    TSorBlockZRVEvents block;
    ASSERT_EQ(ReadBlock(block, file.bytes, revision), SorStatusOk) << revision;
    ASSERT_EQ(block.TNE, 2);
    const TSorBlockZRVEvents1E* first = block.Events.At(0);
    EXPECT_EQ(first->EN, 5);
    EXPECT_EQ(first->EL, -40);
    EXPECT_STREQ(first->EC.c_str(), "DU9999");
    EXPECT_STREQ(first->LMT.c_str(), "LS");
    EXPECT_EQ(first->ML2, 300);
    EXPECT_STREQ(first->CMT.c_str(), "note");
    // 0xFFFE lies above 32767, so a field read as signed would give -2 and fail here. At revision
    // 200 both fields must stay 0.
    EXPECT_EQ(first->dCT, deltas ? 0xFFFE : 0);
    EXPECT_EQ(first->dLT, deltas ? 7 : 0);
    EXPECT_EQ(block.Events.At(1)->EN, 9);
  }
}

TEST(ZRVEvents, WritingRenumbersAndUsesRevision201)
{
  TSorBlockZRVEvents block;
  // The numbers 5, 9, 2 come back as 1, 2, 3: they follow the place in the list, and the records
  // are not sorted.
  for (uint16_t en : {5, 9, 2}) {
    auto* event = new TSorBlockZRVEvents1E();
    event->EN = en;
    block.Add(event);
  }
  const auto bytes = WriteBlock(block, 201);
  TSorBlockZRVEvents back;
  ASSERT_EQ(ReadBlock(back, bytes, 201), SorStatusOk);
  ASSERT_EQ(back.TNE, 3);
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(back.Events.At(i)->EN, i + 1);
}

TEST(ZRVEvents, FixedWidthCodesArePaddedCutAndReadToTheirFirstZero)
{
  TSorBlockZRVEvents block;
  auto* shortCode = new TSorBlockZRVEvents1E();
  shortCode->EC = "ABC";
  auto* longCode = new TSorBlockZRVEvents1E();
  longCode->EC = "ABCDEFGH";
  block.Add(shortCode);
  block.Add(longCode);
  const auto bytes = WriteBlock(block, 201);
  // Identifier, TNE, then EN and EL of the first record.
  const size_t ec = 10 + 2 + 4;
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + ec, bytes.begin() + ec + 6),
            (std::vector<uint8_t>{'A', 'B', 'C', 0, 0, 0}));
  TSorBlockZRVEvents back;
  ASSERT_EQ(ReadBlock(back, bytes, 201), SorStatusOk);
  EXPECT_STREQ(back.Events.At(0)->EC.c_str(), "ABC");
  // Eight characters are cut to the six that fit. No closing zero is stored then, so the reader
  // has to stop at the width of the field.
  EXPECT_STREQ(back.Events.At(1)->EC.c_str(), "ABCDEF");

  SorTestBytes middleZero;
  middleZero.Str("ZRVEvents")
      .U16(1)
      .U16(1)
      .I16(0)
      .Raw({'G', 'U', 0, '9', '9', '9'})
      .Fixed("2P", 2)
      .I32(0)
      .I32(0)
      .I32(0)
      .Str(" ")
      .U16(0)
      .U16(0);
  TSorBlockZRVEvents cut;
  ASSERT_EQ(ReadBlock(cut, middleZero.bytes, 201), SorStatusOk);
  EXPECT_STREQ(cut.Events.At(0)->EC.c_str(), "GU");
}

TEST(ZRVEvents, ShortDataStopsMakingRecords)
{
  SorTestBytes file;
  // The count claims 50 records, but the bytes of one follow.
  file.Str("ZRVEvents").U16(50).Append(Record(1, 0, "GU9999", "2P", true).bytes);
  TSorBlockZRVEvents block;
  EXPECT_EQ(ReadBlock(block, file.bytes, 201), SorStatusEndOfData);
  // The bound leaves room for the whole record and one begun before the data ran out. The count
  // must match the list, or a loop up to TNE would run past it.
  EXPECT_LE(block.TNE, 2);
  EXPECT_EQ(block.TNE, block.Events.Count());
}

TEST(ZRVEvents, AssignIsDeepAndIndependent)
{
  TSorBlockZRVEvents source;
  auto* event = new TSorBlockZRVEvents1E();
  event->CMT = "first";
  event->dLT = 4;
  source.Add(event);
  TSorBlockZRVEvents copy;
  copy.Assign(&source);
  ASSERT_EQ(copy.TNE, 1);
  EXPECT_NE(copy.Events.At(0), source.Events.At(0));
  source.Events.At(0)->CMT = "changed";
  EXPECT_STREQ(copy.Events.At(0)->CMT.c_str(), "first");
  EXPECT_EQ(copy.Events.At(0)->dLT, 4);
  // Assigning a block to itself must not empty the list before it is copied.
  copy.Assign(&copy);
  EXPECT_EQ(copy.TNE, 1);
}

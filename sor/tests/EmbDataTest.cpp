// The embedded data block: write flags, nested traces, monitoring events,
// raw items, sizes bounded by the data, the nesting limit, copies.
#include <gtest/gtest.h>

#include <stdexcept>

#include "MakerBlockTestIo.h"
#include "SorDumpText.h"
#include "SorTestBytes.h"
#include "SorTestTrace.h"
#include "sor/TSorBlockEmbData.h"
#include "sor/TSorData.h"

using makertest::ReadBlock;
using makertest::WriteBlock;

namespace {

TEmbData1E* RawItem(const char* description, std::vector<uint8_t> bytes)
{
  auto* item = new TEmbData1E();
  item->ID = "id";
  item->Description = description;
  item->SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
  return item;
}

// A small trace with a few points.
std::unique_ptr<TSorData> SmallTrace(const char* comment)
{
  auto trace = std::make_unique<TSorData>();
  trace->GeneralParameters->CMT = comment;
  trace->FixedParameters->SetPulseWidthsCount(1);
  // The count is set before entry 0 of PWU, DS and NPPW is filled, and NPPW[0] is 4 to match the
  // four points put into the group below.
  trace->FixedParameters->PWU[0] = 100;
  trace->FixedParameters->DS[0] = 100000;
  trace->FixedParameters->NPPW[0] = 4;
  trace->DataPoints->FirstGroup()->Points = {1000, 2000, 3000, 4000};
  // Levels come from the points and linear points from the levels, so this must follow the points
  // and precede BuildLinearPoints.
  trace->DataPoints->ComputeLevels();
  // As a read trace holds them.
  trace->BuildLinearPoints();
  return trace;
}

}  // namespace

TEST(EmbData, OnlyItemsWithTheWriteFlagAreWritten)
{
  TSorBlockEmbData block;
  block.Add(RawItem("A", {1, 2}));
  block.Add(RawItem("B", {3}));
  block.Add(RawItem("C", {4, 5, 6}));
  // B lies between the two kept items, so C, item 2 in the source, must come back as item 1 with
  // its own bytes.
  block.GetItem(1)->WriteFlag = false;
  TSorBlockEmbData back;
  ASSERT_EQ(ReadBlock(back, WriteBlock(block, 200), 200), SorStatusOk);
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_STREQ(back.GetItem(0)->Description.c_str(), "A");
  EXPECT_STREQ(back.GetItem(1)->Description.c_str(), "C");
  EXPECT_EQ(back.GetItem(1)->GetRawData(), (std::vector<uint8_t>{4, 5, 6}));

  TSorBlockEmbData linearOnly;
  auto* linear = new TEmbData1E();
  linear->Description = "LINF";
  linear->WriteFlag = false;
  linear->SetLinearPoints(3);
  linearOnly.Add(linear);
  SorTestBytes expected;
  // The count stored is that of the items written, not of those held: one unflagged item leaves
  // just the block name and 0.
  expected.Str("EmbData").U16(0);
  EXPECT_EQ(WriteBlock(linearOnly, 200), expected.bytes);
}

TEST(EmbData, EmptyRawItemReadsBackEmpty)
{
  TSorBlockEmbData block;
  block.Add(RawItem("AFC", {}));
  TSorBlockEmbData back;
  // A size of 0 is valid, neither an end nor an error: the item still counts as one and has no
  // data.
  ASSERT_EQ(ReadBlock(back, WriteBlock(block, 200), 200), SorStatusOk);
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_TRUE(back.GetItem(0)->IsEmpty());
  EXPECT_EQ(back.GetItem(0)->DataSize, 0);
}

TEST(EmbData, NestedTraceWritesItsCompleteFile)
{
  TSorBlockEmbData block;
  auto* item = new TEmbData1E();
  item->Description = "SOR";
  item->TakeNestedTrace(SmallTrace("nested"));
  block.Add(item);
  const std::vector<uint8_t> nestedFile = SorTestWrite(*item->GetNestedTrace());
  // A nested trace's data size is that of the whole file a writer makes of it, since that is what
  // the item stores.
  EXPECT_EQ(item->GetDataSize(), static_cast<int32_t>(nestedFile.size()));

  TSorBlockEmbData back;
  ASSERT_EQ(ReadBlock(back, WriteBlock(block, 200), 200), SorStatusOk);
  TEmbData1E* read = back.FindItem("sor");
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetKind(), TEmbData1E::DataNestedTrace);
  EXPECT_EQ(SorTestModelText(*read->GetNestedTrace()), SorTestModelText(*item->GetNestedTrace()));
  EXPECT_STREQ(read->GetNestedTrace()->GeneralParameters->CMT.c_str(), "nested");
}

TEST(EmbData, MonitoringEventsItemInAnyCase)
{
  TSorBlockRFTSEvents events;
  events.LevelName = "Minor";
  events.MonitorResult = 10002;
  events.RevisionNo = 204;
  events.Add(new TSorBlockRFTSEvents1E());
  TSorBlockEmbData block;
  auto* item = new TEmbData1E();
  item->Description = "rftsevents";
  item->SetRFTSEvents(&events);
  block.Add(item);
  // The item stores the revision number as a U16 ahead of the events block, hence two bytes more
  // than the block's own size.
  EXPECT_EQ(item->GetDataSize(), events.GetSize() + 2);
  const auto bytes = WriteBlock(block, 200);
  TSorBlockEmbData back;
  ASSERT_EQ(ReadBlock(back, bytes, 200), SorStatusOk);
  TSorBlockRFTSEvents* read = back.GetItem(0)->GetRFTSEvents();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->RevisionNo, 204);
  EXPECT_STREQ(read->LevelName.c_str(), "Minor");
  EXPECT_EQ(read->MonitorResult, 10002);
  EXPECT_EQ(read->TNRFTSE, 1);
}

TEST(EmbData, NextItemStartsWhereTheStoredSizeSays)
{
  // A monitoring events item whose stored size covers two bytes more than
  // the block inside it; the item after it must still be found.
  TSorBlockRFTSEvents events;
  events.LevelName = "L";
  events.RevisionNo = 204;
  TSorFile inner("mw");
  // Same layout as an item's data: the revision number first, then the block written for that
  // revision.
  inner.WriteU16(204);
  events.Write(inner, 204);
  std::vector<uint8_t> data(inner.GetBuffer(), inner.GetBuffer() + inner.GetBufferSize());
  data.push_back(0xAA);
  data.push_back(0xBB);
  SorTestBytes b;
  b.Str("EmbData").U16(2);
  // The stored size counts the two extra bytes. A reader going on from the end of the events block
  // would take 0xAA 0xBB for the start of the next item's ID instead of "2".
  b.Str("1").Str("").Str("RFTSEVENTS").I32(static_cast<int32_t>(data.size())).Append(data);
  b.Str("2").Str("").Str("AFC").I32(3).Raw({7, 8, 9});
  TSorBlockEmbData block;
  ASSERT_EQ(ReadBlock(block, b.bytes, 200), SorStatusOk);
  ASSERT_EQ(block.GetCount(), 2);
  EXPECT_STREQ(block.GetItem(1)->Description.c_str(), "AFC");
  EXPECT_EQ(block.GetItem(1)->GetRawData(), (std::vector<uint8_t>{7, 8, 9}));
}

TEST(EmbData, RawSizeIsBoundedByTheBytesPresent)
{
  SorTestBytes b;
  // The size claims 2147483647 bytes where 3 are present. The reader keeps the item with those 3,
  // sets DataSize to match and reports the shortfall through the status.
  b.Str("EmbData").U16(1).Str("x").Str("").Str("AFC").I32(0x7FFFFFFF).Raw({1, 2, 3});
  TSorBlockEmbData block;
  EXPECT_EQ(ReadBlock(block, b.bytes, 200), SorStatusEndOfData);
  ASSERT_EQ(block.GetCount(), 1);
  EXPECT_EQ(block.GetItem(0)->GetRawData(), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(block.GetItem(0)->DataSize, 3);
}

TEST(EmbData, NegativeSizeIsBadData)
{
  SorTestBytes b;
  b.Str("EmbData").U16(1).Str("x").Str("").Str("AFC").I32(-1);
  TSorBlockEmbData block;
  // Unlike a size that is too large, which ends in a status, a negative one throws out of the
  // read.
  EXPECT_THROW(ReadBlock(block, b.bytes, 200), std::runtime_error);
}

TEST(EmbData, UnreadableNestedTraceIsKeptAsItsBytes)
{
  const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 't', 'r', 'a', 'c', 'e'};
  SorTestBytes b;
  b.Str("EmbData").U16(2).Str("x").Str("").Str("SOR").I32(static_cast<int32_t>(junk.size())).Append(junk);
  b.Str("y").Str("").Str("AFC").I32(1).Raw({5});
  TSorBlockEmbData block;
  ASSERT_EQ(ReadBlock(block, b.bytes, 200), SorStatusOk);
  ASSERT_EQ(block.GetCount(), 2);
  // Eleven bytes that do not parse as a trace make the item fall back to raw data. The failure
  // stays inside the item: the status is Ok and the AFC item after it is still found.
  EXPECT_EQ(block.GetItem(0)->GetKind(), TEmbData1E::DataRaw);
  EXPECT_EQ(block.GetItem(0)->GetRawData(), junk);
  EXPECT_EQ(WriteBlock(block, 200), b.bytes);
}

TEST(EmbData, LookupAndDeletion)
{
  TSorBlockEmbData block;
  // With no items an index gives null, and deleting does nothing.
  EXPECT_EQ(block.GetItem(5), nullptr);
  block.Delete(0);
  block.Add(RawItem("SOR", {1}));
  block.Add(RawItem("AFC", {2}));
  // An index past the end means the last item, so 5 gives item 1 of the two. Delete follows the
  // same rule: Delete(9) below removes AFC.
  EXPECT_EQ(block.GetItem(5), block.GetItem(1));
  EXPECT_EQ(block.FindItem("afc"), block.GetItem(1));
  block.Delete(9);
  EXPECT_EQ(block.GetCount(), 1);
  EXPECT_STREQ(block.GetItem(0)->Description.c_str(), "SOR");
}

TEST(EmbData, DumpOfTheKinds)
{
  TSorBlockEmbData block;
  block.Add(RawItem("AFC", {0x01, 0xFF}));
  auto* linear = new TEmbData1E();
  linear->Description = "LINF";
  linear->SetLinearPoints(2);
  block.Add(linear);
  block.Add(RawItem("EMPTY", {}));
  const std::string text = SorTestDump(block);
  // Bytes print as signed values in 16-bit hex without leading zeros: 0x01 gives 1, while 0xFF is
  // -1 and gives FFFF.
  EXPECT_NE(text.find("Data={\n\n1\tFFFF\t\n}\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Linear Points Dump skipped! \n"), std::string::npos);
  EXPECT_NE(text.find("Data={\nNULL\n}\n"), std::string::npos);
  // Two linear points of 4 bytes each.
  EXPECT_NE(text.find("DataSize=8\t"), std::string::npos);
}

TEST(EmbData, CopiesAreDeep)
{
  TSorBlockEmbData source;
  source.Add(RawItem("AFC", {1, 2, 3}));
  auto* nested = new TEmbData1E();
  nested->Description = "sor";
  nested->TakeNestedTrace(SmallTrace("inner"));
  source.Add(nested);
  TSorBlockEmbData copy;
  copy.Assign(&source);
  ASSERT_EQ(copy.GetCount(), 2);
  EXPECT_NE(copy.GetItem(1)->GetNestedTrace(), source.GetItem(1)->GetNestedTrace());
  EXPECT_EQ(WriteBlock(copy, 200), WriteBlock(source, 200));
  source.GetItem(1)->GetNestedTrace()->GeneralParameters->CMT = "changed";
  EXPECT_STREQ(copy.GetItem(1)->GetNestedTrace()->GeneralParameters->CMT.c_str(), "inner");
  // Assign leaves the block empty when it throws, so the two items copied earlier are gone
  // afterwards.
  EXPECT_THROW(copy.Assign(nullptr), std::runtime_error);
  EXPECT_EQ(copy.GetCount(), 0);
}

// Whole traces: the reader, the writer, the Map, unknown and maker blocks,
// and bad files (truncated, wrong counts, absurd sizes, Maps that point
// outside the data).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "MakerBlockTestIo.h"
#include "SorDumpText.h"
#include "SorTestBytes.h"
#include "SorTestTrace.h"
#include "sor/TSorData.h"

namespace {

// The new bytes stand in front of the Map, so everything in the file moves back by the length of
// the prefix.
std::vector<uint8_t> Prefixed(const std::vector<uint8_t>& prefix, const std::vector<uint8_t>& file)
{
  std::vector<uint8_t> out = prefix;
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

// A maker block as the writer stores it, with its defaults.
template <typename Block>
SorTestBlock Maker(const std::string& id, uint16_t revision)
{
  Block block;
  return {id, revision, makertest::WriteBlock(block, revision)};
}

// The identifier and its closing zero count as part of the block: \"Huge\" with 10 bytes of
// payload takes 15. Payload bytes run 11, 48, 85 and so on without repeating within 256, so a lost
// or shifted byte shows in a comparison.
SorTestBlock Unknown(const std::string& id, uint16_t revision, size_t payload)
{
  SorTestBytes b;
  b.Str(id);
  for (size_t i = 0; i < payload; ++i)
    b.Raw({static_cast<uint8_t>(i * 37 + 11)});
  return {id, revision, b.bytes};
}

}  // namespace

TEST(SorDataRead, IssueTwoFileReadsAndWritesBackByteForByte)
{
  const auto file = SorTestStandardFile(200);
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
  EXPECT_EQ(trace.Revision, 200);
  EXPECT_EQ(trace.Map->SkippedBytes, 0);
  // Eight counts the Map itself along with the six standard blocks and the checksum.
  EXPECT_EQ(trace.Map->NB, 8);
  EXPECT_STREQ(trace.GeneralParameters->OL.c_str(), "North hall");
  EXPECT_EQ(trace.KeyEvents->Events.Count(), 2);
  EXPECT_EQ(trace.LinkParameters->Landmarks.Count(), 1);
  EXPECT_EQ(trace.DataPoints->Levels.size(), 40u);
  EXPECT_EQ(trace.UnknownBlocks.Count(), 0);
  // The file carries no maker blocks; the writer would add them.
  trace.WriteMakerBlocks = 0;
  // Starts at a value that is not the good status, so the check below passes only if the write
  // reports one.
  int32_t status = -1;
  EXPECT_EQ(SorTestWrite(trace, &status), file);
  EXPECT_EQ(status, SorStatusOk);
}

TEST(SorDataRead, IssueOneFileKeepsIssueOneLayout)
{
  const auto file = SorTestStandardFile(100);
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
  EXPECT_EQ(trace.Revision, 100);
  EXPECT_EQ(trace.FixedParameters->NPPW[0], 40);
  EXPECT_EQ(trace.KeyEvents->Events.At(0)->ML0, 0);
  trace.WriteMakerBlocks = 0;
  const auto written = SorTestWrite(trace);
  EXPECT_EQ(written, file);
  // No identifiers: the Map starts with its revision, GenParams with LC.
  EXPECT_EQ(written[0], 100);
  // MapSize is also the offset of the first block. With no identifier in front, GenParams opens
  // right there with its language code.
  EXPECT_EQ(written[trace.Map->MapSize], 'E');
  EXPECT_EQ(written[trace.Map->MapSize + 1], 'N');
}

TEST(SorDataRead, PrefixWithSignatureIsScannedOver)
{
  const auto bare = SorTestStandardFile(200);
  // Six bytes are the shortest prefix, the signature ending right where the Map begins; 300 puts a
  // long run of other bytes between the two.
  for (size_t length : {size_t(6), size_t(9), size_t(300)}) {
    std::vector<uint8_t> prefix(length, 0x55);
    // The signature is 01 00 02 00 at offsets 2 to 5; the bytes around it do not matter.
    prefix[2] = 0x01;
    prefix[3] = 0x00;
    prefix[4] = 0x02;
    prefix[5] = 0x00;
    TSorData trace;
    ASSERT_EQ(SorTestRead(trace, Prefixed(prefix, bare)), SorStatusOk) << length;
    EXPECT_EQ(trace.Map->SkippedBytes, static_cast<int32_t>(length));
    TSorData plain;
    SorTestRead(plain, bare);
    // MapSize takes in the prefix, so it still gives the first block's place from the start of the
    // file. Code adding SkippedBytes to it again would land too far back.
    EXPECT_EQ(trace.Map->MapSize, plain.Map->MapSize + static_cast<int32_t>(length));
    EXPECT_EQ(SorTestModelText(trace), SorTestModelText(plain));
    // Written without the prefix.
    trace.WriteMakerBlocks = 0;
    EXPECT_EQ(SorTestWrite(trace), bare);
  }
}

TEST(SorDataRead, PrefixWithoutSignatureIsTakenAsIssueOneMap)
{
  const auto bare = SorTestStandardFile(200);
  // Read as an issue 1 Map: revision 0x64 = 100, size 0x0E = 14 and a count of 1, which is the Map
  // alone. No block follows, so the proper file behind these bytes is never reached and the read
  // still ends well.
  std::vector<uint8_t> prefix = {0x64, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x01, 0x00, 'x', 'y'};
  TSorData trace;
  EXPECT_EQ(SorTestRead(trace, Prefixed(prefix, bare)), SorStatusOk);
  EXPECT_EQ(trace.Map->RevisionNo, 100);
  EXPECT_EQ(trace.Map->MapSize, 14);
  EXPECT_EQ(trace.Map->NB, 1);
  EXPECT_EQ(trace.Map->SkippedBytes, 0);
  // A signature with no Map behind it: read from the start as well.
  std::vector<uint8_t> lonely = {0x64, 0x00, 0x01, 0x00, 0x02, 0x00, 1, 2, 3};
  TSorData other;
  EXPECT_EQ(SorTestRead(other, lonely), SorStatusEndOfData);
  EXPECT_EQ(other.Map->RevisionNo, 100);
}

TEST(SorDataRead, UnsupportedMapRevision)
{
  auto file = SorTestStandardFile(200);
  // The revision stands behind \"Map\" and its closing zero, low byte first: 0x012C is 300.
  file[4] = 0x2C;  // 300
  file[5] = 0x01;
  TSorData trace;
  // With a Map of unknown layout nothing behind it can be placed, so the read stops there and the
  // blocks keep the defaults of a new trace.
  EXPECT_EQ(SorTestRead(trace, file), SorStatusReadError);
  EXPECT_STREQ(trace.GeneralParameters->CID.c_str(), " ");
  EXPECT_EQ(trace.KeyEvents->Events.Count(), 0);
  EXPECT_EQ(trace.DataPoints->FirstGroup()->Count(), 0);
}

TEST(SorDataRead, EntriesOfSizeZeroAreSkippedAndSizesPlaceEachBlock)
{
  auto blocks = SorTestStandardBlocks(200);
  // An empty entry, a block with trailing bytes its reader ignores, and one
  // whose entry is shorter than its reader reads.
  blocks.insert(blocks.begin() + 1, SorTestBlock{"Empty", 200, {}});
  // The three extra bytes count in the block's size in the Map. SupParams is found by that size
  // and not by where the GenParams reader stopped, so they do no harm.
  blocks[0].bytes.insert(blocks[0].bytes.end(), {0xAA, 0xBB, 0xCC});
  auto sup = blocks[2].bytes;
  blocks[2].claimedSize = static_cast<int32_t>(sup.size());
  blocks.push_back({"Cksum", 200, SorTestCksum(200)});
  const auto file = SorTestFile(200, blocks);
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
  EXPECT_STREQ(trace.GeneralParameters->CMT.c_str(), "first trace");
  EXPECT_STREQ(trace.SupplierParameters->SN.c_str(), "Makerly");
  EXPECT_EQ(trace.FixedParameters->GI, 146800);
  EXPECT_EQ(trace.UnknownBlocks.Count(), 0);

  // FxdParams claimed 4 bytes short: KeyEvents is still read from its place.
  auto shortBlocks = SorTestStandardBlocks(200);
  // Both the bytes and the claimed size lose 4, so the sizes still add up. The reader of FxdParams
  // may run into the next block, but KeyEvents starts where the Map puts it.
  shortBlocks[2].claimedSize = static_cast<int32_t>(shortBlocks[2].bytes.size()) - 4;
  shortBlocks[2].bytes.resize(shortBlocks[2].bytes.size() - 4);
  shortBlocks.push_back({"Cksum", 200, SorTestCksum(200)});
  TSorData cut;
  ASSERT_EQ(SorTestRead(cut, SorTestFile(200, shortBlocks)), SorStatusOk);
  EXPECT_EQ(cut.KeyEvents->Events.Count(), 2);
  EXPECT_EQ(cut.DataPoints->FirstGroup()->Count(), 40);
}

TEST(SorDataRead, DuplicateBlockLaterWins)
{
  auto blocks = SorTestStandardBlocks(200);
  // The second GenParams stands behind the other blocks in the Map; its contents replace those of
  // the first instead of being added or refused.
  blocks.push_back({"GenParams", 200, SorTestGenParams(200, "second")});
  blocks.push_back({"Cksum", 200, SorTestCksum(200)});
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, SorTestFile(200, blocks)), SorStatusOk);
  EXPECT_STREQ(trace.GeneralParameters->CMT.c_str(), "second");
}

TEST(SorDataWrite, UnknownBlocksFollowTheFlag)
{
  auto blocks = SorTestStandardBlocks(200);
  // Inserted at index 2, between SupParams and FxdParams, so blocks[2] below is this block. Tail
  // ends up second from the end once the checksum follows it.
  blocks.insert(blocks.begin() + 2, Unknown("OddParams", 231, 17));
  blocks.push_back(Unknown("Tail", 100, 3));
  blocks.push_back({"Cksum", 200, SorTestCksum(200)});
  const auto file = SorTestFile(200, blocks);
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
  ASSERT_EQ(trace.UnknownBlocks.Count(), 2);
  EXPECT_STREQ(trace.UnknownBlocks.At(0)->BlockId.c_str(), "OddParams");
  EXPECT_EQ(trace.UnknownBlocks.At(0)->RevisionNo, 231);

  const auto written = SorTestWrite(trace);
  // The bytes are compared with those put into the file, identifier included: a block the program
  // cannot interpret has to pass through untouched.
  EXPECT_EQ(SorTestBlockBytes(written, "OddParams"), blocks[2].bytes);
  EXPECT_EQ(SorTestBlockBytes(written, "Tail"), blocks[blocks.size() - 2].bytes);
  TSorData again;
  ASSERT_EQ(SorTestRead(again, written), SorStatusOk);
  EXPECT_EQ(again.UnknownBlocks.At(0)->RevisionNo, 231);
  EXPECT_EQ(again.UnknownBlocks.At(1)->RevisionNo, 100);
  EXPECT_EQ(SorTestModelText(again), SorTestModelText(trace));

  // Both flags have to be off to get back to the plain file: the six standard blocks, the checksum
  // and the Map, eight in all.
  trace.WriteUnknownBlocks = 0;
  trace.WriteMakerBlocks = 0;
  const auto without = SorTestWrite(trace);
  EXPECT_TRUE(SorTestBlockBytes(without, "OddParams").empty());
  TSorData none;
  ASSERT_EQ(SorTestRead(none, without), SorStatusOk);
  EXPECT_EQ(none.UnknownBlocks.Count(), 0);
  EXPECT_EQ(none.Map->NB, 8);
}

// Maker blocks are parsed and written back at their fixed revisions, in
// maker order, whatever order the file had them in.
TEST(SorDataWrite, MakerBlocksRoundTripParsed)
{
  auto blocks = SorTestStandardBlocks(200);
  // The maker blocks go in as EmbData, ZRVParams, ZRVEvents, the reverse of the order the writer
  // uses, so a writer that merely kept the file's order would fail below.
  blocks.push_back(Maker<TSorBlockEmbData>("EmbData", 200));
  // A level scale of its own: a block without one takes the trace's on reading.
  TSorBlockZRVParameters parameters;
  parameters.MAX = 30000;
  blocks.push_back({"ZRVParams", 224, makertest::WriteBlock(parameters, 224)});
  // Stored at revision 200 here and written at 201. That is why the bytes of the other two maker
  // blocks are compared with the file and those of ZRVEvents are not.
  blocks.push_back(Maker<TSorBlockZRVEvents>("ZRVEvents", 200));
  blocks.push_back({"Cksum", 200, SorTestCksum(200)});
  const auto file = SorTestFile(200, blocks);
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
  EXPECT_EQ(trace.UnknownBlocks.Count(), 0);
  EXPECT_EQ(trace.ZRVEvents->RevisionNo, 200);
  EXPECT_TRUE(trace.RFTSParameters->IsEmpty());

  const auto written = SorTestWrite(trace);
  EXPECT_EQ(SorTestBlockBytes(written, "ZRVParams"), blocks[7].bytes);
  EXPECT_EQ(SorTestBlockBytes(written, "EmbData"), blocks[6].bytes);
  TSorData again;
  ASSERT_EQ(SorTestRead(again, written), SorStatusOk);
  std::vector<std::string> order;
  for (int32_t i = 0; i < again.Map->Entries.Count(); ++i)
    order.push_back(again.Map->Entries.At(i)->BlockId.c_str());
  EXPECT_EQ(order, (std::vector<std::string>{"GenParams", "SupParams", "FxdParams", "KeyEvents", "LnkParams", "DataPts",
                                             "ZRVEvents", "ZRVParams", "EmbData", "Cksum"}));
  // Entry 6 is ZRVEvents: the writer's own revision replaces the 200 that the trace still holds
  // from the file.
  EXPECT_EQ(again.Map->Entries.At(6)->RevisionNo, 201);
  EXPECT_EQ(again.Map->Entries.At(7)->RevisionNo, 224);

  trace.WriteMakerBlocks = 0;
  TSorData bare;
  ASSERT_EQ(SorTestRead(bare, SorTestWrite(trace)), SorStatusOk);
  EXPECT_EQ(bare.Map->NB, 8);
}

TEST(SorDataWrite, WhatAFreshTraceWrites)
{
  TSorData trace;
  trace.FixedParameters->DTS = 0;
  const auto written = SorTestWrite(trace);
  TSorData back;
  ASSERT_EQ(SorTestRead(back, written), SorStatusOk);
  std::vector<std::string> order;
  for (int32_t i = 0; i < back.Map->Entries.Count(); ++i)
    order.push_back(back.Map->Entries.At(i)->BlockId.c_str());
  // KeyEvents without events, no LnkParams without landmarks, no DataPts
  // without points; of the maker blocks those that are never empty.
  EXPECT_EQ(order, (std::vector<std::string>{"GenParams", "SupParams", "FxdParams", "KeyEvents", "ZRVEvents",
                                             "ZRVParams", "EmbData", "Cksum"}));
  // \"Map\" with its zero takes 4 bytes and revision, size and count 8 more. Each of the 8 entries
  // needs 7 for the closing zero, revision and size, plus the letters of its identifier: 134 bytes
  // in all.
  EXPECT_EQ(back.Map->MapSize, 4 + 8 + 8 * 7 + 9 + 9 + 9 + 9 + 9 + 9 + 7 + 5);
}

TEST(SorDataWrite, ChecksumIsTheCrcOfEverythingBefore)
{
  const auto file = SorTestStandardFile(200);
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
  trace.GeneralParameters->CMT = "changed";
  const auto written = SorTestWrite(trace);
  // The checksum is the last two bytes of the file, low byte first.
  const uint16_t stored = static_cast<uint16_t>(written[written.size() - 2] | (written[written.size() - 1] << 8));
  // The sum starts at 0xFFFF and covers all but those two bytes, so the identifier of the checksum
  // block is part of it.
  EXPECT_EQ(stored, SorCrc16(0xFFFF, written.data(), written.size() - 2));
  // Writing also stores the new sum in the trace, so the trace and the file agree afterwards.
  EXPECT_EQ(trace.Checksum->Value, stored);
  // A wrong checksum is never held against a file.
  auto wrong = file;
  wrong.back() ^= 0xFF;
  TSorData other;
  EXPECT_EQ(SorTestRead(other, wrong), SorStatusOk);
}

TEST(SorDataWrite, AlternativePointsAreWrittenInstead)
{
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, SorTestStandardFile(200)), SorStatusOk);
  trace.AltDataPoints = std::make_unique<TSorBlockDataPoints>();
  trace.AltDataPoints->RevisionNo = 200;
  // The file read above holds 40 points. Getting exactly these three back shows that they replace
  // the ordinary points and are not added to them.
  trace.AltDataPoints->FirstGroup()->Points = {1, 2, 3};
  TSorData back;
  ASSERT_EQ(SorTestRead(back, SorTestWrite(trace)), SorStatusOk);
  EXPECT_EQ(back.DataPoints->FirstGroup()->Points, (std::vector<uint16_t>{1, 2, 3}));
}

TEST(SorDataWrite, DiskRoundTrip)
{
  SorTestFolder folder;
  const auto path = folder.Path() / "t.sor";
  const auto file = SorTestStandardFile(200);
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
  {
    // The inner block closes the file before it is opened again for reading, so nothing written
    // can still be waiting in a buffer.
    TSorFile out("wb", path.c_str());
    trace.Write(out);
    EXPECT_EQ(out.GetStatus(), SorStatusOk);
  }
  TSorFile in("rb", path.c_str());
  TSorData back;
  back.Read(in);
  EXPECT_EQ(in.GetStatus(), SorStatusOk);
  back.WriteMakerBlocks = 0;
  EXPECT_EQ(SorTestWrite(back), file);
  TSorFile missing("rb", (folder.Path() / "none.sor").c_str());
  TSorData nothing;
  // A file that cannot be opened shows in its status; Read takes it without throwing, so callers
  // have to look at the status afterwards.
  nothing.Read(missing);
  EXPECT_NE(missing.GetStatus(), SorStatusOk);
}

TEST(SorDataRead, FileEndingInsideTheThirdBlock)
{
  const auto file = SorTestStandardFile(200);
  TSorData full;
  SorTestRead(full, file);
  // The Map's entries leave out the Map itself, so entries 0 and 1 are GenParams and SupParams,
  // and their sizes added to MapSize give the start of the third block.
  const int64_t fxdStart = full.Map->MapSize + full.Map->Entries.At(0)->Size + full.Map->Entries.At(1)->Size;
  // Twenty bytes of FxdParams are left: ten of identifier and ten of fields, so the data ends in
  // the middle of the block.
  const std::vector<uint8_t> cut(file.begin(), file.begin() + fxdStart + 20);
  TSorData trace;
  EXPECT_EQ(SorTestRead(trace, cut), SorStatusEndOfData);
  EXPECT_STREQ(trace.GeneralParameters->CMT.c_str(), "first trace");
  EXPECT_STREQ(trace.SupplierParameters->SR.c_str(), "2.4.1");
  EXPECT_EQ(trace.Revision, 200);
  // The final steps ran: the level range comes from the (empty) points.
  EXPECT_EQ(trace.LowestLevel, -65.5);
  EXPECT_EQ(trace.HighestLevel, 0);
}

TEST(SorDataRead, LevelRangeAndPointCountAfterRead)
{
  auto blocks = SorTestStandardBlocks(200, 40);
  // One pulse width whose point count reads 0: the points fill it in.
  blocks[2].bytes = SorTestFxdParams(200, 0);
  blocks.push_back({"Cksum", 200, SorTestCksum(200)});
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, SorTestFile(200, blocks)), SorStatusOk);
  EXPECT_EQ(trace.FixedParameters->NPPW[0], 40);
  // The last of the 40 samples is 1000 + 7 * 39 = 1273, with the scale factor 1000 a level of
  // -1.273 dB. Levels are stored as float, so the expected value is rounded the same way before it
  // is compared.
  EXPECT_DOUBLE_EQ(trace.LowestLevel, static_cast<float>(-(1000 + 7 * 39) * 1000 * 1e-6));
  EXPECT_EQ(trace.HighestLevel, 0);
}

TEST(SorDataRead, NegativeUserOffsetShiftsEveryPosition)
{
  auto blocks = SorTestStandardBlocks(200);
  SorTestBytes gen;
  // Written field by field to get a negative user offset into the file: the -500 behind the \"BC\"
  // field.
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
      .I32(-500)
      .I32(0)
      .Str("op")
      .Str("cm");
  blocks[0].bytes = gen.bytes;
  blocks.push_back({"Cksum", 200, SorTestCksum(200)});
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, SorTestFile(200, blocks)), SorStatusOk);
  EXPECT_EQ(trace.GeneralParameters->UO, 500);
  // The stored 1000 moves by 500, as does the 2004 behind ML4. The landmark's 0 moves as well, so
  // 0 is treated as a position and not as a missing value.
  EXPECT_EQ(trace.KeyEvents->Events.At(0)->EPT, 1500);
  EXPECT_EQ(trace.KeyEvents->Events.At(1)->ML4, 2504);
  EXPECT_EQ(trace.LinkParameters->Landmarks.At(0)->LML, 500);
  // Written back with the positive offset; reading again changes nothing.
  TSorData back;
  ASSERT_EQ(SorTestRead(back, SorTestWrite(trace)), SorStatusOk);
  EXPECT_EQ(back.GeneralParameters->UO, 500);
  EXPECT_EQ(back.KeyEvents->Events.At(0)->EPT, 1500);
}

// Bad files: each ends with a status or a clear exception, keeps what was
// read before the fault, and never allocates more than the data holds.
TEST(SorDataRead, BadCountsAbortWithAnException)
{
  auto negativeNb = SorTestStandardFile(200);
  // The count stands at offset 10, behind the identifier (4 bytes), revision (2) and size (4). FF
  // FF makes it -1, which the reader answers with an exception of type int.
  negativeNb[10] = 0xFF;
  negativeNb[11] = 0xFF;
  TSorData a;
  EXPECT_THROW(SorTestRead(a, negativeNb), int);

  auto blocks = SorTestStandardBlocks(200);
  SorTestBytes negativeEvents;
  negativeEvents.Str("KeyEvents").I16(-2);
  // The whole KeyEvents block is replaced by its identifier and the count -2. The three blocks in
  // front of it are intact and have to be in the trace after the exception.
  blocks[3].bytes = negativeEvents.bytes;
  blocks.push_back({"Cksum", 200, SorTestCksum(200)});
  TSorData b;
  EXPECT_THROW(SorTestRead(b, SorTestFile(200, blocks)), int);
  // Everything before the bad block is there.
  EXPECT_STREQ(b.GeneralParameters->CMT.c_str(), "first trace");
  EXPECT_EQ(b.FixedParameters->GI, 146800);
}

TEST(SorDataRead, NegativeEmbeddedSizeAbortsWithBadData)
{
  // The fuzz corpus holds this file too: callers of Read must take a
  // std::runtime_error as well as the int and the allocation failure.
  auto blocks = SorTestStandardBlocks(200);
  SorTestBytes emb;
  // One item whose size is given as -1. It ends in a std::runtime_error and not in the int that
  // bad counts throw, so a handler for int alone would let it through.
  emb.Str("EmbData").U16(1).Str("x").Str("").Str("AFC").I32(-1);
  blocks.push_back({"EmbData", 200, emb.bytes});
  blocks.push_back({"Cksum", 200, SorTestCksum(200)});
  TSorData trace;
  EXPECT_THROW(SorTestRead(trace, SorTestFile(200, blocks)), std::runtime_error);
}

TEST(SorDataRead, AbsurdSizesAndMapsPointingOutside)
{
  // An unknown block claiming 2 GB in a small file.
  auto blocks = SorTestStandardBlocks(200);
  SorTestBlock huge = Unknown("Huge", 200, 10);
  // The claim is close to 2 GB, but the block keeps just the 15 bytes the file has for it, 5 of
  // identifier and 10 of payload. Memory has to follow the data present, not the claimed size.
  huge.claimedSize = 0x7FFFFFF0;
  blocks.push_back(huge);
  const auto file = SorTestFile(200, blocks);
  TSorData trace;
  EXPECT_EQ(SorTestRead(trace, file), SorStatusEndOfData);
  ASSERT_EQ(trace.UnknownBlocks.Count(), 1);
  EXPECT_EQ(trace.UnknownBlocks.At(0)->Size, 15);
  EXPECT_EQ(trace.DataPoints->FirstGroup()->Count(), 40);

  // A block placed beyond the end of the data.
  auto far = SorTestStandardBlocks(200);
  // The size of SupParams sets where the third block starts, about 1 GB on. That place cannot be
  // reached, so the read ends with a failed seek while GenParams, read before, stays.
  far[1].claimedSize = 1 << 30;
  const auto farFile = SorTestFile(200, far);
  TSorData outside;
  EXPECT_EQ(SorTestRead(outside, farFile), SorStatusSeekFailed);
  EXPECT_STREQ(outside.GeneralParameters->CMT.c_str(), "first trace");

  // A MapSize beyond the end.
  auto bigMap = SorTestStandardFile(200);
  // Offsets 6 to 9 hold the Map size, low byte first: 0x7FFFFFFF, far behind the end of this file.
  bigMap[6] = 0xFF;
  bigMap[7] = 0xFF;
  bigMap[8] = 0xFF;
  bigMap[9] = 0x7F;
  TSorData mapped;
  EXPECT_EQ(SorTestRead(mapped, bigMap), SorStatusSeekFailed);

  // A hostile entry count in a tiny Map.
  SorTestBytes map;
  // The Map promises 32767 entries and ends inside the first, before its size. At most one entry
  // may be left, so the list has to grow as entries are read and not be laid out from the count.
  map.Str("Map").U16(200).I32(100).I16(32767).Str("GenParams").U16(200);
  TSorData many;
  EXPECT_EQ(SorTestRead(many, map.bytes), SorStatusEndOfData);
  EXPECT_LE(many.Map->Entries.Count(), 1);
}

TEST(SorDataRead, ZeroGroupIndexReadsAndWrites)
{
  auto blocks = SorTestStandardBlocks(200);
  auto& fxd = blocks[2].bytes;
  // GI stands behind the identifier and 30 bytes of fields.
  const size_t gi = 10 + 4 + 2 + 2 + 4 + 4 + 2 + 2 + 4 + 4;
  // Clears offsets 38 to 41, the four bytes of GI.
  fxd[gi] = fxd[gi + 1] = fxd[gi + 2] = fxd[gi + 3] = 0;
  blocks.push_back({"Cksum", 200, SorTestCksum(200)});
  const auto file = SorTestFile(200, blocks);
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
  EXPECT_EQ(trace.FixedParameters->GI, 0);
  // The spacing is divided by GI, so 0 gives infinity instead of an error. Code using the spacing
  // of a file like this has to reckon with that.
  EXPECT_TRUE(std::isinf(trace.FixedParameters->GetPointSpacing()));
  trace.WriteMakerBlocks = 0;
  // The 0 has to go back as it was read; a default put in its place would change the file.
  EXPECT_EQ(SorTestWrite(trace), file);
}

// read -> write -> read gives the same model, and writing is then a fixed
// point, over a set of hand-built files.
TEST(SorDataRoundTrip, ReadWriteReadKeepsTheModel)
{
  std::vector<std::vector<uint8_t>> fixtures = {
      SorTestStandardFile(200),          SorTestStandardFile(100),
      SorTestStandardFile(200, 0, 0, 0), SorTestStandardFile(200, 3000, 7, 3),
      SorTestStandardFile(100, 1, 1, 0),
  };
  {
    auto blocks = SorTestStandardBlocks(200, 20);
    // Index 5 is DataPts only as long as nothing has been inserted; the unknown block added next
    // moves it to 6, so the order of these two lines matters.
    blocks[5].bytes = SorTestDataPts(200, {20, 11, 5});
    blocks.insert(blocks.begin() + 3, Unknown("Vendor1", 202, 33));
    blocks.push_back(Maker<TSorBlockZRVParameters>("ZRVParams", 224));
    blocks.push_back({"Cksum", 200, SorTestCksum(200)});
    fixtures.push_back(SorTestFile(200, blocks));
  }
  {
    // Offsets 2 to 5 hold the signature 01 00 02 00, so the file behind these seven bytes is found
    // and read as usual.
    std::vector<uint8_t> prefix = {9, 9, 1, 0, 2, 0, 7};
    fixtures.push_back(Prefixed(prefix, SorTestStandardFile(200)));
  }
  for (size_t i = 0; i < fixtures.size(); ++i) {
    TSorData first;
    ASSERT_EQ(SorTestRead(first, fixtures[i]), SorStatusOk) << i;
    const auto once = SorTestWrite(first);
    TSorData second;
    ASSERT_EQ(SorTestRead(second, once), SorStatusOk) << i;
    EXPECT_EQ(SorTestModelText(second), SorTestModelText(first)) << i;
    ASSERT_EQ(second.UnknownBlocks.Count(), first.UnknownBlocks.Count()) << i;
    // Unknown blocks and samples are compared directly as well, so a difference in their bytes is
    // caught whether or not the model text shows it.
    for (int32_t k = 0; k < first.UnknownBlocks.Count(); ++k)
      EXPECT_EQ(second.UnknownBlocks.At(k)->Data, first.UnknownBlocks.At(k)->Data) << i;
    for (int32_t g = 0; g < first.DataPoints->Groups.Count(); ++g)
      EXPECT_EQ(second.DataPoints->Groups.At(g)->Points, first.DataPoints->Groups.At(g)->Points) << i;
    // Compared with the first write and not with the fixture: that write may add maker blocks and
    // drops a prefix, so only from then on do the bytes have to stay the same.
    EXPECT_EQ(SorTestWrite(second), once) << i;
  }
}

// The maker events move with the other positions when a negative user
// offset is made positive.
TEST(SorDataRead, NegativeUserOffsetMovesMakerEventsToo)
{
  auto blocks = SorTestStandardBlocks(200);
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
      .I32(-500)
      .I32(0)
      .Str("op")
      .Str("cm");
  blocks[0].bytes = gen.bytes;
  TSorBlockZRVEvents events;
  // Only ML0 and ML1 are set. ML2 keeps its default and comes back as 500, so the shift is applied
  // to fields left at 0 too.
  auto* section = new TSorBlockZRVEvents1E();
  section->ML0 = 100;
  section->ML1 = 300;
  events.Add(section);
  // Stored at revision 201, the one the writer uses for this block. The positions in it go from
  // 100 to 600 and from 300 to 800, by the same 500 as the key events.
  blocks.push_back({"ZRVEvents", 201, makertest::WriteBlock(events, 201)});
  blocks.push_back({"Cksum", 200, SorTestCksum(200)});
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, SorTestFile(200, blocks)), SorStatusOk);
  EXPECT_EQ(trace.GeneralParameters->UO, 500);
  EXPECT_EQ(trace.KeyEvents->Events.At(0)->EPT, 1500);
  EXPECT_EQ(trace.ZRVEvents->Events.At(0)->ML0, 600);
  EXPECT_EQ(trace.ZRVEvents->Events.At(0)->ML1, 800);
  EXPECT_EQ(trace.ZRVEvents->Events.At(0)->ML2, 500);
}

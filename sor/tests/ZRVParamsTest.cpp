// The maker parameters block: every revision 200 to 224, self-sized
// records, counts, texts, the level scale and the level conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <new>

#include "MakerBlockTestIo.h"
#include "SorTestBytes.h"
#include "SorTestTrace.h"
#include "sor/TSorBlockZRVParameters.h"

using makertest::ReadBlock;
using makertest::WriteBlock;

namespace {

// Stored lengths of the self-sized records (the known sizes by default).
struct RecordLengths {
  // Each length counts its whole record, the length field included: nine 32-bit values make 36
  // bytes, three make 12 and two make 8.
  uint32_t service = 36;
  uint32_t span = 12;
  uint32_t pon = 8;
};

// A block of revision r with a distinct value in every field that r holds;
// two mode records, two noise steps, two names.
std::vector<uint8_t> BlockBytes(uint16_t r, RecordLengths lengths = {})
{
  SorTestBytes b;
  b.Str("ZRVParams").U16(0x8001);
  if (r >= 201)
    b.I16(-3).I16(4).U16(50);
  if (r >= 202)
    b.U16(6);
  b.I16(1).I32(146800).I32(1000);
  // Two mode records follow. The first has its two 32-bit counts from revision 201 on, while the
  // second has them at every revision.
  b.U16(2);
  if (r >= 201)
    b.I32(11).I32(12);
  // The last value packs two bytes, low byte first: 0x0302 is read as SUMC 2 and TAKT 3.
  b.I16(100).I16(1).I16(2).I16(3).I16(4).U16(0x0302);
  b.I32(21).I32(22).I16(200).I16(5).I16(6).I16(7).I16(8).U16(0x0504);
  b.U16(40000).U16(123).I16(2).I16(7000).I16(3000);
  b.U16(201).U16(301).U16(3001).U16(2).I16(-1500).U16(3).U16(60);
  // Each noise step is one 16-bit value: the low byte is NAVR and the high byte a signed SNR.
  // 0xFE05 therefore gives 5 and -2, and 0x0203 gives 3 and 2.
  b.U16(0xFE05).U16(0x0203);
  b.Str("comment");
  if (r >= 203)
    b.I16(9).I16(1).I16(7).I16(1234);
  if (r >= 204)
    b.U16(296);
  if (r >= 205) {
    b.U16(2);
    // From revision 207 the names are stored as 16-bit characters ended by a 16-bit zero; 205 and
    // 206 hold them as plain zero-ended text.
    if (r >= 207) {
      for (const char* name : {"alpha", "beta"}) {
        for (const char* c = name; *c; ++c)
          b.U16(static_cast<uint16_t>(*c));
        b.U16(0);
      }
    } else {
      b.Str("alpha").Str("beta");
    }
  }
  if (r >= 206)
    b.I16(55);
  if (r >= 208)
    b.Str("AS");
  if (r >= 209)
    b.U16(8);
  if (r >= 210)
    b.U16(9);
  if (r >= 211)
    b.I16(10);
  if (r >= 212) {
    // The length is the fourth of the nine values but covers the three before it too, so surplus
    // bytes start after the ninth, at offset 36. The filler 0xEE would show up in the next field
    // if the reader did not skip it.
    b.U32(1).U32(1).U32(3700).U32(lengths.service).U32(64).U32(32).U32(80).U32(1000).U32(5);
    for (uint32_t i = 36; i < lengths.service; ++i)
      b.Raw({0xEE});
  }
  if (r >= 213)
    b.I32(1700000000);
  if (r >= 214)
    b.I16(29615).I16(-250);
  if (r >= 215)
    for (uint8_t i = 0; i < 16; ++i)
      b.Raw({static_cast<uint8_t>(0xA0 + i)});
  if (r >= 216)
    b.U16(2000);
  if (r >= 217)
    b.U32(7).U32(2);
  if (r >= 218)
    b.I16(-11).I16(12).I16(13).U16(14).U16(15).U16(16).U16(17);
  auto span = [&](int32_t value, uint32_t type) {
    b.U32(lengths.span).I32(value).U32(type);
    for (uint32_t i = 12; i < lengths.span; ++i)
      b.Raw({0xEE});
  };
  if (r >= 219) {
    b.I32(-7);
    span(1500, 5);
    span(2500, 6);
  }
  if (r >= 220)
    b.I32(33);
  if (r >= 221)
    b.U16(0x4444);
  // Revisions 222 and 223 add no field, so their blocks have the same bytes as one of 221.
  if (r >= 224) {
    b.U32(lengths.pon).U32(9);
    for (uint32_t i = 8; i < lengths.pon; ++i)
      b.Raw({0xEE});
  }
  return b.bytes;
}

// What a block read at revision r holds, field by field.
void ExpectFields(const TSorBlockZRVParameters& p, uint16_t r)
{
  // A fresh block supplies the expected value of several fields that revision r lacks; for the
  // others the default is written out below, which pins it down.
  const TSorBlockZRVParameters d;  // defaults
  auto from = [r](uint16_t first) { return r >= first; };
  EXPECT_EQ(p.Flags, 0x8001);
  EXPECT_EQ(p.dOwt0, from(201) ? -3 : d.dOwt0);
  EXPECT_EQ(p.dOwt1, from(201) ? 4 : d.dOwt1);
  EXPECT_EQ(p.ATP0, from(201) ? 50 : d.ATP0);
  EXPECT_EQ(p.LFPO, from(202) ? 6 : d.LFPO);
  ASSERT_EQ(p.TGI, 1);
  EXPECT_EQ(p.GroupIndices[0].GIU, 146800);
  EXPECT_EQ(p.GroupIndices[0].NPGI, 1000);
  ASSERT_EQ(p.TMM, 2);
  ASSERT_EQ(p.Modes.size(), 2u);
  EXPECT_EQ(p.Modes[0].NPMM, from(201) ? 11 : 0);
  EXPECT_EQ(p.Modes[0].AVMM, from(201) ? 12 : 0);
  EXPECT_EQ(p.Modes[0].PWU, 100);
  EXPECT_EQ(p.Modes[0].SER, 4);
  EXPECT_EQ(p.Modes[0].SUMC, 2);
  EXPECT_EQ(p.Modes[0].TAKT, 3);
  EXPECT_EQ(p.Modes[1].NPMM, 21);
  EXPECT_EQ(p.Modes[1].PWU, 200);
  EXPECT_EQ(p.Modes[1].TAKT, 5);
  EXPECT_EQ(p.MAX, 40000);
  EXPECT_EQ(p.ZERO, 123);
  ASSERT_EQ(p.TMC, 2);
  EXPECT_EQ(p.MC[0], 7000);
  EXPECT_EQ(p.MC[1], 3000);
  EXPECT_EQ(p.NT, 201);
  EXPECT_EQ(p.CT, 301);
  EXPECT_EQ(p.BT, 3001);
  ASSERT_EQ(p.TNL, 2);
  EXPECT_EQ(p.SNL, -1500);
  EXPECT_EQ(p.NASF, 3);
  EXPECT_EQ(p.NLSF, 60);
  EXPECT_EQ(p.NoiseSteps[0].NAVR, 5);
  EXPECT_EQ(p.NoiseSteps[0].SNR, -2);
  EXPECT_EQ(p.NoiseSteps[1].NAVR, 3);
  EXPECT_EQ(p.NoiseSteps[1].SNR, 2);
  EXPECT_STREQ(p.COMM.c_str(), "comment");
  EXPECT_EQ(p.VLFL, from(203) ? 9 : 0);
  EXPECT_EQ(p.TVL, from(203) ? 1 : 0);
  if (from(203)) {
    EXPECT_EQ(p.TypedPoints[0].TypeEvent, 7);
    EXPECT_EQ(p.TypedPoints[0].PosInPoint, 1234);
  }
  EXPECT_EQ(p.TEMP, from(204) ? 296 : 0);
  EXPECT_EQ(p.TNWL, from(205) ? 2 : 0);
  if (from(205)) {
    // Whichever form the file used, both the narrow and the wide list must be filled.
    EXPECT_STREQ(p.Names[1].c_str(), "beta");
    EXPECT_TRUE(p.WideNames[1].Equals(u"beta"));
  }
  EXPECT_EQ(p.FLevel10, from(206) ? 55 : 0);
  EXPECT_STREQ(p.TYP.c_str(), from(208) ? "AS" : "RL");
  EXPECT_EQ(p.LF, from(209) ? 8 : 0);
  EXPECT_EQ(p.Xol, from(210) ? 9 : 0);
  EXPECT_EQ(p.PWM, from(211) ? 10 : -1);
  EXPECT_EQ(p.Service.BatteryVoltage, from(212) ? 3700u : 0u);
  EXPECT_EQ(p.Service.TracesInBuffer, from(212) ? 5u : 0u);
  // The block keeps the known record size, not the stored one, so this holds for files with longer
  // records as well.
  EXPECT_EQ(p.Service.Length, 36u);
  EXPECT_EQ(p.LDTS, from(213) ? 1700000000 : -1);
  EXPECT_EQ(p.TEMP2, from(214) ? 29615 : 0);
  EXPECT_EQ(p.begLevel, from(214) ? -250 : 0);
  ASSERT_EQ(p.Fingerprint.size(), 16u);
  EXPECT_EQ(p.Fingerprint[15], from(215) ? 0xAF : 0);
  EXPECT_EQ(p.Scale, from(216) ? 2000 : 1000);
  EXPECT_EQ(p.PonEnabled, from(217) ? 7u : 0u);
  EXPECT_EQ(p.SplitterType, from(217) ? 2u : 1u);
  EXPECT_EQ(p.Correction[0], from(218) ? -11 : 0);
  EXPECT_EQ(p.dM, from(218) ? 13 : 0);
  EXPECT_EQ(p.Reserved218[1], from(218) ? 15 : 4095);
  EXPECT_EQ(p.Reserved219, from(219) ? -7 : -1);
  EXPECT_EQ(p.SpanBegin.Value, from(219) ? 1500 : 0);
  EXPECT_EQ(p.SpanBegin.Type, from(219) ? 5u : 3u);
  EXPECT_EQ(p.SpanEnd.Value, from(219) ? 2500 : 0);
  EXPECT_EQ(p.SpanEnd.Type, from(219) ? 6u : 4u);
  EXPECT_EQ(p.SpanEnd.Length, 12u);
  EXPECT_EQ(p.IntFiber, from(220) ? 33 : 0);
  EXPECT_EQ(p.Reserved221, from(221) ? 0x4444 : 0);
  EXPECT_EQ(p.PonExtensionValue, from(224) ? 9u : 1u);
  EXPECT_EQ(p.PonExtensionLength, 8u);
}

}  // namespace

TEST(ZRVParams, EveryRevisionReadsItsFieldsAndWritesBackAt224)
{
  for (uint16_t r = 200; r <= 224; ++r) {
    SCOPED_TRACE(r);
    const auto bytes = BlockBytes(r);
    TSorBlockZRVParameters block;
    int32_t status = -1;
    const int64_t end = makertest::ReadBlockAt(block, bytes, r, status);
    ASSERT_EQ(status, SorStatusOk);
    // The read must end exactly at the last byte. A field read at the wrong revision would shift
    // the end even if its value happened to fit.
    EXPECT_EQ(end, static_cast<int64_t>(bytes.size()));
    ExpectFields(block, r);

    // Written at 224 and read back, the same fields stand (those that the
    // old revision lacked with their defaults).
    const auto written = WriteBlock(block, 224);
    // GetSize has to agree with what the writer really puts out, identifier included.
    EXPECT_EQ(static_cast<int32_t>(written.size()), block.GetSize());
    TSorBlockZRVParameters back;
    ASSERT_EQ(ReadBlock(back, written, 224), SorStatusOk);
    // The check still uses the old revision r although the bytes are now at 224: the defaults of
    // the lacking fields were written out and must come back as they were.
    ExpectFields(back, r);
  }
}

TEST(ZRVParams, Revision224LayoutIsWrittenByteForByte)
{
  TSorBlockZRVParameters block;
  ASSERT_EQ(ReadBlock(block, BlockBytes(224), 224), SorStatusOk);
  EXPECT_EQ(WriteBlock(block, 224), BlockBytes(224));
}

TEST(ZRVParams, FirstModeRecordOfRevision200HasNoCounts)
{
  TSorBlockZRVParameters block;
  int32_t status = -1;
  const auto bytes = BlockBytes(200);
  EXPECT_EQ(makertest::ReadBlockAt(block, bytes, 200, status), static_cast<int64_t>(bytes.size()));
  // 12 bytes for the first record, 20 for the second: the two differ by 8.
  const auto later = BlockBytes(201);
  // The 8 bytes are the two 32-bit counts of the first mode record, and the 6 bytes are the three
  // 16-bit fields that come in at revision 201.
  EXPECT_EQ(later.size() - bytes.size(), 8u + 6u);  // + dOwt0, dOwt1, ATP0
}

TEST(ZRVParams, SurplusBytesOfSelfSizedRecordsAreSkipped)
{
  RecordLengths lengths;
  // Every self-sized record gets 4 bytes too many. With one service record, two spans and the PON
  // extension the block grows by 16 bytes, all of which the reader must step over.
  lengths.service = 40;
  lengths.span = 16;
  lengths.pon = 12;
  const auto bytes = BlockBytes(224, lengths);
  TSorBlockZRVParameters block;
  int32_t status = -1;
  EXPECT_EQ(makertest::ReadBlockAt(block, bytes, 224, status), static_cast<int64_t>(bytes.size()));
  ASSERT_EQ(status, SorStatusOk);
  ExpectFields(block, 224);
  EXPECT_EQ(block.Service.Length, 36u);
  EXPECT_EQ(block.SpanBegin.Length, 12u);
  EXPECT_EQ(block.PonExtensionLength, 8u);
  // Writing drops the surplus: the result equals a block built with the known lengths.
  EXPECT_EQ(WriteBlock(block, 224), BlockBytes(224));
}

TEST(ZRVParams, ARecordLengthBeyondTheDataEndsTheData)
{
  RecordLengths lengths;
  lengths.pon = 0x7FFFFFF0;
  // The block is built with the normal length and patched afterwards, because BlockBytes would
  // otherwise append filler up to the huge length.
  auto bytes = BlockBytes(224);
  // PON extension length field: 8 bytes before the end.
  const size_t at = bytes.size() - 8;
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(lengths.pon >> (8 * i));
  TSorBlockZRVParameters block;
  EXPECT_EQ(ReadBlock(block, bytes, 224), SorStatusEndOfData);
  // The value stands before the surplus bytes, so it is read even though skipping them runs out of
  // data.
  EXPECT_EQ(block.PonExtensionValue, 9u);
}

// A service record that claims more bytes than the file holds, with fields
// after it. From memory the skip once failed and the reader went on from
// the record's end, filling the later fields; from disk it went past the end
// and read nothing more. Both now end the data there.
TEST(ZRVParams, AServiceRecordBeyondTheDataEndsTheDataOnDiskAndInMemory)
{
  auto bytes = BlockBytes(224);
  const std::vector<uint8_t> service = {0x74, 0x0E, 0, 0, 36, 0, 0, 0};  // battery 3700, length 36
  // The record is found by its content: 3700 is 0x0E74, stored as 74 0E 00 00, followed by the
  // length 36. The search keeps the test free of a fixed offset into the block.
  const auto at = std::search(bytes.begin(), bytes.end(), service.begin(), service.end());
  ASSERT_NE(at, bytes.end());
  const std::vector<uint8_t> huge = {0xF0, 0xFF, 0xFF, 0x7F};
  // The four bytes after the battery value are the length; they become 0x7FFFFFF0, low byte first.
  std::copy(huge.begin(), huge.end(), at + 4);

  const TSorBlockZRVParameters fresh;
  TSorBlockZRVParameters fromMemory;
  int32_t status = -1;
  // The end position must be the size of the data, not a place inside it from which later fields
  // could still be filled.
  EXPECT_EQ(makertest::ReadBlockAt(fromMemory, bytes, 224, status), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(status, SorStatusEndOfData);
  EXPECT_NE(fromMemory.LDTS, 1700000000);  // the stamp behind the record is not read
  EXPECT_EQ(fromMemory.SpanBegin.Value, fresh.SpanBegin.Value);
  EXPECT_EQ(fromMemory.PonExtensionValue, fresh.PonExtensionValue);

  SorTestFolder folder;
  const auto path = folder.Path() / "zrv.bin";
  {
    // The inner scope closes the stream, so the bytes are on disk before the file is opened for
    // reading.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  TSorBlockZRVParameters fromDisk;
  TSorFile disk("rb", path.c_str());
  fromDisk.Read(disk, 224);
  EXPECT_EQ(disk.GetStatus(), SorStatusEndOfData);
  // The two blocks can hold different times, which would spoil the byte comparison below for a
  // reason that has nothing to do with reading.
  fromDisk.LDTS = fromMemory.LDTS;  // the time of creation, when the file gave none
  EXPECT_EQ(WriteBlock(fromDisk, 224), WriteBlock(fromMemory, 224));
}

TEST(ZRVParams, ScaleZeroKeepsTheCurrentValue)
{
  for (auto [stored, expected] : {std::pair<uint16_t, uint16_t>{0, 1000}, {2000, 2000}}) {
    auto bytes = BlockBytes(216);
    // Scale is the last field of a revision 216 block, so its two bytes can be replaced at the
    // end, low byte first.
    bytes[bytes.size() - 2] = static_cast<uint8_t>(stored);
    bytes[bytes.size() - 1] = static_cast<uint8_t>(stored >> 8);
    TSorBlockZRVParameters block;
    ASSERT_EQ(ReadBlock(block, bytes, 216), SorStatusOk);
    EXPECT_EQ(block.Scale, expected);
  }
}

TEST(ZRVParams, FLevelAbove100ReadsAs10)
{
  // 150 is out of range and becomes 10, while 100 is the highest value that stands. FLevel10 is
  // the last field at revision 206, hence the patch of the last two bytes.
  for (auto [stored, expected] : {std::pair<int16_t, int16_t>{150, 10}, {100, 100}, {55, 55}}) {
    auto bytes = BlockBytes(206);
    bytes[bytes.size() - 2] = static_cast<uint8_t>(stored);
    bytes[bytes.size() - 1] = static_cast<uint8_t>(stored >> 8);
    TSorBlockZRVParameters block;
    ASSERT_EQ(ReadBlock(block, bytes, 206), SorStatusOk);
    EXPECT_EQ(block.FLevel10, expected);
  }
}

TEST(ZRVParams, NegativeCountAbortsTheRead)
{
  SorTestBytes b;
  // At revision 200 the count of group indices follows the flags directly, so -1 lands in it. The
  // read must throw rather than use it as a size.
  b.Str("ZRVParams").U16(0).I16(-1);
  TSorBlockZRVParameters block;
  EXPECT_THROW(ReadBlock(block, b.bytes, 200), std::bad_alloc);
}

TEST(ZRVParams, NarrowNamesAreWrittenAsWideOnlyWhenTheWideOnesAreEmpty)
{
  TSorBlockZRVParameters narrowOnly;
  narrowOnly.SetTextCount(2);
  narrowOnly.Names[0] = "one";
  narrowOnly.Names[1] = "two";
  TSorBlockZRVParameters back;
  ASSERT_EQ(ReadBlock(back, WriteBlock(narrowOnly, 224), 224), SorStatusOk);
  ASSERT_EQ(back.TNWL, 2);
  // With the wide name empty, the writer widens the narrow one, and the reader then fills both
  // forms from it.
  EXPECT_TRUE(back.WideNames[1].Equals(u"two"));
  EXPECT_STREQ(back.Names[0].c_str(), "one");

  TSorBlockZRVParameters both;
  both.SetTextCount(1);
  both.Names[0] = "narrow";
  both.WideNames[0] = u"wide";
  // The block that already holds two names is read into again: the new content must replace the
  // old.
  ASSERT_EQ(ReadBlock(back, WriteBlock(both, 224), 224), SorStatusOk);
  EXPECT_TRUE(back.WideNames[0].Equals(u"wide"));
}

TEST(ZRVParams, DefaultBlockRoundTrips)
{
  TSorBlockZRVParameters block;
  const auto bytes = WriteBlock(block, 224);
  TSorBlockZRVParameters back;
  ASSERT_EQ(ReadBlock(back, bytes, 224), SorStatusOk);
  EXPECT_EQ(WriteBlock(back, 224), bytes);
  EXPECT_EQ(back.TMM, 1);
  EXPECT_EQ(back.LDTS, block.LDTS);
}

TEST(ZRVParams, TraceKindSearchOrder)
{
  struct Case {
    const char* typ;
    int32_t kind;
  };
  // "ASRL" gives 0 although AS stands first, so RL is looked for before the others. "xxTC" shows
  // that the code may stand anywhere in the text, "tc" that case matters, and the empty text that
  // 0 is the fallback.
  for (const Case& c :
       {Case{"RL", 0}, Case{"AS", 1}, Case{"TC", 2}, Case{"ASRL", 0}, Case{"xxTC", 2}, Case{"", 0}, Case{"tc", 0}}) {
    TSorBlockZRVParameters block;
    block.TYP = c.typ;
    EXPECT_EQ(block.GetTraceKind(), c.kind) << c.typ;
  }
}

TEST(ZRVParams, SetMaxLevel)
{
  TSorBlockZRVParameters block;
  block.SetMaxLevel(-30);
  EXPECT_EQ(block.Scale, 1000);
  // At scale 1000 one count is 0.001 dB, so 30 dB gives 30000.
  EXPECT_EQ(block.MAX, 30000);
  block.SetMaxLevel(-70);
  // 70 dB would need 70000 counts at scale 1000, more than 16 bits hold. At scale 2000 a count is
  // worth 0.002 dB and 35000 is enough.
  EXPECT_EQ(block.Scale, 2000);
  EXPECT_EQ(block.MAX, 35000);
  // Beyond the 16-bit field the depth is held at its end, not wrapped.
  block.SetMaxLevel(-140);
  // Even at scale 2000 a depth of 140 dB would take 70000 counts.
  EXPECT_EQ(block.MAX, 65535);
  block.SetMaxLevel(3);
  // A level above 0 dB has no depth, so it is held at 0 instead of turning negative.
  EXPECT_EQ(block.MAX, 0);
}

TEST(ZRVParams, LinearValueMeetsAtTheJointAndInvertsBack)
{
  TSorBlockZRVParameters block;
  block.MAX = 65000;  // floor -65 dB
  EXPECT_DOUBLE_EQ(block.GetFloor(), -65.0);
  EXPECT_DOUBLE_EQ(block.LinearValue(-65.0), 0.0);
  // Just above the floor the value is a straight line through zero with this slope. Further up it
  // is the power 10^(x/5), with x counted from the floor; at x = 1.50515 both give 2.
  EXPECT_NEAR(block.LinearValue(-65.0 + 0.1), 0.1 * 1.328771237954945, 1e-12);
  // The two pieces meet at 1.50515 dB above the floor.
  EXPECT_NEAR(block.LinearValue(-65.0 + 1.50515), 2.0, 1e-5);
  for (double level : {-64.0, -50.0, -20.0, -3.3, -0.01}) {
    EXPECT_NEAR(block.LevelFromLinear(block.LinearValue(level)), level, 2e-4) << level;
    // The round trip through float gets a tolerance ten times wider, since the linear values carry
    // fewer digits.
    EXPECT_NEAR(block.LevelFromLinear(static_cast<float>(block.LinearValue(level))), level, 2e-3) << level;
  }
  // Levels above 0 dB are not kept: 5 dB comes back as 0.
  EXPECT_DOUBLE_EQ(block.LevelFromLinear(block.LinearValue(5.0)), 0.0);
}

TEST(ZRVParams, BelowFloorFactorExpandsAndMirrors)
{
  TSorBlockZRVParameters block;
  block.MAX = 65000;
  block.Flags = 1 << 12;  // k = 2
  // -70 lies 5 dB below the floor of -65. Doubled downwards that gives -65 - 10 = -75, and
  // mirrored upwards -65 + 10 = -55. Levels above the floor stay as they are.
  EXPECT_DOUBLE_EQ(block.ExpandBelowFloor(-70.0), -75.0);
  EXPECT_DOUBLE_EQ(block.MirrorBelowFloor(-70.0), -55.0);
  EXPECT_DOUBLE_EQ(block.ExpandBelowFloor(-60.0), -60.0);
  EXPECT_FLOAT_EQ(block.MirrorBelowMax(-60.0f), -60.0f);
  // Below the floor the relative level is doubled before the step, and the
  // inverse halves it again.
  EXPECT_NEAR(block.LinearValue(-65.5), -0.5 * 2 * 1.328771237954945, 1e-12);
  // With the second argument set, the doubling is left out, so the result is half of the one
  // above.
  EXPECT_NEAR(block.LinearValue(-65.5, true), -0.5 * 1.328771237954945, 1e-12);
  EXPECT_NEAR(block.LevelFromLinear(block.LinearValue(-66.0)), -66.0, 2e-4);
}

TEST(ZRVParams, FastPowersAndLogarithms)
{
  EXPECT_DOUBLE_EQ(FastPow10Over5(0), 1.0);
  EXPECT_NEAR(FastPow10Over5(5), 10.0, 1e-5);
  EXPECT_NEAR(FastPow10Over5(1.50515), 2.0, 2.0 * 0.0005);
  // 40 dB are a factor of exactly 1e8, so 45 must equal the value at 5 times 1e8, and 125 the same
  // with three such factors.
  EXPECT_DOUBLE_EQ(FastPow10Over5(45), FastPow10Over5(5) * 1e8);
  EXPECT_DOUBLE_EQ(FastPow10Over5(125), FastPow10Over5(5) * 1e8 * 1e8 * 1e8);
  // A trace of group index 0 has infinite distances: the power of an
  // infinite or huge loss is infinite, and NaN stays NaN (it recursed for
  // ever).
  EXPECT_EQ(FastPow10Over5(HUGE_VAL), HUGE_VAL);
  EXPECT_EQ(FastPow10Over5(1e300), HUGE_VAL);
  // 1580 / 5 asks for 10^316, beyond the largest double of about 1.8e308.
  EXPECT_EQ(FastPow10Over5(1580), HUGE_VAL);
  EXPECT_TRUE(std::isnan(FastPow10Over5(std::nan(""))));
  EXPECT_EQ(FastPow10Over5(-HUGE_VAL), 0.0);
  // A negative argument must agree with std::pow to double precision, not just to the tolerance
  // allowed for positive ones.
  EXPECT_DOUBLE_EQ(FastPow10Over5(-3), std::pow(10.0, -3 * 0.2));
  for (double x = 0; x < 40; x += 0.37)
    EXPECT_NEAR(FastPow10Over5(x) / std::pow(10.0, x / 5), 1.0, 1e-3) << x;

  EXPECT_NEAR(FastLog10Times5(10.0f), 5.0f, 1e-4);
  EXPECT_NEAR(FastLog10Times5(1e10f), 50.0f, 1e-3);
  EXPECT_NEAR(FastLog10Times5(3.0f), 5 * std::log10(3.0f), 1e-3);
  for (float x : {2.5f, 17.0f, 999.0f, 4000.0f, 65535.0f, 3e9f})
    EXPECT_NEAR(FastLog10Times5(x), 5 * std::log10(x), 2e-3) << x;
  // Either side of every octave, where the highest bit of the scaled value
  // moves.
  for (int k = 2; k < 31; ++k)
    for (float x : {std::ldexp(1.0f, k) * 0.999f, std::ldexp(1.0f, k), std::ldexp(1.0f, k) * 1.001f})
      EXPECT_NEAR(FastLog10Times5(x), 5 * std::log10(x), 2e-3) << x;
  // Values below the table's range are held at its bottom, not read
  // before it.
  EXPECT_TRUE(std::isfinite(FastLog10Times5(1e-9f)));
  EXPECT_DOUBLE_EQ(TSorBlockZRVParameters::DbToPower(5), FastPow10Over5(5));
}

// Entry i stands for 1 + i/64, so the 65 entries cover one octave with both ends. The products are
// truncated, not rounded: the last, log10(2) x 500000 = 150514.998, must be 150514.
TEST(ZRVParams, LogarithmTableIsTheTruncatedLogarithms)
{
  // The table is written out; every entry must be the one the firmware's
  // formula gives, or every level worked out from a linear value moves.
  for (int i = 0; i < 65; ++i)
    EXPECT_EQ(SorLog10Table[i], static_cast<int32_t>(std::log10(1 + i / 64.0) * 500000)) << i;
}

TEST(ZRVParams, NoiseLevelAndFilterLevel)
{
  TSorBlockZRVParameters block;
  block.SNL = -1000;
  int16_t level = 0;
  // Starting at -1 shows that the call sets the count to 0 itself.
  int32_t repetitions = -1;
  block.GetNoiseLevel(block.TNL, level, repetitions);
  EXPECT_EQ(level, -1000);
  EXPECT_EQ(repetitions, 0);

  block.TNL = 2;
  // Each pair is NAVR, then SNR. The 30 in P is the sum 10 + 20, and the 16 repetitions expected
  // below equal (3 + 5) x NASF 2.
  block.NoiseSteps = {{3, 10}, {5, 20}};
  block.NLSF = 50;  // P = 30 x 50 = 1500, limit trunc(3 x 750) + 5000
  block.NASF = 2;
  block.GetNoiseLevel(2, level, repetitions);
  EXPECT_EQ(level, -1000 + 1500);
  EXPECT_EQ(repetitions, 16);
  // The noise level is now 500 thousandths of a dB, so 0.5 is taken off 2.4.
  EXPECT_NEAR(block.GetFloorLevel(), 2.4 - 0.5, 1e-12);
  block.NLSF = 300;  // P = 9000 reaches the limit 7250: SNL unchanged
  block.GetNoiseLevel(2, level, repetitions);
  EXPECT_EQ(level, -1000);

  EXPECT_DOUBLE_EQ(block.GetFilterLevel(), 1.0);
  block.Flags = (1 << 5) | (1 << 6);
  EXPECT_DOUBLE_EQ(block.GetFilterLevel(), 4.0);
  block.FLevel10 = 25;
  EXPECT_DOUBLE_EQ(block.GetFLevel(), 2.5);
}

TEST(ZRVParams, AssignIsDeep)
{
  TSorBlockZRVParameters source;
  ASSERT_EQ(ReadBlock(source, BlockBytes(224), 224), SorStatusOk);
  TSorBlockZRVParameters copy;
  copy.Assign(&source);
  EXPECT_EQ(WriteBlock(copy, 224), WriteBlock(source, 224));
  // The list, the text and the byte array are changed in the source after copying; storage shared
  // between the two blocks would let the changes through.
  source.MC[0] = 1;
  source.Names[0] = "changed";
  source.Fingerprint[0] = 0;
  EXPECT_EQ(copy.MC[0], 7000);
  EXPECT_STREQ(copy.Names[0].c_str(), "alpha");
  EXPECT_EQ(copy.Fingerprint[0], 0xA0);
}

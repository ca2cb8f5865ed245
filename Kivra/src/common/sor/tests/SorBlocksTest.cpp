// The blocks: sizes, revision rules, headers, conversions and dumps.
#include <gtest/gtest.h>

#include <sstream>

#include "KivraTestBytes.h"
#include "common/sor/SorBlockCrc.h"
#include "common/sor/SorBlockDataPoints.h"
#include "common/sor/SorBlockFixedParameters.h"
#include "common/sor/SorBlockGeneralParameters.h"
#include "common/sor/SorBlockKeyEvents.h"
#include "common/sor/SorBlockLinkParameters.h"
#include "common/sor/SorBlockMap.h"
#include "common/sor/SorBlockSpecial.h"
#include "common/sor/SorBlockSupplierParameters.h"
#include "common/sor/SorBlockZrvParameters.h"
#include "common/sor/SorFileException.h"
#include "common/sor/crcutils.h"
#include "common/util/KivraAssert.h"

using namespace Quendor::Sor;

namespace {

// Writes one block alone into an empty memory file, so sizes and byte offsets in the tests count
// from the start of that block. From revision 200 on this includes its id with the closing zero.
std::vector<uint8_t> written(const SorBlock& block, uint16_t revision)
{
  MemorySorFile file;
  block.write(file, revision);
  return file.buffer();
}

// The block to read into can be passed preset, which lets a test tell a field that was read from
// one that was left alone.
template <typename Block>
Block readBack(const std::vector<uint8_t>& bytes, uint16_t revision, Block block = Block())
{
  MemorySorFile file(bytes);
  block.read(file, revision);
  return block;
}

// The handler receives no context argument, so what it records has to live in a variable shared by
// the tests. Only the expression is kept; the source name is dropped.
std::vector<std::string> s_assertions;
void recordAssertion(const char* expression, const char*) { s_assertions.push_back(expression); }

// Redirects assertion reports for its lifetime and puts the former handler back at the end, also
// when an ASSERT leaves the test early. Create it before the call that should report; each new
// recorder starts with an empty list.
struct AssertionRecorder {
  AssertionRecorder()
  {
    s_assertions.clear();
    previous = Quendor::setAssertionHandler(recordAssertion);
  }
  ~AssertionRecorder() { Quendor::setAssertionHandler(previous); }
  Quendor::AssertionHandler previous;
};

// Two groups with different spacing, so conversions have to cross a boundary. DS / 10000 is the
// time per point: 100 points at 2.5 run from 1000 to 1250, then 50 points at 5 run to 1500.
SorBlockFixedParameters twoGroups()
{
  SorBlockFixedParameters f;
  f.AO = 1000;
  f.TPW = 2;
  f.NPPW = {100, 50};
  f.DS = {25000, 50000};
  f.PWU = {10, 100};
  return f;
}

}  // namespace

// Pins the size of blocks that hold only their defaults. DataPts with three points shows the sum:
// header 8, total 4, group count 2, group size 4, scale factor 2 and 3 * 2 for the points give 26.
// At revision 100 the id header is absent, so Cksum shrinks from 8 to 2.
TEST(KivraSorBlocks, SizesOfNewBlocks)
{
  struct Case {
    const char* name;
    uint64_t size;
    uint64_t expected;
  };
  SorBlockKeyEvents oneEvent;
  oneEvent.events.emplace_back();
  SorBlockDataPoints threePoints;
  threePoints.groups.push_back(KivraTestGroup(1000, {0, 1000, 65535}));
  const Case cases[] = {
      {"GenParams 200", SorBlockGeneralParameters().getSize(200), 40},
      {"GenParams 100", SorBlockGeneralParameters().getSize(100), 24},
      {"SupParams 200", SorBlockSupplierParameters().getSize(200), 24},
      {"KeyEvents 200", oneEvent.getSize(200), 78},
      {"DataPts 200", threePoints.getSize(200), 26},
      {"ZRVParams 206", SorBlockZrvParameters().getSize(206), 75},
      {"ZRVParams 200", SorBlockZrvParameters().getSize(200), 49},
      {"Cksum 200", SorBlockCrc().getSize(200), 8},
      {"Cksum 100", SorBlockCrc().getSize(100), 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.size, c.expected) << c.name;

  // The element sizes are checked on written bytes. An event is 20 bytes shorter in issue 1
  // because its five 4-byte ML positions are missing there.
  MemorySorFile eventBytes;
  SorBlockKeyEventsElement().write(eventBytes, 200);
  EXPECT_EQ(eventBytes.buffer().size(), 44u);
  MemorySorFile issue1Event;
  SorBlockKeyEventsElement().write(issue1Event, 100);
  EXPECT_EQ(issue1Event.buffer().size(), 24u);
  MemorySorFile landmark;
  SorBlockLinkParametersElement().write(landmark, 200);
  EXPECT_EQ(landmark.buffer().size(), 34u);
  EXPECT_EQ(landmark.buffer()[2], '?');
  EXPECT_EQ(landmark.buffer()[3], 0);
}

// Checks the bytes of a Map against a hand-built one. Its size covers itself only: 4 + 8 for
// header and fixed fields, 16 for GenParams and 12 for Cksum give 40, and the count 3 includes the
// Map. Without the header, issue 1 needs 36.
TEST(KivraSorBlocks, MapLayout)
{
  SorBlockMap map;
  map.setRevision(200);
  map.onRevisionChanged(200);
  map.addBlock("GenParams", 200, 100);
  map.addBlock("Cksum", 200, 8);
  KivraTestBytes expected;
  expected.str("Map").u16(200).u32(40).u16(3).str("GenParams").u16(200).u32(100).str("Cksum").u16(200).u32(8);
  EXPECT_EQ(written(map, 200), expected.bytes);

  SorBlockMap issue1;
  issue1.setRevision(100);
  issue1.addBlock("GenParams", 100, 100);
  issue1.addBlock("Cksum", 100, 2);
  EXPECT_EQ(issue1.getMapSize(), 36u);
  EXPECT_EQ(written(issue1, 100).size(), 36u);
}

// Compares the revision stored in the Map with the 209 passed to read: 100 and 209 are accepted,
// while 300, with a higher major number, throws. The Map's own entry is element 0 and takes over
// the stored revision, not the argument.
TEST(KivraSorBlocks, MapRevisionRules)
{
  for (uint16_t revision : {100, 209, 300}) {
    KivraTestBytes bytes;
    bytes.str("Map").u16(revision).u32(12).u16(1);
    MemorySorFile file(bytes.bytes);
    SorBlockMap map;
    if (revision == 300) {
      EXPECT_THROW(map.read(file, 209), SorFileException);
    } else {
      map.read(file, 209);
      EXPECT_EQ(map.getElement(0).revision, revision);
    }
  }
  // Without the header the same map reads.
  KivraTestBytes issue1;
  // Size 8 instead of 12, as the four bytes of "Map" and its zero are gone.
  issue1.u16(100).u32(8).u16(1);
  MemorySorFile file(issue1.bytes);
  SorBlockMap map;
  map.read(file, 209);
  EXPECT_EQ(map.getElement(0).revision, 100);
  EXPECT_EQ(map.getCount(), 1u);
}

// Reads at revision 200 a body that has no id header. The block has to notice this and start at
// the first byte; otherwise the texts would shift. Supplier fields are the same in both issues, so
// the read ends exactly at the end of the body.
TEST(KivraSorBlocks, HeaderMissingReadsFromTheFirstByte)
{
  const std::vector<uint8_t> body = written(SorBlockSupplierParameters(), 100);  // no header
  MemorySorFile file(body);
  SorBlockSupplierParameters block;
  block.SN = "changed";
  block.read(file, 200);
  EXPECT_EQ(block.SN, " ");
  EXPECT_EQ(file.tell(), body.size());
}

// A block of an unknown major revision changes neither its fields nor the file position, so moving
// on to the next block is left to the caller.
TEST(KivraSorBlocks, NewerMajorRevisionIsSkipped)
{
  MemorySorFile file(written(SorBlockSupplierParameters(), 200));
  SorBlockSupplierParameters block;
  block.SN = "kept";
  block.read(file, 300);
  EXPECT_EQ(block.SN, "kept");
  EXPECT_EQ(file.tell(), 0u);
}

// The checksum covers all bytes written before it. In issue 1 these are just "abc", whose sum
// 0x514A is stored low byte first, as 4A 51.
TEST(KivraSorBlocks, ChecksumBlockStoresTheRunningCrc)
{
  MemorySorFile issue1;
  issue1.writeBytes("abc", 3);
  SorBlockCrc().write(issue1, 100);
  EXPECT_EQ(issue1.buffer()[3], 0x4A);
  EXPECT_EQ(issue1.buffer()[4], 0x51);

  MemorySorFile issue2;
  issue2.writeBytes("abc", 3);
  SorBlockCrc().write(issue2, 200);
  uint16_t crc = 0xFFFF;
  // In issue 2 the sum also covers the block's own header: 3 bytes of "abc" and 6 of "Cksum" with
  // its zero make 9, and the result follows at offsets 9 and 10.
  updateCrc16(crc, issue2.buffer().data(), 9);
  EXPECT_EQ(issue2.buffer()[9] | (issue2.buffer()[10] << 8), crc);
}

// copyTo transfers the contents but not the revision: the target still reports 0, although both
// write the same bytes when given the same revision.
TEST(KivraSorBlocks, CopyToGivesEqualFileForms)
{
  SorBlockGeneralParameters source;
  source.setRevision(200);
  source.CID = "cable";
  source.FT = 653;
  SorBlockGeneralParameters target;
  source.copyTo(target);
  EXPECT_EQ(written(source, 200), written(target, 200));
  EXPECT_EQ(target.getRevision(), 0);
}

// The fiber type is missing from issue 1, so the 655 written is lost and the reader keeps the 652
// of a new block.
TEST(KivraSorBlocks, GeneralParametersRevisions)
{
  SorBlockGeneralParameters issue1;
  issue1.FT = 655;
  const auto read = readBack(written(issue1, 100), 100, SorBlockGeneralParameters());
  EXPECT_EQ(read.FT, 652);  // not in an issue-1 file: kept

  SorBlockGeneralParameters odd;
  // The length is given because a string built from the literal alone would stop at the zero. The
  // condition code is a two-byte field and has to survive with that zero.
  odd.CDF = std::string("B\0", 2);
  const auto bytes = written(odd, 200);
  const auto back = readBack(bytes, 200, SorBlockGeneralParameters());
  EXPECT_EQ(back.CDF, std::string("B\0", 2));
  EXPECT_EQ(written(back, 200), bytes);
}

// Conversions over both groups. Point 120 lies 20 points into the second group: 1250 + 20 * 5 =
// 1350, and the way back gives 120.
TEST(KivraSorBlocks, FixedParametersConversions)
{
  const SorBlockFixedParameters f = twoGroups();
  EXPECT_EQ(f.getTotalPoints(), 150);
  // 100 and 150 are the group ends; a point beyond the last, such as 200, stays at the end time
  // 1500.
  const std::pair<int32_t, double> times[] = {{0, 1000},   {40, 1100},  {100, 1250},
                                              {120, 1350}, {150, 1500}, {200, 1500}};
  for (const auto& [point, time] : times)
    EXPECT_DOUBLE_EQ(f.pointToTime(point), time) << point;
  // A time before AO gives -1, not point 0, while a time after the end gives the total number of
  // points.
  const std::pair<double, double> points[] = {{999, -1}, {1100, 40}, {1350, 120}, {1500, 150}, {1600, 150}};
  for (const auto& [time, point] : points)
    EXPECT_DOUBLE_EQ(f.timeToPoint(time), point) << time;
  // Outside the trace the nearest group counts: 900 takes the first pulse width and 1600 the last.
  const std::pair<double, double> widths[] = {{900, 10}, {1100, 10}, {1350, 100}, {1600, 100}};
  for (const auto& [time, width] : widths)
    EXPECT_DOUBLE_EQ(f.getPulseWidthAtTime(time), width) << time;
}

// With no groups each point maps to AO and each time from AO on maps to point 0; earlier times
// still give -1. The count TPW decides, not the arrays, which are not empty in a new block.
TEST(KivraSorBlocks, FixedParametersWithoutGroups)
{
  SorBlockFixedParameters f;  // TPW 0, three-entry arrays
  f.AO = 500;
  EXPECT_EQ(f.getTotalPoints(), 0);
  EXPECT_DOUBLE_EQ(f.pointToTime(7), 500);
  EXPECT_DOUBLE_EQ(f.timeToPoint(499), -1);
  EXPECT_DOUBLE_EQ(f.timeToPoint(500), 0);
  EXPECT_DOUBLE_EQ(f.timeToPoint(900), 0);
  // No pulse width at all: 0, not a read before the array.
  EXPECT_DOUBLE_EQ(f.getPulseWidthAtTime(500), 0);
  // A negative count has to act like 0 and must not serve as an index.
  f.TPW = -3;
  EXPECT_DOUBLE_EQ(f.getPulseWidthAtTime(500), 0);
}

// The count controls how many array entries are written, whatever the arrays hold. With TPW 0 the
// three default entries stay out, and reading back leaves PWU empty.
TEST(KivraSorBlocks, UnfilledFixedParametersWriteTheirCount)
{
  SorBlockFixedParameters f;
  const auto bytes = written(f, 200);
  const auto back = readBack(bytes, 200, SorBlockFixedParameters());
  EXPECT_EQ(back.TPW, 0);
  EXPECT_TRUE(back.PWU.empty());
  EXPECT_EQ(bytes.size(), f.getSize(200));
  // Header 10, then 4+2+2+4+4+2, no entries, then the rest.
  EXPECT_EQ(bytes.size(), 10u + 18 + 4 + 2 + 4 + 2 + 4 + 4 + 4 + 2 + 2 + 2 + 2 + 2 + 2 + 2 + 16);
  // An array shorter than the count is written with zeros to the count.
  f.TPW = 2;
  // PWU has one entry too few and is padded to {10, 0}; NPPW still has its default entries and is
  // cut to two.
  f.PWU = {10};
  const auto padded = readBack(written(f, 200), 200, SorBlockFixedParameters());
  EXPECT_EQ(padded.PWU, (std::vector<int16_t>{10, 0}));
  EXPECT_EQ(padded.NPPW.size(), 2u);
}

// Patches the group count of a valid block to 0x8000, which is -32768 as a signed 16-bit number.
// The read must throw, and the block must not keep a count that reports points.
TEST(KivraSorBlocks, FixedParametersNegativeCountFails)
{
  SorBlockFixedParameters f;
  f.TPW = 1;
  f.PWU = {10};
  f.DS = {1};
  f.NPPW = {1};
  auto bytes = written(f, 200);
  // TPW lies after the header (10), DTS, UD, AW, AO, AOD.
  bytes[10 + 16] = 0x00;
  bytes[10 + 17] = 0x80;
  MemorySorFile file(bytes);
  SorBlockFixedParameters back;
  EXPECT_THROW(back.read(file, 200), SorFileException);
  EXPECT_EQ(back.getTotalPoints(), 0);
}

// Pins the exact text of the dump, including the NPPW line, whose colon comes before the label.
TEST(KivraSorBlocks, FixedParametersDump)
{
  SorBlockFixedParameters f;
  f.TPW = 1;
  f.PWU = {10};
  f.DS = {25000};
  f.NPPW = {100};
  std::ostringstream out;
  f.dump(out);
  const std::string text = out.str();
  EXPECT_NE(text.find("\nPWU[0]: 10\n"), std::string::npos);
  EXPECT_NE(text.find("\nDS[0]: 25000\n"), std::string::npos);
  EXPECT_NE(text.find("\n: NPPW[0]100\n"), std::string::npos);
  // rfind with start 0 can match only at the very beginning, so this tests the first line.
  EXPECT_EQ(text.rfind("Fixed Parameters\n", 0), 0u);
}

// In issue 1 the ML positions are not written and come back as zeros, while EPT survives; issue 2
// keeps both.
TEST(KivraSorBlocks, KeyEventsRevisionsAndDefaults)
{
  SorBlockKeyEvents block;
  SorBlockKeyEventsElement event;
  event.ML = {1, 2, 3, 4, 5};
  event.EPT = 77;
  block.events.push_back(event);
  const auto issue1 = readBack(written(block, 100), 100, SorBlockKeyEvents());
  ASSERT_EQ(issue1.getTnke(), 1);
  EXPECT_EQ(issue1.events[0].ML, (std::array<int32_t, 5>{}));
  EXPECT_EQ(issue1.events[0].EPT, 77);
  const auto issue2 = readBack(written(block, 200), 200, SorBlockKeyEvents());
  EXPECT_EQ(issue2.events[0].ML, event.ML);

  AssertionRecorder recorder;
  // One past the only event: the call reports an assertion and returns an event with default
  // values, so callers get a usable object and no exception.
  const SorBlockKeyEventsElement missing = issue2.getKeyEvent(1);
  EXPECT_EQ(missing.EN, 1);
  EXPECT_EQ(missing.EC, "0F9999");
  EXPECT_EQ(missing.LMT, "2P");
  EXPECT_EQ(missing.CMT, " ");
  EXPECT_EQ(s_assertions, std::vector<std::string>{"index < getTnke()"});
}

// The list of landmark numbers is built while reading and keeps the file order; the input 3, 1, 2
// would reveal sorting.
TEST(KivraSorBlocks, LandmarkNumbersAfterRead)
{
  SorBlockLinkParameters block;
  for (int16_t n : {3, 1, 2}) {
    block.landmarks.emplace_back();
    block.landmarks.back().LMN = n;
  }
  const auto back = readBack(written(block, 200), 200, SorBlockLinkParameters());
  EXPECT_EQ(back.m_LandmarkNumbers, (std::vector<int16_t>{3, 1, 2}));
}

TEST(KivraSorBlocks, DataPointLevels)
{
  SorBlockDataPoints block;
  block.groups.push_back(KivraTestGroup(1000, {0, 1000, 65535}));
  EXPECT_EQ(block.getTndp(), 3);
  const std::pair<uint32_t, double> levels[] = {{0, 0}, {1, -1.0}, {2, -65.535}, {3, 0}, {4, -65.5}};
  for (const auto& [index, level] : levels)
    EXPECT_DOUBLE_EQ(block.getLevel(index), level) << index;

  double low = 1, high = 1;
  int32_t lowAt = -1, highAt = -1;
  block.getMinMax(0, 3, &low, &high, &lowAt, &highAt);
  EXPECT_DOUBLE_EQ(low, -65.535);
  EXPECT_EQ(lowAt, 2);
  EXPECT_DOUBLE_EQ(high, 0);
  EXPECT_EQ(highAt, 0);
  // Equal bounds still yield the level of that one point and its index.
  block.getMinMax(1, 1, &low, &high, &lowAt, &highAt);
  EXPECT_DOUBLE_EQ(low, -1.0);
  EXPECT_DOUBLE_EQ(high, -1.0);
  EXPECT_EQ(lowAt, 1);

  SorBlockDataPoints none;
  low = 5;
  // An empty block leaves the output variable untouched, and the outputs that are not wanted may
  // be left out.
  none.getMinMax(0, 0, &low);
  EXPECT_EQ(low, 5);

  AssertionRecorder recorder;
  block.getMinMax(2, 4, &low);
  EXPECT_EQ(s_assertions, std::vector<std::string>{"(numFrom <= numTo) && (numTo <= getTndp())"});
}

// Indices run on across groups: 120 is entry 20 of the second group and uses that group's factor
// 2000, which gives -2.468.
TEST(KivraSorBlocks, DataPointGroupsAndStoredTotal)
{
  SorBlockDataPoints block;
  std::vector<uint16_t> second(50, 0);
  second[20] = 1234;
  block.groups.push_back(KivraTestGroup(1000, std::vector<uint16_t>(100, 1)));
  block.groups.push_back(KivraTestGroup(2000, second));
  EXPECT_DOUBLE_EQ(block.getLevel(120), -1234 * 0.001 * 2000 * 0.001);

  KivraTestBytes bytes;
  // The stored total says 5, but the only group has 3 points. The group decides, and writing the
  // block again replaces the total. 0xFFFF is read as the signed factor -1.
  bytes.str("DataPts").u32(5).u16(1).u32(3).u16(0xFFFF).u16(1).u16(2).u16(3);
  const auto back = readBack(bytes.bytes, 200, SorBlockDataPoints());
  EXPECT_EQ(back.getTndp(), 3);
  EXPECT_GT(back.getLevel(1), 0);  // SF -1 turns levels positive
  const auto again = written(back, 200);
  // Offset 8 follows "DataPts" and its zero and holds the lowest byte of the total.
  EXPECT_EQ(again[8], 3);  // TNDP written as the real count
}

// The first total is printed in decimal as 12. Printing the points switches the stream to
// hexadecimal and it stays so, which is why the second group's total of 12 appears as c. Ten
// values fill a line.
TEST(KivraSorBlocks, DataPointDumpStaysHexadecimal)
{
  SorBlockDataPoints block;
  block.groups.push_back(KivraTestGroup(1000, std::vector<uint16_t>(12, 0xAB)));
  block.groups.push_back(KivraTestGroup(1000, std::vector<uint16_t>(12, 1)));
  std::ostringstream out;
  block.dump(out);
  const std::string text = out.str();
  EXPECT_NE(text.find("Total: 12\n"), std::string::npos);
  EXPECT_NE(text.find("Total: c\n"), std::string::npos);
  EXPECT_NE(text.find("ab ab ab ab ab ab ab ab ab ab\n"), std::string::npos);
}

// Compares reading at 200 and 206. At 200 the later fields are not in the file, so DeltaOwt keeps
// the -1 preset in the target and the other checked fields keep their defaults. At 206 a second
// measurement mode also comes back, and writing again gives the same bytes.
TEST(KivraSorBlocks, MakerBlockRevisions)
{
  SorBlockZrvParameters source;
  source.DeltaOwt[0] = 5;
  source.LinearPowerOffset = 9;
  source.Temperature = 21;
  source.FilterLevel = 7;
  source.WavelengthLinks = {"1310"};
  source.MeasurementModes[0].NumberOfDataPoints = 100;
  SorBlockZrvParameters target;
  target.DeltaOwt[0] = -1;
  const auto read200 = readBack(written(source, 200), 200, target);
  EXPECT_EQ(read200.DeltaOwt[0], -1);
  EXPECT_EQ(read200.LinearPowerOffset, 0);
  EXPECT_EQ(read200.Temperature, 0);
  EXPECT_TRUE(read200.WavelengthLinks.empty());
  EXPECT_EQ(read200.MeasurementModes[0].NumberOfDataPoints, 0);
  EXPECT_FALSE(read200.isEmpty());  // read from a file: present

  source.MeasurementModes.push_back(ZrvMeasurementMode{});
  source.MeasurementModes[1].Undefined2 = 200;
  source.MeasurementModes[1].Undefined3 = 5;
  source.SnrInfo.push_back({0x80, 0x10});
  const auto bytes = written(source, 206);
  const auto read206 = readBack(bytes, 206, SorBlockZrvParameters());
  EXPECT_EQ(read206.MeasurementModes.size(), 2u);
  EXPECT_EQ(read206.MeasurementModes[1].Undefined2, 200);
  EXPECT_EQ(read206.MeasurementModes[1].Undefined3, 5);
  EXPECT_EQ(written(read206, 206), bytes);
  const std::vector<uint8_t> snr = {0x80, 0x10};
  // The two SNR bytes must stand next to each other and unchanged in the output.
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), snr.begin(), snr.end()), bytes.end());
}

// On reading, the stored level 150 is replaced by 10, while 100 and the negative -5 pass
// unchanged, so the limit itself still counts as valid.
TEST(KivraSorBlocks, MakerBlockFilterLevel)
{
  const std::pair<int16_t, int16_t> cases[] = {{150, 10}, {100, 100}, {-5, -5}};
  for (const auto& [stored, read] : cases) {
    SorBlockZrvParameters block;
    block.FilterLevel = stored;
    EXPECT_EQ(readBack(written(block, 206), 206, SorBlockZrvParameters()).FilterLevel, read) << stored;
  }
  SorBlockZrvParameters fresh;
  EXPECT_TRUE(fresh.isEmpty());
  // Setting the scale factor is enough to make a new block count as present.
  fresh.setAveragingScaleFactor(16);
  EXPECT_FALSE(fresh.isEmpty());
  EXPECT_EQ(fresh.getAveragingScaleFactor(), 16);
}

// A block of unknown content is kept as raw bytes, its id header included, and written back
// unchanged. Revision 65535 shows that it does not skip newer revisions as the known blocks do.
TEST(KivraSorBlocks, SpecialBlockKeepsItsBytes)
{
  KivraTestBytes bytes;
  bytes.str("ABC");
  // Fills up to 100 bytes with a pattern that wraps at 256: offset 4 gets 28 and offset 37 gets 3.
  while (bytes.bytes.size() < 100)
    bytes.bytes.push_back(static_cast<uint8_t>(bytes.bytes.size() * 7));
  SorBlockSpecial block("ABC", 100);
  MemorySorFile file(bytes.bytes);
  block.read(file, 65535);
  EXPECT_EQ(block.m_Data, bytes.bytes);
  EXPECT_EQ(written(block, 200), bytes.bytes);
  std::ostringstream out;
  block.dump(out);
  EXPECT_EQ(out.str(), "Special Block\nSize: 100\n");

  // One byte more than the file holds: the read throws and does not deliver a short block.
  SorBlockSpecial tooLong("ABC", 101);
  MemorySorFile shortFile(bytes.bytes);
  EXPECT_THROW(tooLong.read(shortFile, 200), SorFileException);
}

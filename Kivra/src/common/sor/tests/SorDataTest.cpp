// Whole files: reading by the Map, writing back, policies, copies and the
// trace arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "KivraTestBytes.h"
#include "common/sor/DiskSorFile.h"
#include "common/sor/SorFileException.h"
#include "common/sor/SorTextHelpers.h"
#include "common/sor/VirtualSorFile.h"
#include "common/sor/ZrvSorData.h"
#include "common/sor/crcutils.h"
#include "standin/path.h"

using namespace Quendor::Sor;

namespace {

std::vector<std::string> mapIds(const std::vector<uint8_t>& file)
{
  MemorySorFile stream(file);
  SorBlockMap map;
  map.read(stream, 209);
  std::vector<std::string> ids;
  for (size_t i = 1; i < map.getCount(); ++i)
    ids.push_back(map.getElement(i).id);
  return ids;
}

std::string readError(SorDataBase& trace, const std::vector<uint8_t>& bytes)
{
  try {
    KivraTestRead(trace, bytes);
  } catch (const SorFileException& e) {
    return e.what();
  }
  return "";
}

// The file with the CRC of its bytes as its checksum value.
std::vector<uint8_t> withChecksum(std::vector<uint8_t> file)
{
  uint16_t crc = 0xFFFF;
  updateCrc16(crc, file.data(), file.size() - 2);
  file[file.size() - 2] = static_cast<uint8_t>(crc & 0xFF);
  file[file.size() - 1] = static_cast<uint8_t>(crc >> 8);
  return file;
}

KivraTestBlock fooBlock()
{
  KivraTestBytes foo;
  foo.str("Foo").u32(0xDEADBEEF).u16(7);
  return {"Foo", 200, foo.bytes};
}

}  // namespace

TEST(KivraSorData, NewContainerOrder)
{
  ZrvSorData trace;
  std::vector<std::string> ids;
  for (const SorBlock* block : trace.getBlocks())
    ids.push_back(block->getID());
  EXPECT_EQ(ids, (std::vector<std::string>{"GenParams", "SupParams", "FxdParams", "KeyEvents", "LnkParams", "DataPts",
                                           "ZRVParams", "Cksum"}));
}

TEST(KivraSorData, IssueTwoAndOneFilesReadAndWriteBack)
{
  for (uint16_t revision : {200, 100}) {
    const auto file = withChecksum(KivraTestStandardFile(revision));
    ZrvSorData trace;
    KivraTestRead(trace, file);
    EXPECT_EQ(trace.getFileRevision(), revision);
    EXPECT_EQ(trace.GenParams.CID, "C1");
    EXPECT_EQ(trace.DataPts.getTndp(), 5);
    EXPECT_TRUE(trace.KeyEvents.isEmpty());
    EXPECT_TRUE(trace.ZRVParams.isEmpty());
    const auto again = KivraTestWrite(trace);
    EXPECT_EQ(mapIds(again), (std::vector<std::string>{"GenParams", "SupParams", "FxdParams", "DataPts", "Cksum"}));
    // Every byte is the same, the recomputed checksum included.
    ASSERT_EQ(again.size(), file.size()) << revision;
    EXPECT_TRUE(std::equal(file.begin(), file.end(), again.begin())) << revision;
    EXPECT_EQ(trace.getFileSize(), again.size());
    // The stored checksum is the CRC of everything before it.
    uint16_t crc = 0xFFFF;
    updateCrc16(crc, again.data(), again.size() - 2);
    EXPECT_EQ(again[again.size() - 2] | (again.back() << 8), crc);
  }
}

// A stored value that fits neither CRC is read, reported and kept by a
// rewrite of the unchanged trace; a changed trace gets the fresh CRC.
TEST(KivraSorData, ChecksumThatDiffersIsReadAndKeptWhenUnchanged)
{
  const auto good = withChecksum(KivraTestStandardFile(200));
  ZrvSorData matching;
  KivraTestRead(matching, good);
  EXPECT_TRUE(matching.getChecksumCheck().present);
  EXPECT_FALSE(matching.getChecksumCheck().differs());

  auto damaged = good;
  damaged[damaged.size() - 12] ^= 0x01;  // a data point
  ZrvSorData trace;
  KivraTestRead(trace, damaged);
  const SorChecksumCheck& check = trace.getChecksumCheck();
  ASSERT_TRUE(check.present);
  EXPECT_TRUE(check.differs());
  EXPECT_EQ(check.stored, good[good.size() - 2] | (good.back() << 8));
  uint16_t crc = 0xFFFF;
  updateCrc16(crc, damaged.data(), damaged.size() - 2);
  EXPECT_EQ(check.computed, crc);
  EXPECT_EQ(KivraTestWrite(trace), damaged);

  trace.GenParams.CID = "C2";
  const auto changed = KivraTestWrite(trace);
  ZrvSorData again;
  KivraTestRead(again, changed);
  EXPECT_FALSE(again.getChecksumCheck().differs());
  EXPECT_EQ(again.GenParams.CID, "C2");
}

TEST(KivraSorData, UnknownBlockKeptBeforeChecksum)
{
  const auto file = KivraTestFile(200, {KivraTestGenParams(200), KivraTestSupParams(200), KivraTestFxdParams(200, 3),
                                        KivraTestDataPts(200, {1, 2, 3}), fooBlock(), KivraTestCksum(200)});
  ZrvSorData trace;
  KivraTestRead(trace, file);
  trace.setAveragesCount(3);  // scale factor 1 stays: the maker block is still empty
  const auto again = KivraTestWrite(trace);
  EXPECT_EQ(mapIds(again),
            (std::vector<std::string>{"GenParams", "SupParams", "FxdParams", "DataPts", "Foo", "Cksum"}));
  const auto foo = fooBlock().bytes;
  EXPECT_NE(std::search(again.begin(), again.end(), foo.begin(), foo.end()), again.end());

  // With the maker block present it comes between DataPts and Foo.
  trace.ZRVParams.setAveragingScaleFactor(2);
  EXPECT_EQ(mapIds(KivraTestWrite(trace)),
            (std::vector<std::string>{"GenParams", "SupParams", "FxdParams", "DataPts", "ZRVParams", "Foo", "Cksum"}));
}

TEST(KivraSorData, MapEdgeCases)
{
  // A size-0 entry creates nothing; bytes between and after blocks are ignored.
  auto gen = KivraTestGenParams(200);
  auto sup = KivraTestSupParams(200);
  sup.bytes.insert(sup.bytes.end(), {9, 9, 9});  // skipped by the size
  auto file = KivraTestFile(200, {gen, {"Empty", 200, {}}, sup, KivraTestCksum(200)});
  file.insert(file.end(), {1, 2, 3, 4});
  ZrvSorData trace;
  KivraTestRead(trace, file);
  EXPECT_EQ(trace.SupParams.OT, "other");
  EXPECT_EQ(trace.getBlock("Empty"), nullptr);

  // Only Cksum: every block keeps its defaults.
  ZrvSorData onlyCrc;
  KivraTestRead(onlyCrc, KivraTestFile(200, {KivraTestCksum(200)}));
  EXPECT_EQ(onlyCrc.GenParams.CID, " ");

  // Map revision 300: nothing is read.
  ZrvSorData newer;
  EXPECT_EQ(readError(newer, KivraTestFile(300, {KivraTestGenParams(200)})), "Block ID error");
  EXPECT_EQ(newer.GenParams.CID, " ");

  // A block at 300 is skipped and keeps its content; the read goes on.
  auto gen300 = KivraTestGenParams(200);
  gen300.revision = 300;
  ZrvSorData skipped;
  skipped.GenParams.CID = "before";
  KivraTestRead(skipped, KivraTestFile(200, {gen300, KivraTestSupParams(200)}));
  EXPECT_EQ(skipped.GenParams.CID, "before");
  EXPECT_EQ(skipped.SupParams.SN, "Maker");
}

TEST(KivraSorData, MapListingItselfIsSkipped)
{
  auto file = KivraTestFile(200, {{"Map", 200, {1, 2, 3, 4}}, KivraTestGenParams(200), KivraTestCksum(200)});
  ZrvSorData trace;
  KivraTestRead(trace, file);
  EXPECT_EQ(trace.GenParams.CID, "C1");
  EXPECT_EQ(mapIds(KivraTestWrite(trace)), (std::vector<std::string>{"GenParams", "SupParams", "FxdParams", "Cksum"}));
}

TEST(KivraSorData, TruncatedFiles)
{
  const auto file = KivraTestStandardFile(200, 50);
  // Cut inside the checksum: tolerated.
  ZrvSorData inCrc;
  EXPECT_EQ(readError(inCrc, std::vector<uint8_t>(file.begin(), file.end() - 1)), "");
  EXPECT_EQ(inCrc.DataPts.getTndp(), 50);
  // Cut inside the data points: the read ends.
  ZrvSorData inData;
  EXPECT_EQ(readError(inData, std::vector<uint8_t>(file.begin(), file.end() - 8 - 40)), "File read error");
}

TEST(KivraSorData, BlockBeyondTheEndDoesNotGrowTheStream)
{
  KivraTestBlock far{"Far", 200, std::vector<uint8_t>(16, 1)};
  auto file = KivraTestFile(200, {KivraTestGenParams(200), far});
  // Make the GenParams entry claim 3 GB so that Far lies far beyond the end.
  const size_t genEntry = 4 + 2 + 4 + 2 + 10 + 2;
  file[genEntry] = 0x00;
  file[genEntry + 1] = 0x00;
  file[genEntry + 2] = 0x00;
  file[genEntry + 3] = 0xC0;
  ZrvSorData trace;
  MemorySorFile stream(file);
  EXPECT_THROW(trace.read(stream), SorFileException);
  EXPECT_EQ(stream.buffer().size(), file.size());
}

TEST(KivraSorData, DiskBlockBeyondTheEnd)
{
  KivraTestFolder folder;
  auto file = KivraTestFile(200, {KivraTestGenParams(200), KivraTestCksum(200)});
  file.resize(file.size() - 30);  // GenParams and Cksum cut
  const auto path = folder.path() / "cut.sor";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  ZrvSorData trace;
  try {
    trace.read(win::ToWindowsPath(path));
    FAIL();
  } catch (const SorFileException& e) {
    EXPECT_STREQ(e.what(), "File read error");
  }
  EXPECT_THROW(trace.read(win::ToWindowsPath(folder.path() / "none.sor")), SorFileException);
}

TEST(KivraSorData, WriteToPathReplacesWholeOrNothing)
{
  KivraTestFolder folder;
  const auto path = folder.path() / "trace.sor";
  const std::u16string windowsPath = win::ToWindowsPath(path);
  ZrvSorData trace;
  KivraTestRead(trace, KivraTestStandardFile(200));
  trace.write(windowsPath);
  const auto first = KivraTestLoad(path);
  EXPECT_EQ(first.size(), trace.getFileSize());

  // A block that fails while being written leaves the old file as it was.
  class FailingBlock : public SorBlock {
  public:
    uint16_t getMaxRevision() const override { return 209; }
    std::string getID() const override { return "Bad"; }
    void readBody(SorFile&, uint16_t) override {}
    void writeBody(SorFile& file, uint16_t) const override
    {
      if (dynamic_cast<VirtualSorFile*>(&file) == nullptr)
        throw SorFileException("File write error");
    }
    void dump(std::ostream&) const override {}
  } bad;
  trace.GenParams.CID = "changed";
  trace.addBlock(bad);
  EXPECT_THROW(trace.write(windowsPath), SorFileException);
  EXPECT_EQ(KivraTestLoad(path), first);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator{}),
            1);
}

TEST(KivraSorData, MakerBlockReadIsWrittenBack)
{
  SorBlockZrvParameters maker;
  maker.Comment = "maker";
  MemorySorFile body;
  maker.write(body, 206);
  auto withMaker = [&](uint16_t revision) {
    return KivraTestFile(200, {KivraTestGenParams(200),
                               KivraTestSupParams(200),
                               KivraTestFxdParams(200, 2),
                               {"ZRVParams", revision, body.buffer()},
                               KivraTestCksum(200)});
  };
  ZrvSorData trace;
  KivraTestRead(trace, withMaker(206));
  EXPECT_EQ(trace.ZRVParams.Comment, "maker");
  const auto again = KivraTestWrite(trace);
  const auto expected = withMaker(206);
  ASSERT_EQ(again.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end() - 2, again.begin()));

  // Listed at 250 (a later minor layout than any known): read with the
  // last known layout (224) and written at 224 with the same bytes.
  MemorySorFile body224;
  maker.write(body224, 224);
  const auto file250 = KivraTestFile(200, {KivraTestGenParams(200),
                                           KivraTestSupParams(200),
                                           KivraTestFxdParams(200, 2),
                                           {"ZRVParams", 250, body224.buffer()},
                                           KivraTestCksum(200)});
  ZrvSorData later;
  KivraTestRead(later, file250);
  const auto written = KivraTestWrite(later);
  MemorySorFile stream(written);
  SorBlockMap map;
  map.read(stream, 209);
  bool found = false;
  for (size_t i = 1; i < map.getCount(); ++i)
    if (map.getElement(i).id == "ZRVParams") {
      found = true;
      EXPECT_EQ(map.getElement(i).revision, 224);
      EXPECT_EQ(map.getElement(i).size, body224.buffer().size());
    }
  EXPECT_TRUE(found);
  ZrvSorData reread;
  KivraTestRead(reread, written);
  EXPECT_EQ(reread.ZRVParams.Comment, "maker");
}

TEST(KivraSorData, AssignCopiesEverything)
{
  const auto file = KivraTestFile(200, {KivraTestGenParams(200), KivraTestSupParams(200), KivraTestFxdParams(200, 3),
                                        KivraTestDataPts(200, {1, 2, 3}), fooBlock(), KivraTestCksum(200)});
  ZrvSorData source;
  KivraTestRead(source, file);
  ZrvSorData copy;
  copy.assign(source);
  EXPECT_EQ(KivraTestWrite(copy), KivraTestWrite(source));
  EXPECT_DOUBLE_EQ(copy.getLowestLevel(), source.getLowestLevel());

  // Generic assignment between different classes keeps the maker block raw.
  SorData plain;
  source.ZRVParams.setAveragingScaleFactor(4);
  plain.SorDataBase::assign(source);
  ASSERT_NE(plain.getBlock("ZRVParams"), nullptr);
  EXPECT_TRUE(plain.getBlock("ZRVParams")->isRaw());
  EXPECT_EQ(mapIds(KivraTestWrite(plain)), mapIds(KivraTestWrite(source)));
}

TEST(KivraSorData, Levels)
{
  ZrvSorData trace;
  KivraTestRead(trace, KivraTestFile(200, {KivraTestDataPts(200, {100, 5000, 300})}));
  EXPECT_DOUBLE_EQ(trace.getLowestLevel(), -5.0);
  EXPECT_DOUBLE_EQ(trace.getHighestLevel(), 0);
  // No points: 0, not an undefined minimum.
  ZrvSorData empty;
  KivraTestRead(empty, KivraTestFile(200, {KivraTestCksum(200)}));
  EXPECT_DOUBLE_EQ(empty.getLowestLevel(), 0);
}

TEST(KivraSorData, Conversions)
{
  SorData trace;
  trace.FxdParams.GI = 146800;
  EXPECT_NEAR(roundToDecimals(trace.timeToDistance(10000), 5), 0.20422, 1e-12);
  EXPECT_NEAR(trace.distanceToTime(trace.timeToDistance(12345)), 12345, 1e-6);
  EXPECT_DOUBLE_EQ(timeToDistance(10000, 146800 * 0.00001), trace.timeToDistance(10000));
  trace.FxdParams.GI = 0;
  EXPECT_TRUE(std::isnan(trace.timeToDistance(10000)));
  EXPECT_TRUE(std::isnan(trace.distanceToTime(1)));
  EXPECT_TRUE(std::isnan(timeToDistance(1, 0)));

  // Times count from the user-offset origin, 10 units into the trace
  // whichever sign the offset is written with.
  for (int32_t uo : {10, -10}) {
    SCOPED_TRACE(uo);
    SorData groups;
    groups.FxdParams.AO = 1000;
    groups.FxdParams.TPW = 1;
    groups.FxdParams.NPPW = {3};
    groups.FxdParams.DS = {10000};
    groups.GenParams.UO = uo;
    groups.DataPts.groups.push_back(KivraTestGroup(1000, {1000, 2000, 3000}));
    EXPECT_DOUBLE_EQ(groups.getStartTime(), 990);
    EXPECT_DOUBLE_EQ(groups.getEndTime(), 993);
    EXPECT_DOUBLE_EQ(groups.timeToPoint(991.5), 1.5);
    EXPECT_DOUBLE_EQ(groups.getLevelAtTime(991.5), -2.0);
    EXPECT_DOUBLE_EQ(groups.getLevelAtTime(0), -65.5);  // before the first point
    EXPECT_DOUBLE_EQ(groups.positionToTime(991), 991);
  }
}

// Where a file's stored positions lie: other makers' files and this
// system's files with the origin mark count them from the user-offset
// origin; its earlier files (maker block, no mark, positive offset) hold
// them on the trace's time axis.
TEST(KivraSorData, PositionsOfEachConvention)
{
  struct Case {
    const char* name;
    int32_t uo;
    bool maker;
    bool mark;
    double timeOfStored1000;
  };
  const Case cases[] = {
      {"another maker's file", 600, false, false, 1000},
      {"this system's earlier file", 600, true, false, 400},
      {"this system's file with the mark", 600, true, true, 1000},
      {"negative offset", -600, true, false, 1000},
      {"no offset", 0, true, false, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZrvSorData trace;
    trace.GenParams.UO = c.uo;
    if (c.maker)
      trace.ZRVParams.setPresent(true);
    trace.ZRVParams.Flags = c.mark ? SorBlockZrvParameters::kPositionsFromOriginFlag : 0;
    EXPECT_DOUBLE_EQ(trace.positionToTime(1000), c.timeOfStored1000);
  }
}

// The averaging scale factor divides NAV, as the instrument and the rest of
// the system count averages.
TEST(KivraSorData, AveragesCount)
{
  ZrvSorData trace;
  trace.FxdParams.NAV = 4096;
  trace.ZRVParams.AveragingScaleFactor = 16;
  EXPECT_EQ(trace.getAveragesCount(), 256u);
  EXPECT_TRUE(trace.setAveragesCount(300));
  EXPECT_EQ(trace.FxdParams.NAV, 4800);
  EXPECT_EQ(trace.getAveragesCount(), 300u);
  // A factor of 0 gives no count, and becomes 1 when one is set.
  trace.ZRVParams.AveragingScaleFactor = 0;
  EXPECT_EQ(trace.getAveragesCount(), 0u);
  EXPECT_TRUE(trace.setAveragesCount(4096));
  EXPECT_EQ(trace.ZRVParams.getAveragingScaleFactor(), 1);
  EXPECT_EQ(trace.FxdParams.NAV, 4096);
  EXPECT_FALSE(trace.ZRVParams.isEmpty());
  // More than NAV holds: refused, nothing changed.
  trace.ZRVParams.AveragingScaleFactor = 2;
  EXPECT_FALSE(trace.setAveragesCount(0x40000000u));
  EXPECT_EQ(trace.FxdParams.NAV, 4096);

  // Without a maker block the count is NAV, and setting it adds none.
  ZrvSorData foreign;
  EXPECT_TRUE(foreign.setAveragesCount(7));
  EXPECT_EQ(foreign.FxdParams.NAV, 7);
  EXPECT_TRUE(foreign.ZRVParams.isEmpty());
  SorData plain;
  EXPECT_TRUE(plain.setAveragesCount(7));
  EXPECT_EQ(plain.getAveragesCount(), 7u);
}

TEST(KivraSorData, TotalLoss)
{
  SorData trace;
  trace.FxdParams.GI = 146800;
  EXPECT_DOUBLE_EQ(getTotalLoss(trace), 0);
  SorBlockKeyEventsElement a, b;
  a.EPT = 0;
  b.EPT = 100000;
  b.ACI = 350;
  b.EL = 500;
  trace.KeyEvents.events = {a, b};
  const double expected = 0.35 * (trace.timeToDistance(100000) - trace.timeToDistance(0)) + 0.5;
  EXPECT_DOUBLE_EQ(getTotalLoss(trace), expected);
}

TEST(KivraSorData, DefaultPolicyUnderConcurrentFirstUse)
{
  std::vector<const ReadErrorPolicy*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &getDefaultReadErrorPolicy(); });
  for (auto& t : threads)
    t.join();
  for (const auto* p : seen)
    EXPECT_EQ(p, seen[0]);
  EXPECT_FALSE(seen[0]->isFatal("Cksum"));
  EXPECT_FALSE(seen[0]->isFatal(""));
  EXPECT_TRUE(seen[0]->isFatal("DataPts"));
  const ReadErrorPolicy strict({"DataPts"}, true);
  EXPECT_TRUE(strict.isFatal("DataPts"));
  EXPECT_FALSE(strict.isFatal("Cksum"));
}

TEST(KivraSorData, EmptyIdBlockErrorsAreTolerated)
{
  auto file = KivraTestFile(200, {KivraTestGenParams(200), {"", 200, std::vector<uint8_t>(40, 7)}});
  file.resize(file.size() - 20);
  ZrvSorData trace;
  EXPECT_EQ(readError(trace, file), "");
  EXPECT_EQ(trace.GenParams.CID, "C1");
}

TEST(KivraSorData, BlocksNeverWrittenAboveTheFileMajorRevision)
{
  ZrvSorData trace;
  KivraTestRead(trace, KivraTestStandardFile(100));
  trace.GenParams.setRevision(209);
  const SorBlockMap map = trace.buildMap(100);
  ASSERT_GE(map.getCount(), 2u);
  EXPECT_EQ(map.getElement(1).id, "GenParams");
  EXPECT_EQ(map.getElement(1).revision, 100);
  EXPECT_EQ(map.getElement(1).size, trace.GenParams.getSize(100));
  trace.GenParams.setRevision(150);
  EXPECT_EQ(trace.buildMap(209).getElement(1).revision, 150);
}

// The instrument's reader takes at most 1000000 points a group: a file of
// exactly that many reads, one point more is refused with the reason
// (though every point is there), and such a trace is not written.
TEST(KivraSorData, GroupPointLimit)
{
  for (size_t points : {size_t{1000000}, size_t{1000001}}) {
    ZrvSorData trace;
    const std::string error = readError(trace, KivraTestStandardFile(200, points));
    if (points == 1000000) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(trace.DataPts.getTndp(), 1000000);
    } else {
      EXPECT_EQ(error, "The trace has more than the 1000000 points a group of a trace file holds");
    }
  }

  KivraTestFolder folder;
  const auto path = folder.path() / "trace.sor";
  ZrvSorData trace;
  KivraTestRead(trace, KivraTestStandardFile(200));
  trace.write(win::ToWindowsPath(path));
  const auto first = KivraTestLoad(path);
  trace.DataPts.groups[0].points.assign(1000001, 7);
  try {
    trace.write(win::ToWindowsPath(path));
    ADD_FAILURE() << "written";
  } catch (const SorFileException& e) {
    EXPECT_STREQ(e.what(), "The trace has more than the 1000000 points a group of a trace file holds");
  }
  EXPECT_EQ(KivraTestLoad(path), first);
}

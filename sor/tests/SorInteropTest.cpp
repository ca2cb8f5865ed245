// Trace files written by other makers' instruments: every one reads, keeps
// every block, and is written back without loss.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SorDumpText.h"
#include "SorTestTrace.h"
#include "sor/TSorData.h"
#include "standin/clock.h"
#include "win/SharedFolder.h"

namespace {

// Other makers' traces, in ../shared/interop: a test that reads them fails
// when they are absent.
std::filesystem::path InteropFolder() { return win::testing::SharedFolder("interop"); }

std::vector<std::filesystem::path> InteropFiles() { return win::testing::SharedFiles("interop", ".sor"); }

std::vector<uint8_t> Load(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every block's bytes by identifier, as the Map of the file places them.
std::map<std::string, std::vector<uint8_t>> Blocks(const std::vector<uint8_t>& file)
{
  TSorData trace;
  SorTestRead(trace, file);
  std::map<std::string, std::vector<uint8_t>> blocks;
  int64_t offset = trace.Map->MapSize;
  for (int32_t i = 0; i < trace.Map->Entries.Count(); ++i) {
    const auto* e = trace.Map->Entries.At(i);
    if (e->Size < 1)
      continue;
    const int64_t end = std::min<int64_t>(offset + e->Size, static_cast<int64_t>(file.size()));
    blocks[e->BlockId.c_str()] = std::vector<uint8_t>(file.begin() + offset, file.begin() + end);
    offset += e->Size;
  }
  return blocks;
}

std::map<std::string, uint16_t> Revisions(const TSorData& trace)
{
  std::map<std::string, uint16_t> revisions;
  for (int32_t i = 0; i < trace.Map->Entries.Count(); ++i)
    revisions[trace.Map->Entries.At(i)->BlockId.c_str()] = trace.Map->Entries.At(i)->RevisionNo;
  return revisions;
}

}  // namespace

TEST(SorInterop, FilesArePresent) { EXPECT_GE(InteropFiles().size(), 3u) << "interop folder: " << InteropFolder(); }

TEST(SorInterop, ReadAndWrittenBackWithoutLoss)
{
  // A trace read without this program's blocks gets them made at the time of
  // reading: one still clock, so that two reads a second apart compare.
  win::SetClock(std::make_shared<win::ManualClock>());
  struct RealClockAfter {
    ~RealClockAfter() { win::SetClock(nullptr); }
  } realClockAfter;
  for (const auto& path : InteropFiles()) {
    SCOPED_TRACE(path.filename().string());
    const auto file = Load(path);
    TSorData trace;
    ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
    EXPECT_GT(trace.DataPoints->FirstGroup()->Count(), 0);
    EXPECT_EQ(trace.DataPoints->Levels.size(), static_cast<size_t>(trace.DataPoints->FirstGroup()->Count()));

    // The revisions as the file's own Map lists them (the writer replaces
    // the model's Map).
    const auto revisions = Revisions(trace);
    // Other makers' files carry none of this program's maker blocks, which
    // the writer would otherwise add.
    trace.WriteMakerBlocks = 0;
    const auto written = SorTestWrite(trace);
    const auto before = Blocks(file);
    const auto after = Blocks(written);
    // Every block is still there, with the same bytes; only the Map and the
    // checksum are renewed.
    for (const auto& [id, bytes] : before) {
      if (id == "Cksum")
        continue;
      auto found = after.find(id);
      ASSERT_NE(found, after.end()) << id;
      EXPECT_EQ(found->second, bytes) << id;
    }
    EXPECT_EQ(after.size(), before.size());
    const uint16_t stored = static_cast<uint16_t>(written[written.size() - 2] | (written[written.size() - 1] << 8));
    EXPECT_EQ(stored, SorCrc16(0xFFFF, written.data(), written.size() - 2));

    // Revisions stay as the file had them.
    TSorData back;
    ASSERT_EQ(SorTestRead(back, written), SorStatusOk);
    back.WriteMakerBlocks = 0;
    // Blocks this program does not know keep their revisions; the standard
    // blocks take the file's (an issue-1 file's blocks listed at 101 are
    // written at the Map's 100, in the same layout).
    const auto rewritten = Revisions(back);
    EXPECT_EQ(rewritten.size(), revisions.size());
    for (const auto& [id, revision] : revisions) {
      ASSERT_EQ(rewritten.count(id), 1u) << id;
      static const std::set<std::string> standardBlocks = {"GenParams", "SupParams", "FxdParams", "KeyEvents",
                                                           "LnkParams", "DataPts",   "Cksum"};
      const bool standard = standardBlocks.count(id) == 1;
      EXPECT_EQ(rewritten.at(id), standard ? trace.Revision : revision) << id;
      EXPECT_EQ(rewritten.at(id) / 100, revision / 100) << id;
    }
    EXPECT_EQ(SorTestModelText(back), SorTestModelText(trace));
    EXPECT_EQ(SorTestWrite(back), written);
  }
}

// A file with a launch cable: its maker counts the events from the
// user-offset origin. Each event lands where its reflection is in the
// points, at the distance its maker shows; written again, other readers
// find the same distances.
TEST(SorInterop, EventsOfAFileWithAUserOffsetLandOnTheirReflections)
{
  const auto path = win::testing::SharedFile("interop", "example1-noyes-ofl280.sor");
  ASSERT_TRUE(std::filesystem::exists(path)) << "the other makers' traces are missing: no " << path;
  const auto file = Load(path);
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
  ASSERT_EQ(trace.GeneralParameters->UO, 24641);
  ASSERT_EQ(trace.KeyEvents->Events.Count(), 3);
  // The launch cable's end (the origin, 503 m of cable) and the fibre end
  // 3.734 km behind it.
  const TSorBlockKeyEvents1E* origin = trace.KeyEvents->Events.At(0);
  const TSorBlockKeyEvents1E* end = trace.KeyEvents->Events.At(2);
  EXPECT_EQ(origin->EPT, 24641);
  EXPECT_EQ(end->EPT, 182802 + 24641);
  EXPECT_NEAR(trace.TimeToDistance(origin->EPT), 0.0, 1e-12);
  EXPECT_NEAR(trace.TimeToDistance(end->EPT), 3.73442, 5e-6);
  // The trace itself starts with the launch cable, before the origin.
  EXPECT_NEAR(trace.PointToDistance(0), (-2147 - 24641) * 299792.5 / 1.4675 * 1e-10, 1e-12);
  // Each reflection peaks within a few metres behind its event's point.
  for (const TSorBlockKeyEvents1E* event : {origin, end}) {
    const int32_t at = static_cast<int32_t>(trace.TimeToPoint(event->EPT));
    int32_t peak = at - 100;
    for (int32_t i = at - 100; i < at + 100; ++i)
      if (trace.DataPoints->GetLevel(i) > trace.DataPoints->GetLevel(peak))
        peak = i;
    EXPECT_GE(peak, at);
    EXPECT_LE(peak, at + 20) << "event at point " << at;
  }
  // Written by this program (maker blocks and all), the file stores the
  // events from the origin again, as other readers expect.
  const auto written = SorTestWrite(trace);
  TSorData back;
  ASSERT_EQ(SorTestRead(back, written), SorStatusOk);
  EXPECT_EQ(back.KeyEvents->Events.At(2)->EPT, end->EPT);
  EXPECT_TRUE(back.ZRVParameters->CountsPositionsFromOrigin());
  EXPECT_EQ(back.Adjusted.PositionShift, 24641);
}

TEST(SorInterop, ReadFromDiskLikeFromMemory)
{
  for (const auto& path : InteropFiles()) {
    SCOPED_TRACE(path.filename().string());
    TSorFile disk("rb", path.c_str());
    TSorData fromDisk;
    fromDisk.Read(disk);
    EXPECT_EQ(disk.GetStatus(), SorStatusOk);
    TSorData fromMemory;
    SorTestRead(fromMemory, Load(path));
    // A file without the instrument's own block keeps the time each model
    // was made, which may be a second apart.
    fromMemory.ZRVParameters->LDTS = fromDisk.ZRVParameters->LDTS;
    EXPECT_EQ(SorTestDump(fromDisk), SorTestDump(fromMemory));
  }
}

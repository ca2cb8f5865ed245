// Trace files written by other makers' instruments: every one reads, keeps
// every block, and is written back without loss.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "sor/TSorData.h"
#include "SorDumpText.h"
#include "SorTestTrace.h"

namespace {

std::filesystem::path InteropFolder()
{
  const char* shared = std::getenv("PROJECT_SHARED_DIR");
  return shared != nullptr ? std::filesystem::path(shared) / "interop" : std::filesystem::path();
}

std::vector<std::filesystem::path> InteropFiles()
{
  std::vector<std::filesystem::path> files;
  const auto folder = InteropFolder();
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error))
    return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".sor")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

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

TEST(SorInterop, FilesArePresent)
{
  EXPECT_GE(InteropFiles().size(), 3u) << "interop folder: " << InteropFolder();
}

TEST(SorInterop, ReadAndWrittenBackWithoutLoss)
{
  for (const auto& path : InteropFiles()) {
    SCOPED_TRACE(path.filename().string());
    const auto file = Load(path);
    TSorData trace;
    ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
    EXPECT_GT(trace.DataPoints->FirstGroup()->Count(), 0);
    EXPECT_EQ(trace.DataPoints->Levels.size(), static_cast<size_t>(trace.DataPoints->FirstGroup()->Count()));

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
    auto revisions = Revisions(trace);
    for (const auto& [id, revision] : Revisions(back))
      EXPECT_EQ(revision, revisions[id]) << id;
    EXPECT_EQ(SorTestModelText(back), SorTestModelText(trace));
    EXPECT_EQ(SorTestWrite(back), written);
  }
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
    EXPECT_EQ(SorTestDump(fromDisk), SorTestDump(fromMemory));
  }
}

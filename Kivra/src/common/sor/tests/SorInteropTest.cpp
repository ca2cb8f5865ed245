// Interchange with independent writers: the project's main trace model, the
// synthetic trace generator and other makers' files. Each is read here and
// written back byte for byte, and what is written here reads back there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "KivraTestBytes.h"
#include "common/sor/DiskSorFile.h"
#include "common/sor/sorproperties.h"
#include "common/sor/sorpropertiesaccessor.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#ifdef KIVRA_TEST_HAVE_SORGEN
#include "SyntheticTrace.h"
#include "otdr/LinkDescription.h"
#endif

using namespace Quendor::Sor;

namespace {

std::vector<std::filesystem::path> interopFiles()
{
  std::vector<std::filesystem::path> files;
  const char* shared = std::getenv("PROJECT_SHARED_DIR");
  if (shared == nullptr)
    return files;
  const auto folder = std::filesystem::path(shared) / "interop";
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error))
    return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".sor")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The bytes of every listed block, by id, as the file's own Map places them.
std::map<std::string, std::vector<uint8_t>> blocksOf(const std::vector<uint8_t>& file)
{
  MemorySorFile stream(file);
  SorBlockMap map;
  map.read(stream, 209);
  std::map<std::string, std::vector<uint8_t>> blocks;
  uint64_t offset = map.getMapSize();
  for (size_t i = 1; i < map.getCount(); ++i) {
    const auto& e = map.getElement(i);
    const uint64_t end = std::min<uint64_t>(offset + e.size, file.size());
    if (e.size != 0 && offset < end)
      blocks[e.id] = std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                          file.begin() + static_cast<std::ptrdiff_t>(end));
    offset += e.size;
  }
  return blocks;
}

std::vector<uint8_t> writtenByMainModel(const std::vector<uint8_t>& file)
{
  ::TSorData trace;
  ::TSorFile in("m");
  in.LoadBuffer(static_cast<int32_t>(file.size()), file.data());
  trace.Read(in);
  EXPECT_EQ(in.GetStatus(), 0);
  ::TSorFile out("mw");
  trace.Write(out);
  EXPECT_EQ(out.GetStatus(), 0);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize());
}

std::vector<uint8_t> writtenHere(const std::vector<uint8_t>& file)
{
  ZrvSorData trace;
  KivraTestRead(trace, file);
  return KivraTestWrite(trace);
}

// A trace as the instrument fills it, with events, landmarks and maker data.
std::vector<uint8_t> richFile()
{
  ZrvSorData trace;
  KivraTestRead(trace, KivraTestStandardFile(200, 300));
  for (int i = 0; i < 3; ++i) {
    SorBlockKeyEventsElement event;
    event.EN = static_cast<int16_t>(i + 1);
    event.EPT = 1000 * i;
    event.EL = static_cast<int16_t>(100 * i);
    event.ML = {i, i + 1, i + 2, i + 3, i + 4};
    event.CMT = "event";
    trace.KeyEvents.events.push_back(event);
  }
  trace.KeyEvents.setRevision(200);
  trace.KeyEvents.EEL = 900;
  SorBlockLinkParametersElement landmark;
  landmark.LMN = 4;
  landmark.CMT = "manhole";
  trace.LnkParams.landmarks.push_back(landmark);
  trace.LnkParams.setRevision(200);
  trace.ZRVParams.setAveragingScaleFactor(8);
  trace.ZRVParams.setRevision(206);
  trace.ZRVParams.Comment = "maker";
  trace.ZRVParams.WavelengthLinks = {"1310", "1550"};
  return KivraTestWrite(trace);
}

// Every block the same bytes, but the maker parameters, which are written at
// the last layout this model knows (206). Without wavelength links (whose
// form changes in later layouts) those bytes start the later layout's bytes.
void expectSameBlocks(const std::vector<uint8_t>& theirs, const std::vector<uint8_t>& ours, bool makerPrefix = true)
{
  auto a = blocksOf(theirs);
  auto b = blocksOf(ours);
  a.erase("Cksum");
  b.erase("Cksum");
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [id, bytes] : a) {
    ASSERT_EQ(b.count(id), 1u) << id;
    if (id == "ZRVParams") {
      if (!makerPrefix)
        continue;
      ASSERT_LE(b[id].size(), bytes.size());
      EXPECT_TRUE(std::equal(b[id].begin(), b[id].end(), bytes.begin())) << id;
    } else {
      EXPECT_TRUE(b[id] == bytes) << id;
    }
  }
}

// Offset of the first differing byte (the shorter size when one is a prefix).
size_t firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
  const auto [i, j] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return static_cast<size_t>(i - a.begin());
}

}  // namespace

TEST(KivraSorInterop, MainModelFilesWrittenBackByteForByte)
{
  // The main model writes its maker parameters at a later layout; every
  // other block comes back byte for byte, both ways, and a file written
  // here is written again unchanged.
  const std::pair<std::vector<uint8_t>, bool> sources[] = {
      {KivraTestStandardFile(200), true}, {KivraTestStandardFile(100), false}, {richFile(), false}};
  for (const auto& [source, makerPrefix] : sources) {
    const auto theirs = writtenByMainModel(source);
    const auto ours = writtenHere(theirs);
    expectSameBlocks(theirs, ours, makerPrefix);
    EXPECT_TRUE(writtenHere(ours) == ours) << firstDifference(writtenHere(ours), ours);
    // The main model fills its later maker fields from its own state.
    expectSameBlocks(writtenByMainModel(ours), ours, false);
  }
}

TEST(KivraSorInterop, SyntheticTracesWrittenBackByteForByte)
{
#ifdef KIVRA_TEST_HAVE_SORGEN
  const std::string link =
      "link name=demo\n"
      "acquisition wavelength=1550 pulse=100 spacing=1 range=12000 averages=4096 launch=-8 noise=0.01 "
      "bandwidth=50 seed=3\n"
      "front reflectance=-45\n"
      "fibre length=3000\n"
      "splice loss=0.2\n"
      "fibre length=2000\n"
      "connector loss=0.5 reflectance=-40\n"
      "fibre length=4000\n"
      "end reflectance=-14\n";
  LinkDescription description;
  std::string error;
  ASSERT_TRUE(ParseLinkDescription(link, description, error)) << error;
  const SyntheticTrace synthetic = AcquireSyntheticTrace(description);
  ::TSorData generated;
  FillSorData(synthetic, 1700000000u, 1700000000, generated);
  ::TSorFile out("mw");
  generated.Write(out);
  const std::vector<uint8_t> file(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize());

  ZrvSorData trace;
  KivraTestRead(trace, file);
  EXPECT_GT(trace.DataPts.getTndp(), 1000);
  const auto again = KivraTestWrite(trace);
  expectSameBlocks(file, again);
  EXPECT_TRUE(writtenHere(again) == again);
  expectSameBlocks(writtenByMainModel(again), again);

  EXPECT_EQ(getPropertyTextWithUnit(20, trace), "1550 nm");
  EXPECT_NE(getPropertyText(25, trace), "");
#else
  GTEST_SKIP() << "the synthetic trace generator is not part of this build";
#endif
}

TEST(KivraSorInterop, OtherMakersFilesKeepEveryBlock)
{
  const auto files = interopFiles();
  EXPECT_GE(files.size(), 3u);
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    ZrvSorData trace;
    DiskSorFile in(path, false);
    ASSERT_NO_THROW(trace.read(in));
    const auto original = KivraTestLoad(path);
    const auto again = KivraTestWrite(trace);
    auto before = blocksOf(original);
    auto after = blocksOf(again);
    before.erase("Cksum");
    after.erase("Cksum");
    // Blocks left out when written: only optional ones that hold nothing.
    for (const auto& [id, bytes] : before) {
      if (after.count(id) == 0) {
        ASSERT_NE(trace.getBlock(id), nullptr) << id;
        EXPECT_TRUE(trace.getBlock(id)->isEmpty()) << id;
        continue;
      }
      EXPECT_EQ(after[id], bytes) << id;
    }
    // Written here, read and written again: stable.
    EXPECT_EQ(writtenHere(again), again);
    for (int32_t prop = 0; prop < kSorPropertyCount; ++prop)
      (void)getPropertyTextWithUnit(prop, trace);
  }
}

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
#include "win/SharedFolder.h"
#endif

using namespace Quendor::Sor;

namespace {

// Other makers' traces, in ../shared/interop: a test that reads them fails
// when they are absent.
std::vector<std::filesystem::path> interopFiles() { return win::testing::SharedFiles("interop", ".sor"); }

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

// Offset of the first differing byte (the shorter size when one is a prefix).
size_t firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
  const auto [i, j] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return static_cast<size_t>(i - a.begin());
}

// Every block the same bytes, the maker parameters too: both models read and
// write every layout up to the one the main model writes. In an issue-1 file
// this model writes the maker parameters at the file's issue (no block above
// the file's major revision) while the main model keeps them at its own:
// there they are left out (withMaker false).
void expectSameBlocks(const std::vector<uint8_t>& theirs, const std::vector<uint8_t>& ours, bool withMaker = true)
{
  auto a = blocksOf(theirs);
  auto b = blocksOf(ours);
  a.erase("Cksum");
  b.erase("Cksum");
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [id, bytes] : a) {
    ASSERT_EQ(b.count(id), 1u) << id;
    if (id == "ZRVParams" && !withMaker)
      continue;
    EXPECT_TRUE(b[id] == bytes) << id << " sizes " << bytes.size() << " " << b[id].size() << " first difference at "
                                << firstDifference(bytes, b[id]);
  }
}

}  // namespace

TEST(KivraSorInterop, MainModelFilesWrittenBackByteForByte)
{
  // Every block comes back byte for byte, both ways, and a file written
  // here is written again unchanged.
  const std::pair<std::vector<uint8_t>, bool> sources[] = {
      {KivraTestStandardFile(200), true}, {KivraTestStandardFile(100), false}, {richFile(), true}};
  for (const auto& [source, withMaker] : sources) {
    const auto theirs = writtenByMainModel(source);
    const auto ours = writtenHere(theirs);
    expectSameBlocks(theirs, ours, withMaker);
    EXPECT_TRUE(writtenHere(ours) == ours) << firstDifference(writtenHere(ours), ours);
    expectSameBlocks(writtenByMainModel(ours), ours, withMaker);
  }
}

// The maker parameters at every revision the main model reads: what this
// model writes at revision r, the main model reads to its last byte with the
// same values, and the other way round at the main model's 224.
TEST(KivraSorInterop, MakerParametersOfEveryRevision)
{
  SorBlockZrvParameters ours;
  ours.Flags = 0x1003;
  ours.AveragingScaleFactor = 16;
  ours.WavelengthLinks = {"first.sor", "second.sor"};
  ours.WavelengthLinksWide = {u"first.sor", u"second.sor"};
  ours.FilterLevel = 15;
  ours.TraceKind = "AS";
  ours.LinearityFactor = 12345;
  ours.Pwm = 7;
  ours.ServiceInfo.BatteryVoltage = 7400;
  ours.ServiceInfo.ReflectogramsInBuffer = 3;
  // A record longer than the fields known here: its surplus is kept.
  ours.ServiceInfo.Length = 40;
  ours.ServiceInfo.Surplus = {1, 2, 3, 4};
  ours.SpanBegin.Length = 14;
  ours.SpanBegin.Surplus = {9, 8};
  ours.CreationTime = 1700000000;
  ours.Temperature2 = 29815;
  ours.Fingerprint[3] = 0xAB;
  ours.Scale = 2000;
  ours.SplitterType = 8;
  ours.DM = -12;
  ours.SpanEnd.Value = 4321;
  ours.IntFiber = 99;
  ours.Undefined5 = 0x5A5A;
  ours.PonExtension.Value = 2;
  for (uint16_t r = 200; r <= 224; ++r) {
    SCOPED_TRACE(r);
    MemorySorFile body;
    ours.write(body, r);
    const std::vector<uint8_t>& bytes = body.buffer();
    ::TSorBlockZRVParameters main;
    ::TSorFile in("m");
    in.LoadBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
    main.Read(in, r);
    EXPECT_EQ(in.GetStatus(), 0);
    EXPECT_EQ(in.Tell(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(main.Flags, 0x1003);
    EXPECT_EQ(main.NASF, 16);
    if (r >= 205) {
      ASSERT_EQ(main.Names.size(), 2u);
      EXPECT_STREQ(main.Names[1].c_str(), "second.sor");
    }
    if (r >= 208) {
      EXPECT_STREQ(main.TYP.c_str(), "AS");
    }
    if (r >= 212) {
      EXPECT_EQ(main.Service.BatteryVoltage, 7400u);
    }
    if (r >= 213) {
      EXPECT_EQ(main.LDTS, 1700000000);
    }
    if (r >= 216) {
      EXPECT_EQ(main.Scale, 2000);
    }
    if (r >= 219) {
      EXPECT_EQ(main.SpanEnd.Value, 4321);
    }
    if (r >= 221) {
      EXPECT_EQ(main.Reserved221, 0x5A5A);
    }
    if (r >= 224) {
      EXPECT_EQ(main.PonExtensionValue, 2u);
    }
    // Read here again: the same bytes.
    MemorySorFile again(bytes);
    SorBlockZrvParameters back;
    back.read(again, r);
    MemorySorFile rewritten;
    back.write(rewritten, r);
    EXPECT_TRUE(rewritten.buffer() == bytes);
  }

  // The main model's block, with a text the ANSI page lacks: read here and
  // written back byte for byte.
  ::TSorBlockZRVParameters main;
  main.SetTextCount(1);
  main.WideNames[0] = TwString(u"trace \u03a9.sor");
  main.Names[0] = TString("trace ?.sor");
  main.LDTS = 1234567;
  ::TSorFile out("mw");
  main.Write(out, 224);
  std::vector<uint8_t> bytes(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize());
  MemorySorFile in(bytes);
  SorBlockZrvParameters read;
  read.read(in, 224);
  EXPECT_EQ(in.tell(), bytes.size());
  EXPECT_EQ(read.CreationTime, 1234567);
  ASSERT_EQ(read.WavelengthLinksWide.size(), 1u);
  EXPECT_EQ(read.WavelengthLinksWide[0], u"trace \u03a9.sor");
  MemorySorFile rewritten;
  read.write(rewritten, 224);
  EXPECT_TRUE(rewritten.buffer() == bytes);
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
  // The maker parameters of the latest layout, read whole: the averages as
  // the generator set them, its trace kind and stamp.
  EXPECT_EQ(trace.ZRVParams.getRevision(), 224);
  EXPECT_EQ(trace.getAveragesCount(),
            static_cast<uint32_t>(generated.FixedParameters->NAV / generated.ZRVParameters->NASF));
  EXPECT_EQ(trace.ZRVParams.TraceKind, "RL");
  EXPECT_EQ(trace.ZRVParams.CreationTime, generated.ZRVParameters->LDTS);
#else
  GTEST_SKIP() << "the synthetic trace generator is not part of this build";
#endif
}

// Both readers place the events of every convention alike: another maker's
// file with a launch cable, that file written by the main model, and the
// main model's files of each kind of offset.
TEST(KivraSorInterop, BothReadersPlaceEventsAlike)
{
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const auto& path : interopFiles())
    files.emplace_back(path.filename().string(), KivraTestLoad(path));
  // Fewer files would test less and still pass.
  ASSERT_GE(files.size(), 3u) << "the other makers' traces are missing";
  for (int32_t uo : {0, 600, -600}) {
    ::TSorData trace;
    ::TSorFile in("m");
    const auto source = KivraTestStandardFile(200, 300);
    in.LoadBuffer(static_cast<int32_t>(source.size()), source.data());
    trace.Read(in);
    trace.GeneralParameters->UO = uo;
    auto* event = new ::TSorBlockKeyEvents1E();
    // Inside the trace's 300 points of 4.9 time units.
    event->EPT = 300 + (uo > 0 ? uo : 0);
    event->ML2 = event->EPT;
    trace.KeyEvents->Events.Add(event);
    auto* last = new ::TSorBlockKeyEvents1E();
    last->EPT = 1400;
    trace.KeyEvents->Events.Add(last);
    trace.KeyEvents->TNKE = 2;
    ::TSorFile out("mw");
    trace.Write(out);
    files.emplace_back("main model, user offset " + std::to_string(uo),
                       std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetBufferSize()));
  }
  const size_t count = files.size();
  for (size_t i = 0; i < count; ++i)
    files.emplace_back(files[i].first + ", written again by the main model", writtenByMainModel(files[i].second));

  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    ::TSorData main;
    ::TSorFile in("m");
    in.LoadBuffer(static_cast<int32_t>(file.size()), file.data());
    main.Read(in);
    ASSERT_EQ(in.GetStatus(), 0);
    ZrvSorData here;
    KivraTestRead(here, file);
    const int32_t n = here.KeyEvents.getTnke();
    ASSERT_EQ(n, main.KeyEvents->Events.Count());
    for (int32_t i = 0; i < n; ++i) {
      const auto event = here.KeyEvents.getKeyEvent(static_cast<uint32_t>(i));
      const auto* theirs = main.KeyEvents->Events.At(i);
      EXPECT_NEAR(here.timeToDistance(here.positionToTime(event.EPT)), main.TimeToDistance(theirs->EPT), 1e-9) << i;
      EXPECT_DOUBLE_EQ(here.timeToPoint(here.positionToTime(event.EPT)), main.TimeToPoint(theirs->EPT)) << i;
    }
    EXPECT_NEAR(here.getEndDistance(), main.TimeToDistance(main.GetEndTime()), 1e-9);
    EXPECT_NEAR(here.getStartDistance(), main.TimeToDistance(main.GetStartTime()), 1e-9);
    // The input level (the level at the first event's third marker), to the
    // two decimals shown; the main model keeps its levels in single precision.
    if (n >= 2) {
      EXPECT_NEAR(getPropertyNumber(38, here), main.LevelAtTime(main.KeyEvents->Events.At(0)->ML2, false), 0.0051);
    }
  }
}

// The other maker's file with a 503 m launch cable: the fibre end 3.734 km
// behind the origin, and the input level that of the launch cable's end.
TEST(KivraSorInterop, LaunchCableFileShowsTheMakersDistances)
{
  const auto path = win::testing::SharedFile("interop", "example1-noyes-ofl280.sor");
  ASSERT_TRUE(std::filesystem::exists(path)) << "the other makers' traces are missing: no " << path;
  ZrvSorData trace;
  KivraTestRead(trace, KivraTestLoad(path));
  EXPECT_NEAR(getPropertyNumber(35, trace), 3.73442, 1e-5);
  // The level at the launch cable's end (point 2678), not the one outside
  // the trace.
  EXPECT_NE(getPropertyNumber(38, trace), -65.5);
  EXPECT_NEAR(getPropertyNumber(38, trace), trace.getLevel(2678), 0.0051);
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

// The checksum on reading: a file whose stored value does not fit its bytes
// is read all the same, warned of, and keeps that value when it is written
// back unchanged; a changed trace gets a fresh one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SorFullTrace.h"
#include "SorTestTrace.h"
#include "sor/SorLog.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "win/SharedFolder.h"

namespace {

uint16_t StoredValue(const std::vector<uint8_t>& file)
{
  return static_cast<uint16_t>(file[file.size() - 2] | (file[file.size() - 1] << 8));
}

// A whole trace as written, and the same with one byte of its data points
// flipped (the checksum block is the last 8 bytes).
struct Fixture {
  std::vector<uint8_t> good;
  std::vector<uint8_t> damaged;
};

Fixture MakeFixture()
{
  Fixture f;
  auto trace = SorTestFullTrace();
  f.good = SorTestWrite(*trace);
  const std::vector<uint8_t> points = SorTestBlockBytes(f.good, "DataPts");
  f.damaged = f.good;
  const auto at = std::search(f.damaged.begin(), f.damaged.end(), points.begin(), points.end());
  at[static_cast<std::ptrdiff_t>(points.size() / 2)] ^= 0x10;
  return f;
}

struct LoggedLine {
  char source = 0;
  char kind = 0;
  std::string tag;
  std::string text;
};

class ChecksumLog : public ::testing::Test {
protected:
  void SetUp() override
  {
    lines().clear();
    SetSorLog(
        [](void*, char source, char kind, const char* tag, const char* text) {
          lines().push_back({source, kind, tag, text});
        },
        nullptr);
  }
  void TearDown() override { SetSorLog(nullptr, nullptr); }
  static std::vector<LoggedLine>& lines()
  {
    static std::vector<LoggedLine> logged;
    return logged;
  }
  static std::string Logged()
  {
    std::string text;
    for (const LoggedLine& l : lines())
      text += std::string(1, l.source) + l.kind + "|" + l.tag + "|" + l.text + "\n";
    return text;
  }
};

}  // namespace

TEST_F(ChecksumLog, AWrittenTraceMatchesAndLogsNothing)
{
  const Fixture f = MakeFixture();
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, f.good), SorStatusOk);
  EXPECT_EQ(trace.ReadChecksum.Verdict(), SorChecksumVerdict::Matches);
  EXPECT_EQ(trace.ReadChecksum.stored, StoredValue(f.good));
  EXPECT_EQ(trace.ReadChecksum.computed, trace.ReadChecksum.stored);
  EXPECT_EQ(trace.ReadChecksum.coveredBytes, static_cast<int64_t>(f.good.size()) - 2);
  EXPECT_TRUE(trace.ReadChecksum.Warning().empty());
  EXPECT_FALSE(trace.Checksum->KeepReadValue);
  EXPECT_TRUE(lines().empty()) << Logged();
}

TEST_F(ChecksumLog, ADamagedTraceIsReadWarnedAndKeepsItsValueWhenWrittenUnchanged)
{
  const Fixture f = MakeFixture();
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, f.damaged), SorStatusOk);
  EXPECT_EQ(trace.ReadChecksum.Verdict(), SorChecksumVerdict::Differs);
  EXPECT_EQ(trace.ReadChecksum.stored, StoredValue(f.good));
  EXPECT_NE(trace.ReadChecksum.computed, trace.ReadChecksum.stored);
  ASSERT_EQ(lines().size(), 1u) << Logged();
  EXPECT_EQ(lines()[0].kind, 'W');
  EXPECT_EQ(lines()[0].tag, "Cksum");
  EXPECT_NE(lines()[0].text.find("stored"), std::string::npos) << lines()[0].text;
  EXPECT_EQ(lines()[0].text, trace.ReadChecksum.Warning());

  // Measuring the size and copying change nothing; the unchanged rewrite
  // carries the stored value on (the nested trace's own value follows the
  // enclosing stream, which now holds the damaged byte).
  EXPECT_EQ(trace.GetWrittenSize(), static_cast<int32_t>(f.damaged.size()));
  TSorData copy;
  copy.Assign(&trace);
  const std::vector<uint8_t> rewritten = SorTestWrite(trace);
  ASSERT_EQ(rewritten.size(), f.damaged.size());
  EXPECT_EQ(StoredValue(rewritten), StoredValue(f.damaged));
  EXPECT_EQ(SorTestBlockBytes(rewritten, "DataPts"), SorTestBlockBytes(f.damaged, "DataPts"));
  EXPECT_EQ(SorTestWrite(trace), rewritten) << "a second write keeps it too";
  EXPECT_EQ(SorTestWrite(copy), rewritten) << "so does a copy";

  TSorData again;
  ASSERT_EQ(SorTestRead(again, SorTestWrite(trace)), SorStatusOk);
  EXPECT_EQ(again.ReadChecksum.Verdict(), SorChecksumVerdict::Differs);
}

TEST_F(ChecksumLog, ADamagedTraceThatIsChangedGetsAFreshValue)
{
  const Fixture f = MakeFixture();
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, f.damaged), SorStatusOk);
  trace.GeneralParameters->CMT = "edited";
  const std::vector<uint8_t> written = SorTestWrite(trace);
  TSorData again;
  ASSERT_EQ(SorTestRead(again, written), SorStatusOk);
  EXPECT_EQ(again.ReadChecksum.Verdict(), SorChecksumVerdict::Matches);
  EXPECT_FALSE(trace.Checksum->KeepReadValue);
  EXPECT_EQ(SorTestWrite(trace), written) << "the fresh value stays";
}

// A writer that changes a damaged trace and must not certify it: the value
// written still differs from the CRC, also in a copy, and also when the
// read value happens to be the changed trace's CRC.
TEST_F(ChecksumLog, AChangedDamagedTraceCanKeepAValueThatDiffers)
{
  const Fixture f = MakeFixture();
  for (const bool valueFitsTheChange : {false, true}) {
    SCOPED_TRACE(valueFitsTheChange);
    TSorData trace;
    ASSERT_EQ(SorTestRead(trace, f.damaged), SorStatusOk);
    trace.GeneralParameters->CMT = "analysed";
    if (valueFitsTheChange) {
      TSorData fresh;
      fresh.Assign(&trace);
      fresh.Checksum->KeepReadValue = false;
      SorTestWrite(fresh);
      trace.Checksum->Value = fresh.Checksum->Value;
    }
    trace.Checksum->KeepDifference = true;
    TSorData copy;
    copy.Assign(&trace);
    for (TSorData* written : {&trace, &copy}) {
      TSorData again;
      ASSERT_EQ(SorTestRead(again, SorTestWrite(*written)), SorStatusOk);
      EXPECT_EQ(again.ReadChecksum.Verdict(), SorChecksumVerdict::Differs);
      EXPECT_STREQ(again.GeneralParameters->CMT.c_str(), "analysed");
    }
  }
}

TEST_F(ChecksumLog, ACrcStartedFromZeroIsAcceptedWithoutWarning)
{
  const Fixture f = MakeFixture();
  std::vector<uint8_t> file = f.good;
  const uint16_t fromZero = SorCrc16(0, file.data(), file.size() - 2);
  file[file.size() - 2] = static_cast<uint8_t>(fromZero & 0xFF);
  file[file.size() - 1] = static_cast<uint8_t>(fromZero >> 8);
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, file), SorStatusOk);
  EXPECT_EQ(trace.ReadChecksum.Verdict(), SorChecksumVerdict::MatchesFromZero);
  EXPECT_EQ(trace.ReadChecksum.computedFromZero, fromZero);
  EXPECT_TRUE(trace.ReadChecksum.Warning().empty());
  EXPECT_TRUE(lines().empty()) << Logged();
  // Written back unchanged, the file keeps its maker's value, and so stays
  // as it is however often it is read and written; changed, it gets this
  // writer's own.
  const std::vector<uint8_t> rewritten = SorTestWrite(trace);
  EXPECT_EQ(StoredValue(rewritten), fromZero);
  TSorData again;
  ASSERT_EQ(SorTestRead(again, rewritten), SorStatusOk);
  EXPECT_EQ(SorTestWrite(again), rewritten);
  again.GeneralParameters->CMT = "edited";
  const std::vector<uint8_t> edited = SorTestWrite(again);
  TSorData third;
  ASSERT_EQ(SorTestRead(third, edited), SorStatusOk);
  EXPECT_EQ(third.ReadChecksum.Verdict(), SorChecksumVerdict::Matches);
}

TEST_F(ChecksumLog, FilesWithoutAWholeChecksumBlockHaveNoVerdict)
{
  const Fixture f = MakeFixture();
  // Cut inside the checksum value: the reader stops at the end of the data.
  const std::vector<uint8_t> cut(f.good.begin(), f.good.end() - 1);
  TSorData trace;
  SorTestRead(trace, cut);
  EXPECT_EQ(trace.ReadChecksum.Verdict(), SorChecksumVerdict::Absent);
  EXPECT_FALSE(trace.Checksum->KeepReadValue);
  EXPECT_TRUE(lines().empty()) << Logged();

  // From disk alike (the half value once read as a stored 0 there, kept on
  // writing).
  SorTestFolder folder;
  const auto path = folder.Path() / "cut.sor";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
  TSorData fromDisk;
  TSorFile disk("rb", path.c_str());
  fromDisk.Read(disk);
  EXPECT_EQ(fromDisk.ReadChecksum.Verdict(), SorChecksumVerdict::Absent);
  EXPECT_FALSE(fromDisk.Checksum->KeepReadValue);
  EXPECT_EQ(SorTestWrite(fromDisk), SorTestWrite(trace));
}

// Other makers' files: two carry the CRC this reader computes, one the CRC
// started from 0; none is warned of.
TEST_F(ChecksumLog, OtherMakersFiles)
{
  const struct {
    const char* file;
    SorChecksumVerdict verdict;
  } cases[] = {
      {"demo_ab.sor", SorChecksumVerdict::Matches},
      {"example1-noyes-ofl280.sor", SorChecksumVerdict::Matches},
      {"example3-anritsu-accessmastermt9085.sor", SorChecksumVerdict::MatchesFromZero},
  };
  for (const auto& c : cases) {
    std::ifstream in(win::testing::SharedFile("interop", c.file), std::ios::binary);
    ASSERT_TRUE(in) << c.file;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TSorData trace;
    ASSERT_EQ(SorTestRead(trace, bytes), SorStatusOk) << c.file;
    EXPECT_EQ(trace.ReadChecksum.Verdict(), c.verdict) << c.file;
    // Written by this writer (laid out otherwise, the maker blocks added),
    // each is a sound file of its own, not one whose checksum differs.
    const std::vector<uint8_t> rewritten = SorTestWrite(trace);
    EXPECT_NE(rewritten, bytes) << c.file;
    TSorData again;
    ASSERT_EQ(SorTestRead(again, rewritten), SorStatusOk) << c.file;
    EXPECT_FALSE(again.ReadChecksum.Differs()) << c.file << ": " << again.ReadChecksum.Warning();
  }
  EXPECT_TRUE(lines().empty()) << Logged();
}

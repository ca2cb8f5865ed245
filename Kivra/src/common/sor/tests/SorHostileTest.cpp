// Traces whose fields turn point positions into doubles far outside int's
// range: every property still comes out, and positions saturate instead of
// overflowing a conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "common/sor/DiskSorFile.h"
#include "common/sor/MemorySorFile.h"
#include "common/sor/SorBlockSpecial.h"
#include "common/sor/SorFileException.h"
#include "common/sor/ZrvSorData.h"
#include "common/sor/sorproperties.h"
#include "common/sor/sorpropertiesaccessor.h"

extern const char KIVRA_HOSTILE_DIR[];

using namespace Quendor::Sor;

namespace {

// The trace from its file on disk, or from the same bytes in memory.
void ReadTrace(ZrvSorData& trace, bool fromDisk, const std::string& path, const std::vector<uint8_t>& bytes)
{
  if (fromDisk) {
    DiskSorFile file(path, false);
    trace.read(file);
  } else {
    MemorySorFile file(bytes);
    trace.read(file);
  }
}

TEST(KivraSorHostile, PointIndexSaturates)
{
  constexpr int32_t Max = std::numeric_limits<int32_t>::max();
  constexpr int32_t Min = std::numeric_limits<int32_t>::min();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double point;
    int32_t index;
  } cases[] = {{0.0, 0},    {41.9, 41},          {-0.5, 0},  {-1.2, -1},          {2147483646.9, 2147483646},
               {3e9, Max},  {1e300, Max},        {inf, Max}, {std::nan(""), Max}, {-3e9, Min},
               {-inf, Min}, {-2147483648.0, Min}};
  for (const auto& c : cases)
    EXPECT_EQ(SorBlockFixedParameters::pointIndex(c.point), c.index) << c.point;
}

TEST(KivraSorHostile, ReproducersReadAndShowEveryProperty)
{
  for (const char* name : {"kivra-fxd-float-cast.sor", "kivra-getLevelAtTime-float-cast.sor"}) {
    ZrvSorData trace;
    try {
      DiskSorFile file(std::string(KIVRA_HOSTILE_DIR) + "/" + name, false);
      trace.read(file);
    } catch (const SorFileException&) {
      // Refusing the file is a safe answer too; reading must not go wrong.
      continue;
    }
    for (int32_t prop = 0; prop < kSorPropertyCount; ++prop)
      EXPECT_NO_THROW(getPropertyTextWithUnit(prop, trace)) << name << " " << prop;
    // Far positions either way: the pulse width of the last group, the
    // level of no point.
    const double beyond = trace.getLevel(0xFFFFFFFFu);
    for (double t : {1e30, -1e30, 1e15, -1e15}) {
      const double point = trace.timeToPoint(t);
      if (std::isfinite(point) && std::fabs(point) < 2147483648.0)
        continue;
      const double level = trace.getLevelAtTime(t);
      EXPECT_TRUE(level == beyond || (std::isnan(level) && std::isnan(beyond))) << name << " " << t;
      if (trace.FxdParams.groupCount() > 0 && !(point < 0)) {
        EXPECT_EQ(trace.FxdParams.getPulseWidthAtTime(t + trace.getUserOffsetTime()),
                  trace.FxdParams.pulseWidth(trace.FxdParams.groupCount() - 1))
            << name << " " << t;
      }
    }
  }
}

// The map places a block the extension does not know past the end of the
// file. The disk file once sought there and kept the block with the zeros
// of a failed chunk read: 512 KiB written back from 121 bytes. Disk and
// memory now both skip it.
TEST(KivraSorHostile, ABlockPastTheEndIsSkippedOnDiskAndInMemory)
{
  const std::string path = std::string(KIVRA_HOSTILE_DIR) + "/kivra-special-block-past-end.sor";
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(bytes.size(), 121u);

  std::vector<uint8_t> written[2];
  for (int i = 0; i < 2; ++i) {
    ZrvSorData trace;
    if (i == 0) {
      DiskSorFile file(path, false);
      trace.read(file);
    } else {
      MemorySorFile file(bytes);
      trace.read(file);
    }
    MemorySorFile out;
    trace.write(out, trace.getFileRevision());
    written[i] = out.buffer();
  }
  EXPECT_EQ(written[0], written[1]);
  EXPECT_LT(written[0].size(), 2 * bytes.size());
}

// The map lists a block with the empty id, whose errors a read tolerates,
// as 512 KiB and 1 byte; the file holds 16 of them. The block was once kept
// with the zeros of a failed chunk (673 bytes written back as ~512 KiB),
// then emptied, which lost the 16 bytes. Its size now comes from what the
// file holds: the trace is written back as it stands, on disk and in memory.
TEST(KivraSorHostile, ABlockLongerThanTheFileKeepsTheBytesItHolds)
{
  const std::string path = std::string(KIVRA_HOSTILE_DIR) + "/kivra-empty-id-block-past-end.sor";
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(bytes.size(), 696u);
  const std::vector<uint8_t> held(bytes.end() - 16, bytes.end());

  for (const bool fromDisk : {true, false}) {
    ZrvSorData trace;
    ReadTrace(trace, fromDisk, path, bytes);
    const auto* block = dynamic_cast<const SorBlockSpecial*>(trace.getBlock(""));
    ASSERT_NE(block, nullptr) << fromDisk;
    EXPECT_EQ(block->m_Data, held) << fromDisk;
    EXPECT_EQ(block->m_Size, 16u) << fromDisk;
    MemorySorFile out;
    trace.write(out, trace.getFileRevision());
    EXPECT_EQ(out.buffer().size(), bytes.size()) << fromDisk;
    ZrvSorData again;
    MemorySorFile back(out.buffer());
    again.read(back);
    const auto* kept = dynamic_cast<const SorBlockSpecial*>(again.getBlock(""));
    ASSERT_NE(kept, nullptr) << fromDisk;
    EXPECT_EQ(kept->m_Data, held) << fromDisk;
    EXPECT_EQ(again.DataPts.getTndp(), trace.DataPts.getTndp()) << fromDisk;
  }
}

// Two reproducers (the same bytes, found twice): another maker's trace cut
// before its checksum value. The read tolerates it, as the file manager's
// view does, but says the file is cut short; the whole file is not.
TEST(KivraSorHostile, AFileCutBeforeItsChecksumIsReadAsCutShort)
{
  for (const char* name : {"kivra-accepts-no-cksum-block.sor", "kivra-accepts-cut-before-cksum.sor"}) {
    const std::string path = std::string(KIVRA_HOSTILE_DIR) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 1000u) << name;
    for (const bool fromDisk : {true, false}) {
      ZrvSorData trace;
      ReadTrace(trace, fromDisk, path, bytes);
      EXPECT_TRUE(trace.getChecksumCheck().cutShort) << name << " " << fromDisk;
      EXPECT_FALSE(trace.getChecksumCheck().present) << name << " " << fromDisk;
    }
    // Written again, the trace is whole: a fresh checksum, nothing cut.
    ZrvSorData trace;
    MemorySorFile file(bytes);
    trace.read(file);
    MemorySorFile out;
    trace.write(out, trace.getFileRevision());
    ZrvSorData again;
    MemorySorFile back(out.buffer());
    again.read(back);
    EXPECT_FALSE(again.getChecksumCheck().cutShort) << name;
    EXPECT_TRUE(again.getChecksumCheck().present) << name;
    EXPECT_FALSE(again.getChecksumCheck().differs()) << name;
  }
}

}  // namespace

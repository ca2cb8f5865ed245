// The trace in memory: the one writer gives all of a trace or nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SorFullTrace.h"
#include "sor/MemorySorFileBackend.h"
#include "sor/SorBytes.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"

TEST(SorBytes, WrittenBytesReadBackToTheSameBytes)
{
  auto trace = SorTestFullTrace();
  const std::vector<uint8_t> bytes = WriteSorBytes(*trace);
  ASSERT_FALSE(bytes.empty());
  auto back = ReadSorBytes(bytes.data(), bytes.size());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(WriteSorBytes(*back), bytes);
  auto brief = ReadSorBytesBrief(bytes.data(), bytes.size());
  ASSERT_NE(brief, nullptr);
  EXPECT_STREQ(brief->GeneralParameters->CID.c_str(), "CABLE-7");
}

// A memory stream that cannot grow fails part way through a trace: the
// writer gives no bytes rather than the part written, wherever it stops.
TEST(SorBytes, AWriteThatFailsPartWayGivesNothing)
{
  auto trace = SorTestFullTrace();
  const size_t whole = WriteSorBytes(*trace).size();
  ASSERT_GT(whole, 64u);
  for (size_t limit : {size_t{0}, size_t{1}, size_t{16}, whole / 2, whole - 1}) {
    MemorySorFileBackend::ScopedWriteLimit tight(limit);
    EXPECT_TRUE(WriteSorBytes(*trace).empty()) << limit;
    TSorFile stream("mw");
    trace->Write(stream);
    EXPECT_EQ(stream.GetStatus(), SorStatusWriteError) << limit;
    EXPECT_LE(static_cast<size_t>(stream.GetBufferSize()), limit) << limit;
  }
  MemorySorFileBackend::ScopedWriteLimit exact(whole);
  EXPECT_EQ(WriteSorBytes(*trace).size(), whole);
}

TEST(SorBytes, BytesThatAreNoTraceReadAsNone)
{
  const uint8_t junk[] = {'M', 'a', 'p', 0, 1, 2, 3};
  EXPECT_EQ(ReadSorBytes(nullptr, 10), nullptr);
  EXPECT_EQ(ReadSorBytes(junk, 0), nullptr);
  EXPECT_EQ(ReadSorBytes(junk, sizeof junk), nullptr);
  EXPECT_EQ(ReadSorBytesBrief(junk, sizeof junk), nullptr);
}

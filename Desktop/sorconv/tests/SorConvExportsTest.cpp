// The three exports as the desktop program calls them: the library loaded
// by name, the entries bound by name, the two-call size protocol.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SorConvModule.h"
#include "SorTraceFixture.h"

namespace {

using namespace sorconv_test;

[[maybe_unused]] const char* const ExportNames[] = {"_ConvertSorPointsToCsv", "_ConvertSorEventsToCsv",
                                                    "_ConvertSorDataToCsvFull"};

// Reads in binary mode so that line feeds reach the comparison byte for byte. A file that can't be
// opened records a failure and gives an empty text, because ASSERT_ macros can't be used in a
// function that returns a value.
std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Google Test builds a new fixture for each test, so module_ loads the library before SetUp and
// frees it after the test. The bound pointers are valid only in between.
class SorconvExports : public ::testing::Test {
protected:
  void SetUp() override
  {
    // A fatal failure here keeps the test body from running, so no test calls through a null
    // pointer.
    ASSERT_NE(module_.Handle(), nullptr) << "sorconv.dll not loaded, error " << GetLastError();
    points_ = module_.Get("_ConvertSorPointsToCsv");
    events_ = module_.Get("_ConvertSorEventsToCsv");
    full_ = module_.Get("_ConvertSorDataToCsvFull");
    ASSERT_NE(points_, nullptr);
    ASSERT_NE(events_, nullptr);
    ASSERT_NE(full_, nullptr);
  }

  SorConvModule module_;
  ConvertFunction points_ = nullptr;
  ConvertFunction events_ = nullptr;
  ConvertFunction full_ = nullptr;
};

TEST_F(SorconvExports, GoldenTextsOfTheWorkedExample)
{
  const std::vector<char> sor = WorkedExampleBytes();
  // ConvertTwice gives "<fail n>" for a failed call, so a failure shows up as a text difference
  // against the golden file.
  EXPECT_EQ(ConvertTwice(points_, sor), ReadFile(std::string(SORCONV_TEST_DATA) + "/worked_example_points.csv"));
  EXPECT_EQ(ConvertTwice(events_, sor), ReadFile(std::string(SORCONV_TEST_DATA) + "/worked_example_events.csv"));
  EXPECT_EQ(ConvertTwice(full_, sor), ReadFile(std::string(SORCONV_TEST_DATA) + "/worked_example_full.csv"));
}

TEST_F(SorconvExports, TextsRelateToEachOther)
{
  const std::vector<char> sor = WorkedExampleBytes();
  const std::string points = ConvertTwice(points_, sor);
  const std::string events = ConvertTwice(events_, sor);
  const std::string full = ConvertTwice(full_, sor);
  for (const std::string* text : {&points, &events, &full}) {
    ASSERT_FALSE(text->empty());
    EXPECT_EQ(text->back(), '\n');
    // ConvertTwice fills its buffer with NULs first, so a NUL found here would also reveal a byte
    // that the export counted but did not write.
    EXPECT_EQ(text->find('\0'), std::string::npos);
  }
  // The full text is the events text, one empty row and the points table.
  ASSERT_GT(full.size(), events.size());
  EXPECT_EQ(full.substr(0, events.size()), events);
  // The first line feed ends the last filled header row, the second is the header's closing empty
  // row and the third is the empty row before the table. Skipping two leaves the third, which is
  // where the full text goes on after the events.
  const size_t pointsTable = points.find("\n\n\n[km],[dB]\n");
  ASSERT_NE(pointsTable, std::string::npos);
  EXPECT_EQ(full.substr(events.size()), points.substr(pointsTable + 2));
  // Every call parses afresh: the same bytes give the same text.
  EXPECT_EQ(ConvertTwice(full_, sor), full);
}

TEST_F(SorconvExports, MissingInputFails)
{
  const std::vector<char> sor = WorkedExampleBytes();
  for (ConvertFunction convert : {points_, events_, full_}) {
    std::vector<char> out(64, '#');
    EXPECT_EQ(convert(nullptr, 100, out.data(), 64), -1);
    EXPECT_EQ(convert(sor.data(), 0, out.data(), 64), -1);
    EXPECT_EQ(convert(sor.data(), -1, out.data(), 64), -1);
    // Missing input wins over a size request: the answer is -1 even with no buffer.
    EXPECT_EQ(convert(nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(out, std::vector<char>(64, '#'));
  }
}

TEST_F(SorconvExports, SizeProtocol)
{
  const std::vector<char> sor = WorkedExampleBytes();
  const int length = static_cast<int>(sor.size());
  for (ConvertFunction convert : {points_, events_, full_}) {
    // The size comes from the export itself, so the buffer limits below are exact for each of the
    // three texts, whatever its length.
    const int size = convert(sor.data(), length, nullptr, 0);
    ASSERT_GT(size, 0);
    const std::string text = ConvertTwice(convert, sor);
    ASSERT_EQ(static_cast<int>(text.size()), size);

    // A buffer with no size given is a size request; nothing is written.
    std::vector<char> out(static_cast<size_t>(size) + 8, '#');
    EXPECT_EQ(convert(sor.data(), length, out.data(), 0), size);
    EXPECT_EQ(convert(sor.data(), length, out.data(), -3), size);
    EXPECT_EQ(convert(sor.data(), length, nullptr, 1000), size);
    EXPECT_EQ(out, std::vector<char>(out.size(), '#'));

    // Exactly the size: filled completely, no NUL after it.
    EXPECT_EQ(convert(sor.data(), length, out.data(), size), size);
    EXPECT_EQ(std::string(out.data(), static_cast<size_t>(size)), text);
    EXPECT_EQ(out[static_cast<size_t>(size)], '#');

    // One byte short: failure, all but the last line feed written.
    std::vector<char> shortOut(static_cast<size_t>(size) + 8, '#');
    EXPECT_EQ(convert(sor.data(), length, shortOut.data(), size - 1), -1);
    EXPECT_EQ(std::string(shortOut.data(), static_cast<size_t>(size) - 1), text.substr(0, text.size() - 1));
    EXPECT_EQ(shortOut[static_cast<size_t>(size) - 1], '#');

    // Larger than needed: the size, the rest untouched.
    std::vector<char> large(static_cast<size_t>(size) * 2, '#');
    EXPECT_EQ(convert(sor.data(), length, large.data(), static_cast<int>(large.size())), size);
    EXPECT_EQ(large[static_cast<size_t>(size)], '#');
  }
}

TEST_F(SorconvExports, UnreadableBytesFail)
{
  const std::vector<char> sor = WorkedExampleBytes();
  const int64_t dataPoints = BlockBodyOffset(sor, "DataPts");
  ASSERT_GT(dataPoints, 0);
  // Four short prefixes, and one that ends ten bytes into the data points body, so that everything
  // before that block is whole and the points are cut short.
  const std::vector<size_t> cuts = {1, 4, 20, 60, static_cast<size_t>(dataPoints) + 10};
  for (ConvertFunction convert : {points_, events_, full_}) {
    for (size_t cut : cuts) {
      std::vector<char> out(64, '#');
      // Both the size request and the copy must fail, since each parses the bytes before it looks
      // at the buffer.
      EXPECT_EQ(convert(sor.data(), static_cast<int>(cut), nullptr, 0), -1) << cut;
      EXPECT_EQ(convert(sor.data(), static_cast<int>(cut), out.data(), 64), -1) << cut;
      EXPECT_EQ(out, std::vector<char>(64, '#'));
    }
    const std::vector<char> garbage(300, '\x7f');
    EXPECT_EQ(convert(garbage.data(), static_cast<int>(garbage.size()), nullptr, 0), -1);
  }
}

TEST_F(SorconvExports, ReaderErrorsBecomeFailures)
{
  // A negative key-event count makes the reader raise an error; it must
  // end as -1, not leave the library.
  std::vector<char> sor = WorkedExampleBytes();
  const int64_t keyEvents = BlockBodyOffset(sor, "KeyEvents");
  ASSERT_GT(keyEvents, 0);
  // 0xFF in both bytes reads as -1 in a signed 16-bit count, whichever byte comes first.
  sor[static_cast<size_t>(keyEvents)] = '\xff';
  sor[static_cast<size_t>(keyEvents) + 1] = '\xff';
  {
    // The reader itself does raise on these bytes.
    TSorData trace;
    TSorFile stream("m");
    stream.LoadBuffer(static_cast<int32_t>(sor.size()), sor.data());
    // Shows that the -1 below comes from a caught exception, and not from a reader that merely
    // returned no trace.
    EXPECT_ANY_THROW(trace.Read(stream));
  }
  for (ConvertFunction convert : {points_, events_, full_}) {
    std::vector<char> out(64, '#');
    EXPECT_EQ(convert(sor.data(), static_cast<int>(sor.size()), nullptr, 0), -1);
    EXPECT_EQ(convert(sor.data(), static_cast<int>(sor.size()), out.data(), 64), -1);
    EXPECT_EQ(out, std::vector<char>(64, '#'));
  }
}

}  // namespace

// The text dump: block framing, field lines, record numbering.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SorDumpText.h"
#include "SorTestBytes.h"
#include "SorTestTrace.h"
#include "sor/TSorData.h"

namespace {
// Moves on by one character after each hit, so overlapping matches count as well.
size_t Count(const std::string& text, const std::string& what)
{
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}
}  // namespace

TEST(SorDump, MapAndKeyEventsAsTheyStand)
{
  TSorData trace;
  trace.Map->MapSize = 123;
  // NB is printed as set, although only one entry is added: the dump shows the field and does not
  // count the list.
  trace.Map->NB = 2;
  trace.Map->AddEntry(TString("GenParams"), 200, 58);
  EXPECT_EQ(SorTestDump(*trace.Map),
            "//===========================================\n"
            "// Map \n"
            "//===========================================\n"
            "RevisionNo = 200\t Size = 123\n"
            "NB = 2\n"
            "ID='GenParams'\t RevisionNo = 00200 Size = 58\n");

  auto* event = new TSorBlockKeyEvents1E();
  event->EPT = 4711;
  event->ER = -45000;
  event->ML2 = 9;
  // The list takes the event over; the pointer is not deleted here. TNKE is set by hand to match.
  trace.KeyEvents->Events.Add(event);
  trace.KeyEvents->TNKE = 1;
  trace.KeyEvents->ORL = 65000;
  // Events are numbered from 1 in their headings. Fields left alone show their defaults, such as
  // the code 0F9999, and a text of one blank is printed between its quotes.
  EXPECT_EQ(SorTestDump(*trace.KeyEvents),
            "//===========================================\n"
            "// KeyEvents \n"
            "//===========================================\n"
            "BID   = 'KeyEvents'\n"
            "TNKE  = 1\n"
            "//-------------------------------------------\n"
            "// event #1 \n"
            "//-------------------------------------------\n"
            "EN  = 1\nEPT = 4711\nACI = 0\nEL  = 0\nER  = -45000\nEC  = '0F9999'\nLMT = '2P'\nCMT = ' '\n"
            "ML0 = 0\nML1 = 0\nML2 = 9\nML3 = 0\nML4 = 0\n"
            "//-------------------------------------------\n"
            "EEL   = 0\nELMP1 = 0\nELMP2 = 0\nORL   = 65000\nRLMP1 = 0\nRLMP2 = 0\n");
}

TEST(SorDump, FixedParametersAndChecksum)
{
  // The dump prints DTS as local time behind the number, so the zone is fixed to make the expected
  // text hold on any machine.
  setenv("TZ", "UTC", 1);
  tzset();
  TSorBlockFixedParameters f;
  f.DTS = 0;
  const std::string text = SorTestDump(f);
  EXPECT_NE(text.find("DTS  = 0 =01.01.1970   00:00:00\n"), std::string::npos);
  // The three per-group arrays print three values each here, with a comma and a blank after each
  // value, the last one included.
  EXPECT_NE(text.find("PWU  = \t10, 0, 0, \nDS   = \t10, 0, 0, \nNPPW = \t10, 0, 0, \nGI   = 1\n"), std::string::npos);
  EXPECT_NE(text.find("WC0  = 0\nWC1  = 0\nWC2  = 0\nWC3  = 0\n"), std::string::npos);
  unsetenv("TZ");
  tzset();

  TSorBlockCRC c;
  // The checksum appears in decimal and in hex: 0xBEEF is 48879.
  c.Value = 0xBEEF;
  EXPECT_EQ(SorTestDump(c),
            "//===========================================\n// CRC \n"
            "//===========================================\nBID = 'Cksum'\nCRC = 48879 = 0xBEEF\n");
}

TEST(SorDump, WholeTraceOrderAndNumbering)
{
  auto blocks = SorTestStandardBlocks(200, 12, 2, 2);
  // An unknown block placed second in the file, nine bytes with its identifier. The dump still
  // shows it after the data points, so its order is fixed and does not follow the file.
  blocks.insert(blocks.begin() + 1, SorTestBlock{"Mystery", 200, {'M', 'y', 's', 't', 'e', 'r', 'y', 0, 1}});
  blocks.push_back({"Cksum", 200, SorTestCksum(200)});
  TSorData trace;
  ASSERT_EQ(SorTestRead(trace, SorTestFile(200, blocks)), SorStatusOk);
  const std::string text = SorTestDump(trace);
  const char* order[] = {
      "// Map \n",       "// GeneralParameters \n", "// SupplierParameters \n", "// FixedParameters \n",
      "// KeyEvents \n", "// LinkParameters \n",    "// DataPoints \n",         "// Special \n",
      "// CRC \n"};
  size_t at = 0;
  for (const char* title : order) {
    // Each search starts where the last title was found, so a title that appears too early fails
    // the test.
    const size_t found = text.find(title, at);
    ASSERT_NE(found, std::string::npos) << title;
    at = found;
  }
  EXPECT_NE(text.find("// event #1 \n"), std::string::npos);
  // Events count from 1 but landmarks from 0, so two landmarks end at #1 and #2 must be missing.
  EXPECT_NE(text.find("// event #2 \n"), std::string::npos);
  EXPECT_NE(text.find("// Landmark #0\n"), std::string::npos);
  EXPECT_NE(text.find("// Landmark #1\n"), std::string::npos);
  EXPECT_EQ(text.find("// Landmark #2\n"), std::string::npos);
  EXPECT_NE(text.find("Size = 9\n"), std::string::npos);
  // Twelve samples: a line of ten, a line of two.
  EXPECT_NE(text.find("TPS = 12\nSF  = 1000\n\n1000\t1007\t"), std::string::npos);
  // The tenth sample is 1000 + 9 * 7 = 1063. A tab follows each sample, also the last on its line.
  EXPECT_NE(text.find("1063\t\n1070\t1077\t\n"), std::string::npos);
  // Maker blocks the file did not have are not shown.
  EXPECT_EQ(Count(text, "// Special \n"), 1u);
}

TEST(SorDump, EmptyDataPointsShowNoGroups)
{
  // A fresh block reports TSF = 1 but no group heading, since its one group holds no points.
  TSorBlockDataPoints d;
  EXPECT_EQ(SorTestDump(d),
            "//===========================================\n// DataPoints \n"
            "//===========================================\nBID  = 'DataPts'\nTNDP = 0\nTSF  = 1\n");
}

// The samples of a group, ten a line behind tabs, at every count of digits
// and a last line that is not full; what a formatted print of each sample
// makes.
TEST(SorDump, GroupSamplesTenALine)
{
  struct Case {
    std::vector<uint16_t> points;
    const char* samples;
  };
  // A group without samples still gives one line break. The third case fills a line exactly, so it
  // must not leave an extra empty line behind.
  const Case cases[] = {
      {{}, "\n"},
      {{7}, "\n7\t\n"},
      {{0, 9, 10, 99, 100, 999, 1000, 9999, 10000, 65535}, "\n0\t9\t10\t99\t100\t999\t1000\t9999\t10000\t65535\t\n"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12000, 40960}, "\n1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t\n11\t12000\t40960\t\n"},
  };
  for (const Case& c : cases) {
    TSorBlockDataPoints1SF group;
    group.SF = 1000;
    group.Points = c.points;
    const std::string head = std::string("//-------------------------------------------\nTPS = ") +
                             std::to_string(c.points.size()) + "\nSF  = 1000\n";
    EXPECT_EQ(SorTestDump(group), head + c.samples) << c.points.size();
  }
  // Groups longer than the stack's stretch of the text, longer than four
  // of them (written in one), and longer than the megabyte a long one is
  // written in, keep every sample.
  for (const int32_t count : {25000, 60000, 250001}) {
    // The expected text is built sample by sample, so a sample lost or doubled where two written
    // stretches meet shows as a difference.
    TSorBlockDataPoints1SF group;
    group.SF = 1000;
    std::string expected =
        "//-------------------------------------------\nTPS = " + std::to_string(count) + "\nSF  = 1000\n";
    for (int32_t i = 0; i < count; ++i) {
      // Steps of 37, wrapped at 65536, mix values of one to five digits, so the borders of the
      // stretches are not tied to one sample width.
      group.Points.push_back(static_cast<uint16_t>(i * 37 % 65536));
      // The line break goes before each tenth sample, starting with the first. The count 250001
      // therefore ends in a line holding a single sample.
      expected += (i % 10 == 0 ? "\n" : "") + std::to_string(i * 37 % 65536) + "\t";
    }
    expected += "\n";
    EXPECT_EQ(SorTestDump(group), expected) << count;
  }
}

// The sections of the export on traces made for each case, through the
// conversion behind the exports (in process).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SorConvert.h"
#include "SorTraceFixture.h"
#include "SyntheticTrace.h"
#include "otdr/LinkDescription.h"
#include "sor/SorBytes.h"

namespace {

using namespace sorconv_test;

// Writes the trace to bytes and converts those, so a test's changes to the trace count only as far
// as they survive writing and reading. The size call comes first, and the copy must then return
// the same size.
std::string Convert(SorCsvContent content, TSorData& trace)
{
  const std::vector<char> bytes = WriteTrace(trace);
  const int32_t size = ConvertSorToCsv(content, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, 0);
  EXPECT_GT(size, 0);
  // EXPECT_GT records the failure but goes on, and a negative size cast to size_t would ask for an
  // enormous string.
  if (size <= 0)
    return {};
  std::string text(static_cast<size_t>(size), '\0');
  EXPECT_EQ(ConvertSorToCsv(content, bytes.data(), static_cast<int32_t>(bytes.size()), text.data(), size), size);
  return text;
}

// getline drops each line feed and gives no extra entry for the last one: "a\n\n" becomes "a" and
// "".
std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::string line;
  std::istringstream stream(text);
  while (std::getline(stream, line))
    lines.push_back(line);
  return lines;
}

// Lines of the events table after its title row.
std::vector<std::string> EventLines(TSorData& trace)
{
  const std::vector<std::string> lines = Lines(Convert(SorCsvContent::Events, trace));
  std::vector<std::string> rows;
  bool inTable = false;
  for (const std::string& line : lines) {
    // Tested before the title check, so the title row itself is left out and the rows start with
    // the line after it.
    if (inTable)
      rows.push_back(line);
    if (line.rfind("EventNo,", 0) == 0)
      inTable = true;
  }
  EXPECT_TRUE(inTable);
  return rows;
}

// Lines of the data points table after its title row.
std::vector<std::string> PointLines(TSorData& trace)
{
  const std::vector<std::string> lines = Lines(Convert(SorCsvContent::Points, trace));
  std::vector<std::string> rows;
  bool inTable = false;
  for (const std::string& line : lines) {
    if (inTable)
      rows.push_back(line);
    if (line == "[km],[dB]")
      inTable = true;
  }
  EXPECT_TRUE(inTable);
  return rows;
}

// Gives what follows the label's comma in the first line that starts with it. "<missing>" tells an
// absent row from one whose value is empty.
std::string HeaderValue(TSorData& trace, const std::string& label)
{
  for (const std::string& line : Lines(Convert(SorCsvContent::Points, trace)))
    if (line.rfind(label + ",", 0) == 0)
      return line.substr(label.size() + 1);
  return "<missing>";
}

TEST(SorconvHeader, TwelveRowsEndingWithAnEmptyLine)
{
  TSorData trace;
  FillWorkedExample(trace);
  const std::vector<std::string> lines = Lines(Convert(SorCsvContent::Points, trace));
  ASSERT_GE(lines.size(), 12u);
  const char* const labels[] = {
      "Label,",       "Date/Time,",    "",     "Wavelength,", "Distance Range,",  "Pulse Width,",
      "Attenuation,", "Avg Duration,", "IOR,", "Data Size,",  "Sample Interval,", ""};
  for (size_t i = 0; i < 12; ++i)
    EXPECT_EQ(lines[i].substr(0, std::string(labels[i]).size()), labels[i]) << i;
  EXPECT_EQ(lines[0], "Label,");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[6], "Attenuation,");
  EXPECT_EQ(lines[11], "");
}

TEST(SorconvHeader, ValuesFromTheTrace)
{
  TSorData trace;
  FillWorkedExample(trace);
  trace.FixedParameters->DTS = 0;
  EXPECT_EQ(HeaderValue(trace, "Date/Time"), "Thu Jan 1 1970 00:00:00");
  trace.SupplierParameters->OMID = "M";
  trace.GeneralParameters->NW = 850;
  EXPECT_EQ(HeaderValue(trace, "Wavelength"), "M 850 nm");
  trace.SupplierParameters->OMID = "";
  EXPECT_EQ(HeaderValue(trace, "Wavelength"), " 850 nm");
  // A range a little above 5 km reads as 6 km.
  EXPECT_EQ(HeaderValue(trace, "Distance Range"), "6 km");
  EXPECT_EQ(HeaderValue(trace, "Pulse Width"), "1000 ns");
  EXPECT_EQ(HeaderValue(trace, "IOR"), "1.46800");
  EXPECT_EQ(HeaderValue(trace, "Sample Interval"), "1.0 m");
  // The averaging time is stored in tenths of a second.
  const std::pair<uint16_t, const char*> durations[] = {
      {30, "3 sec"}, {3000, "300 sec"}, {305, "30.5 sec"}, {0, "0 sec"}, {65535, "6553.5 sec"}};
  // Whole seconds print without decimals, others with one: 30 gives 3 sec, 305 gives 30.5 sec, and
  // the largest 16-bit value, 65535, gives 6553.5 sec.
  for (const auto& [tenths, text] : durations) {
    trace.FixedParameters->AT = tenths;
    EXPECT_EQ(HeaderValue(trace, "Avg Duration"), text) << tenths;
  }
}

TEST(SorconvHeader, ModuleTextThatCouldBreakTheTableIsQuoted)
{
  struct Case {
    const char* omid;
    const char* line;
  };
  // A comma or a quote gets the whole cell quoted, with inner quotes doubled. A formula start also
  // gets an apostrophe, so =H becomes '=H inside the quotes.
  const Case cases[] = {
      {",X", "Wavelength,\",X 1550 nm\""},  {"\"", "Wavelength,\"\"\" 1550 nm\""}, {"=H", "Wavelength,\"'=H 1550 nm\""},
      {"-1", "Wavelength,\"'-1 1550 nm\""}, {"@X", "Wavelength,\"'@X 1550 nm\""},  {"+X", "Wavelength,\"'+X 1550 nm\""},
  };
  for (const Case& c : cases) {
    TSorData trace;
    FillWorkedExample(trace);
    trace.SupplierParameters->OMID = c.omid;
    const std::vector<std::string> lines = Lines(Convert(SorCsvContent::Points, trace));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[3], c.line) << c.omid;
    // The row structure is unchanged: the next row is still the range.
    EXPECT_EQ(lines[4].rfind("Distance Range,", 0), 0u) << c.omid;
  }
}

TEST(SorconvHeader, DataSizeCountsPointsFromTheUserOffset)
{
  TSorData trace;
  FillWorkedExample(trace);  // points every 50 time units, 6 of them
  struct Case {
    int32_t uo;
    const char* size;
    const char* firstRow;
  };
  // The points lie at 0, 50, 100, 150, 200 and 250. With offset 120 the first one kept is at 150,
  // 30 units on, which is 0.00061 km, as 50 units are 0.00102 km.
  const Case cases[] = {
      {0, "6", "0.00000,0.000"},
      {100, "4", "0.00000,-20.000"},  // exactly at point 2: listed with distance 0
      {120, "3", "0.00061,-0.001"},   // between points 2 and 3
      {251, "0", nullptr},            // beyond the last point
  };
  for (const Case& c : cases) {
    trace.GeneralParameters->UO = c.uo;
    EXPECT_EQ(HeaderValue(trace, "Data Size"), c.size) << c.uo;
    const std::vector<std::string> rows = PointLines(trace);
    EXPECT_EQ(std::to_string(rows.size()), c.size) << c.uo;
    if (c.firstRow != nullptr) {
      ASSERT_FALSE(rows.empty());
      EXPECT_EQ(rows[0], c.firstRow) << c.uo;
    }
  }
  // With no point left the text ends with the title row.
  const std::string text = Convert(SorCsvContent::Points, trace);
  // The offset is still 251 from the last case. The title row with its line feed is 10 characters
  // long.
  EXPECT_EQ(text.substr(text.size() - 10), "[km],[dB]\n");
}

TEST(SorconvHeader, NoPulseWidthGroupLeavesThoseValuesEmpty)
{
  TSorData trace;
  FillWorkedExample(trace);
  trace.FixedParameters->SetPulseWidthsCount(0);
  // An empty string, and not "<missing>", proves that the labelled row is still written when its
  // value has no source.
  EXPECT_EQ(HeaderValue(trace, "Pulse Width"), "");
  EXPECT_EQ(HeaderValue(trace, "Sample Interval"), "");
}

TEST(SorconvPoints, LevelsAndGroups)
{
  TSorData trace;
  FillWorkedExample(trace);
  std::vector<std::string> rows = PointLines(trace);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[1], "0.00102,-12.345");
  EXPECT_EQ(rows[4], "0.00408,-65.535");

  // A second scale-factor group is not listed.
  auto* second = new TSorBlockDataPoints1SF();
  second->Points = {111, 222, 333};
  // Counting this group's three points as well would give 9 instead of 6.
  trace.DataPoints->Groups.Add(second);
  rows = PointLines(trace);
  EXPECT_EQ(rows.size(), 6u);
  EXPECT_EQ(HeaderValue(trace, "Data Size"), "6");

  // A temperature trace holds its levels positive.
  TSorData temperature;
  FillWorkedExample(temperature);
  temperature.ZRVParameters->TYP = "TC";
  rows = PointLines(temperature);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[1], "0.00102,12.345");
}

TEST(SorconvPoints, RepeatedAndDistinctLevelsPrintAsTheirValues)
{
  // Tens of thousands of points: levels that repeat, levels met once and
  // neighbours a step apart, at scale factors small, large and negative;
  // each row shows its point's level as printf prints it.
  for (const int16_t sf : {1000, 1, 32767, -1000}) {
    TSorData trace;
    FillWorkedExample(trace);
    const int32_t n = 40000;
    trace.FixedParameters->NPPW[0] = n;
    trace.DataPoints->FirstGroup()->SF = sf;
    std::vector<uint16_t>& raw = trace.DataPoints->FirstGroup()->Points;
    raw.resize(static_cast<size_t>(n));
    // Every third point repeats 12345, the next takes a scattered value and the one after it its
    // own index. The largest product is about 317 million, which fits int32_t, and indexes below
    // 40000 fit uint16_t.
    for (int32_t i = 0; i < n; ++i)
      raw[static_cast<size_t>(i)] = static_cast<uint16_t>(i % 3 == 0 ? 12345 : (i % 3 == 1 ? (i * 7919) % 65536 : i));
    const std::vector<char> bytes = WriteTrace(trace);
    // The expected levels come from a trace read back from written bytes, as the conversion's own
    // are, so both sides start from the same stored values.
    const std::unique_ptr<TSorData> read = ReadSorBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_NE(read, nullptr);
    const std::vector<std::string> rows = PointLines(trace);
    ASSERT_EQ(rows.size(), static_cast<size_t>(n)) << sf;
    for (int32_t i = 0; i < n; ++i) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%.3f", static_cast<double>(read->DataPoints->GetLevel(i)));
      // Row i belongs to point i because no point is dropped by the user offset in this trace, as
      // the row count above confirms.
      const std::string& row = rows[static_cast<size_t>(i)];
      ASSERT_EQ(row.substr(row.find(',') + 1), expected) << "point " << i << " at scale " << sf;
    }
  }
}

TEST(SorconvEvents, WorkedExample)
{
  TSorData trace;
  FillWorkedExample(trace);
  SetEvents(trace, WorkedExampleEvents);
  const std::vector<std::string> rows = EventLines(trace);
  const std::vector<std::string> expected = {
      "1,0.00000,0.12,,,0.00,S+,1.46800",
      "2,2.04218,0.35,,0.41,0.20,S+,1.46800",
      "3,5.10546,0.50,,1.40,0.21,S+,1.46800",
  };
  // The last cumulative loss, traced: 2.04218 km at 0.20 dB/km gives 0.41, the second event's own
  // 0.35 makes 0.76, and 3.06328 km at 0.21 adds 0.64, in all 1.40. The first event's 0.12 is not
  // counted.
  EXPECT_EQ(rows, expected);
}

TEST(SorconvEvents, LossSummaryAndEmptyEventList)
{
  TSorData trace;
  FillWorkedExample(trace);
  trace.KeyEvents->ORL = 0;
  trace.KeyEvents->EEL = 0;
  const std::string text = Convert(SorCsvContent::Events, trace);
  const std::string tail =
      "Backscatter Level,-80.000 dB\n\nOptical Return Loss,0.000 dB\nEnd to End Loss,0.000 dB\n\n\n"
      "EventNo,Distance(km),Splice Loss(dB),Return Loss(dB),Cumul-Loss(dB),dB/km,Event Type,Section IOR\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

  // A zero backscatter coefficient prints without a sign.
  trace.FixedParameters->BC = 0;
  // The coefficient is held in tenths and printed negated, so -15 reads 1.500. Plain negation of a
  // floating-point zero would print as -0.000.
  EXPECT_NE(Convert(SorCsvContent::Events, trace).find("Backscatter Level,0.000 dB\n"), std::string::npos);
  trace.FixedParameters->BC = -15;
  EXPECT_NE(Convert(SorCsvContent::Events, trace).find("Backscatter Level,1.500 dB\n"), std::string::npos);
}

TEST(SorconvEvents, KindsOfEvents)
{
  TSorData trace;
  FillWorkedExample(trace);
  // The offset moves each distance back by 1000 units, 0.02042 km, so an event at time 0 comes out
  // negative.
  trace.GeneralParameters->UO = 1000;
  // Each entry holds time, loss, slope, event code and, where given, reflectance, the last in
  // thousandths like loss and slope: -45678 reads -45.68. A code starting with 1 or 2 gives type R
  // and a return loss. E or D as its second character puts END in place of the number and leaves
  // the splice loss empty, but the row still counts, so the next one is numbered 2.
  SetEvents(trace, {
                       {0, 100, 0, "0E9999"},                 // end event first, before the user offset
                       {100000, 0, 200, "0F9999"},            // no loss: S-
                       {200000, 300, 190, "1F9999", -45678},  // reflective: return loss, R
                       {150000, -250, 210, "0F9999"},         // a gainer, out of time order
                       {300000, 80, 180, "2F9999", -12000},   // saturated reflective
                       {400000, 500, 200, "1E9999", -14000},  // reflective end event
                       {410000, -40, 200, "0D9999"},          // non-reflective end, a gain
                   });
  const std::vector<std::string> rows = EventLines(trace);
  // The accumulator, as the rows build it: section by this event's ACI,
  // then this event's loss from the second event on.
  const std::vector<std::string> expected = {
      "END,-0.02042,,,,0.00,S+,1.46800",           "2,2.02176,0.00,,0.41,0.20,S-,1.46800",
      "3,4.06394,0.30,-45.68,0.80,0.19,R,1.46800", "4,3.04285,-0.25,,0.88,0.21,S-,1.46800",
      "5,6.10613,0.08,-12.00,1.18,0.18,R,1.46800", "END,8.14831,,-14.00,1.67,0.20,R,1.46800",
      "END,8.35253,,,2.21,0.20,S-,1.46800",
  };
  // Row 3 starts from 0.408, adds 2.042 km at 0.19 and shows 0.80; its own loss then makes 1.096.
  // Row 4 lies 1.021 km further back, so its section at 0.21 takes off 0.214 and the row shows
  // 0.88.
  EXPECT_EQ(rows, expected);
}

TEST(SorconvEvents, ZeroGroupIndexStillCompletes)
{
  TSorData trace;
  FillWorkedExample(trace);
  SetEvents(trace, WorkedExampleEvents);
  trace.FixedParameters->GI = 0;
  const std::string text = Convert(SorCsvContent::Full, trace);
  // No values are compared, only that the text ends with a whole row and that the three events are
  // still listed.
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(EventLines(trace).size(), 3u);
}

TEST(SorconvTables, SyntheticTraceRowsMatchTheHeader)
{
  LinkDescription description;
  std::string error;
  ASSERT_TRUE(LoadLinkDescription(std::string(SORCONV_LINK_DATA) + "/short-1550-noisy.link", description, error))
      << error;
  TSorData trace;
  FillSorData(AcquireSyntheticTrace(description), 1700000000u, 1700000000, trace);
  const std::vector<std::string> lines = Lines(Convert(SorCsvContent::Full, trace));
  ASSERT_GE(lines.size(), 12u);
  const std::string size = lines[9].substr(std::string("Data Size,").size());
  const std::vector<std::string> rows = PointLines(trace);
  EXPECT_EQ(std::to_string(rows.size()), size);
  EXPECT_GT(rows.size(), 100u);
  EXPECT_EQ(EventLines(trace).size(), static_cast<size_t>(trace.KeyEvents->TNKE));
}

}  // namespace

// Result files as exact text, read back, and their summaries; the document's
// opening and saving rules that need no dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../OpticmeterContext.h"
#include "../PMDocument.h"
#include "../ResultFile.h"
#include "../ResultStatistics.h"
#include "devui/AppConfig.h"
#include "standin/path.h"
#include "win/TempMachine.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;

// Year, month, hour and minute are fixed, so the expected texts differ only in the day:
// Reading(16, ...) is written as "2015-2-16" and "07:41".
PMResult Reading(int day, int nm, float power, float reference, const CString& description = u"")
{
  PMResult r;
  r.time.year = 2015;
  r.time.month = 2;
  r.time.day = day;
  r.time.hour = 7;
  r.time.minute = 41;
  r.wavelength = nm;
  r.power = power;
  r.reference = reference;
  r.description = description;
  return r;
}

TEST(ResultFile, ExactText)
{
  EXPECT_EQ(ResultFileText({Reading(16, 1310, -10.5f, 0.0f), Reading(17, 1550, -3.004f, -1.0f, u"a/b \"c\"\t\\")}),
            "{\n"
            "    \"OLTS\": [\n"
            "        {\n"
            "            \"Date\": \"2015-2-16\",\n"
            "            \"Time\": \"07:41\",\n"
            "            \"WaveLen\": \"1310\",\n"
            "            \"Abs\": \"-10.50\",\n"
            "            \"Ref\": \"0.00\",\n"
            "            \"Desc\": \"\"\n"
            "        },\n"
            "        {\n"
            "            \"Date\": \"2015-2-17\",\n"
            "            \"Time\": \"07:41\",\n"
            "            \"WaveLen\": \"1550\",\n"
            "            \"Abs\": \"-3.00\",\n"
            "            \"Ref\": \"-1.00\",\n"
            "            \"Desc\": \"a\\/b \\\"c\\\"\\u0009\\\\\"\n"
            "        }\n"
            "    ]\n"
            "}\n");
  // Without readings the value of "OLTS" is an empty string, not an empty array. DocumentTest
  // feeds the same shape to OpenResults, which must refuse it.
  EXPECT_EQ(ResultFileText({}), "{\n    \"OLTS\": \"\"\n}\n");
}

TEST(ResultFile, DescriptionsSurviveInCodePage1251)
{
  const CString description = u"Муфта №3\nкросс";
  const std::string text = ResultFileText({Reading(16, 1310, -10.5f, 0.0f, description)});
  EXPECT_NE(text.find("\\u00CC\\u00F3\\u00F4\\u00F2\\u00E0 \\u00B93\\n"), std::string::npos) << text;
  const auto root = ParseResultText(text);
  ASSERT_TRUE(root);
  const std::vector<PMResult> back = ValidResults(*root);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(back[0].description == description);
}

// Rules the rows fix: a date needs three parts and a time two, and further parts are ignored
// ("2015-2-16-9", "7:41:30"). A part counts by its leading number, so " 2015x" is 2015, while an
// empty part or "x" is 0. Wavelength and power may be absent, which compares as 0, or stand as
// bare JSON numbers. An entry that is plain text is refused.
TEST(ResultFile, EntriesAreReadLeniently)
{
  const struct {
    const char* entry;
    bool valid;
    int year, month, day, hour, minute, nm;
    float power;
  } cases[] = {
      {R"({"Date":"2015-2-16","Time":"07:41","WaveLen":"1310","Abs":"-10.50","Ref":"0"})", true, 2015, 2, 16, 7, 41,
       1310, -10.5f},
      {R"({"Date":"2015-2","Time":"07:41"})", false, 0, 0, 0, 0, 0, 0, 0.0f},
      {R"({"Date":"2015-2-16-9","Time":"7:41:30"})", true, 2015, 2, 16, 7, 41, 0, 0.0f},
      {R"({"Date":"--16","Time":"x:y"})", true, 0, 0, 16, 0, 0, 0, 0.0f},
      {R"({"Date":"2015-2-16","Time":"7"})", false, 0, 0, 0, 0, 0, 0, 0.0f},
      {R"({"Date":" 2015x-2-16","Time":"07:41","WaveLen":1550,"Abs":-3.5})", true, 2015, 2, 16, 7, 41, 1550, -3.5f},
      {R"("just text")", false, 0, 0, 0, 0, 0, 0, 0.0f},
  };
  for (const auto& c : cases) {
    // The wrapper is well-formed for each row, so parsing must succeed and a refusal can come only
    // from ResultFromPtree.
    const auto root = ParseResultText(std::string("{\"OLTS\":[") + c.entry + "]}");
    ASSERT_TRUE(root) << c.entry;
    const std::vector<const ResultTree*> entries = ResultEntries(*root);
    ASSERT_EQ(entries.size(), 1u);
    PMResult r;
    ASSERT_EQ(ResultFromPtree(*entries[0], r), c.valid) << c.entry;
    // The zeros in refused rows are fillers; what r holds after a refusal is not checked.
    if (!c.valid)
      continue;
    EXPECT_EQ(r.time.year, c.year) << c.entry;
    EXPECT_EQ(r.time.month, c.month) << c.entry;
    EXPECT_EQ(r.time.day, c.day) << c.entry;
    EXPECT_EQ(r.time.hour, c.hour) << c.entry;
    EXPECT_EQ(r.time.minute, c.minute) << c.entry;
    EXPECT_EQ(r.wavelength, c.nm) << c.entry;
    EXPECT_FLOAT_EQ(r.power, c.power) << c.entry;
  }
  // Malformed JSON is refused as a whole by the parser, before there are entries to judge.
  EXPECT_FALSE(ParseResultText("{\"OLTS\":[{]}"));
}

// Writes the readings as file text, reads it back and returns the summary, or "false" if parsing
// or describing fails. The extra argument takes raw JSON entries, since Reading has no way to make
// an invalid one. It needs at least one reading: the text for an empty list has no ']' to insert
// before.
std::string Summary(const std::vector<PMResult>& results, const std::string& extra = "")
{
  std::string text = ResultFileText(results);
  if (!extra.empty())
    text.insert(text.rfind(']'), "," + extra);
  const auto root = ParseResultText(text);
  CString summary;
  if (!root || !DescribeResultTree(*root, summary))
    return "false";
  // Cutting each unit to one byte is enough because the expected summaries are plain ASCII.
  std::string narrow;
  for (char16_t c : std::u16string(summary.GetString()))
    narrow.push_back(static_cast<char>(c));
  return narrow;
}

TEST(ResultFile, Summaries)
{
  EXPECT_EQ(Summary({Reading(16, 1310, -10.5f, 0.0f)}), "2015-2-16/2015-2-16\nsize 1\n1310 Abs -10.50\n");
  std::vector<PMResult> twenty;
  // Days run from 1 to 20 and powers from -10 to -29, so each line of the summary shows which
  // reading it came from.
  for (int i = 0; i < 20; ++i)
    twenty.push_back(Reading(i + 1, 1550, -10.0f - i, 0.0f));
  std::string expected = "2015-2-1/2015-2-20\nsize 20\n";
  // Only the last twelve readings are listed, i = 8 to 19 or -18.00 to -29.00, while the dates and
  // the size still cover all twenty.
  for (int i = 8; i < 20; ++i)
    expected += "1550 Abs -" + std::to_string(10 + i) + ".00\n";
  EXPECT_EQ(Summary(twenty), expected);
  // A non-zero reference switches the line to "Ref" and to the difference: -10.5 - (-3.2) = -7.30.
  // The last entry is invalid, so the second date comes from the one before it, day 18.
  EXPECT_EQ(Summary({Reading(16, 1310, -10.5f, -3.2f), Reading(18, 1550, 0.0f, 0.0f)}, R"({"Date":"x"})"),
            "2015-2-16/2015-2-18\nsize 2\n1310 Ref -7.30\nerr format\n");
  EXPECT_EQ(Summary({}, ""), "false");
  EXPECT_EQ(Summary({Reading(16, 1310, -1.0f, 0.0f)}, R"({"Date":"x"},{"Date":"y"})"),
            "2015-2-16/size 3\n1310 Abs -1.00\n")
      << "neither of the last two is valid: no second date";
}

TEST(ResultStatistics, ShownValuesAndStatistics)
{
  // The value is power minus reference: with -10 it is -12.345 + 10 = -2.345, and with 0 it is the
  // power itself.
  EXPECT_FLOAT_EQ(ResultValue(Reading(1, 1310, -12.345f, 0.0f)), -12.345f);
  EXPECT_FLOAT_EQ(ResultValue(Reading(1, 1310, -12.345f, -10.0f)), -2.345f);
  // A value relative to the reference is no power: dB, beside the reference in dBm.
  EXPECT_EQ(ResultReadingText(Reading(1, 1310, -12.345f, 0.0f)), CString(u" 1310 nm -12.345 dBm 0.000 dBm"));
  EXPECT_EQ(ResultReadingText(Reading(1, 1310, -20.067f, -10.0f)), CString(u" 1310 nm -10.067 dB -10.000 dBm"));
  const ResultStatistics s =
      ComputeStatistics({Reading(1, 1310, -10, 0), Reading(1, 1310, -12, 0), Reading(1, 1310, -14, 0)});
  EXPECT_FLOAT_EQ(s.minimum, -14.0f);
  EXPECT_FLOAT_EQ(s.maximum, -10.0f);
  EXPECT_FLOAT_EQ(s.mean, -12.0f);
  // The deviation divides by the number of readings: (4 + 0 + 4) / 3 = 2.667, whose root is 1.633.
  // Dividing by one less would give 2.
  EXPECT_NEAR(s.deviation, 1.633, 1e-3);
}

// Gives each test its own temporary machine with a registry key and a data folder, so the
// documents write real files without touching the host's.
class DocumentTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(key);
    settings_ = std::make_unique<CAppConfig>(u"Software\\ZRV");
    SetOpticmeterSettings(settings_.get());
    fs::create_directories(win::ToHostPath(u"\\Hard Disk\\Data"));
  }
  // The settings pointer is global while the object belongs to the fixture, so it is cleared
  // before settings_ is destroyed and cannot dangle into the next test.
  void TearDown() override { SetOpticmeterSettings(nullptr); }
  static void Write(const char16_t* path, const std::string& text)
  {
    // Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
    // statement, so the file is complete before a document opens it.
    std::ofstream(win::ToHostPath(path), std::ios::binary) << text;
  }

  // Declared before settings_, so it is destroyed after it and the settings never outlive their
  // machine.
  win::testing::TempMachine machine_{win::MachineKind::Instrument, "pmdoc"};
  std::unique_ptr<CAppConfig> settings_;
};

TEST_F(DocumentTest, SavedFileOpensAgain)
{
  CPMDocument document;
  document.AddResult(Reading(16, 1310, -10.5f, 0.0f, u"ввод"));
  document.AddResult(Reading(17, 1550, -20.25f, -3.0f));
  ASSERT_TRUE(document.SaveResultsTo(u"\\Hard Disk\\Data\\temp.txt", u"temp.txt"));
  EXPECT_TRUE(document.GetFileName() == u"temp.txt");
  EXPECT_TRUE(GetLastSavedPath() == u"\\Hard Disk\\Data\\temp.txt");
  // No file with the ".new" suffix may stay beside the saved one.
  EXPECT_FALSE(fs::exists(win::ToHostPath(u"\\Hard Disk\\Data\\temp.txt.new")));

  // A second document is used so that the readings can come only from the file.
  CPMDocument opened;
  ASSERT_TRUE(opened.OpenResults(u"\\Hard Disk\\Data\\temp.txt"));
  ASSERT_EQ(opened.GetResults().size(), 2u);
  EXPECT_TRUE(opened.GetResults()[0].description == u"ввод");
  EXPECT_FLOAT_EQ(opened.GetResults()[1].reference, -3.0f);
  EXPECT_TRUE(opened.GetFileName() == u"temp.txt");
}

TEST_F(DocumentTest, OpeningThatReplacesNothingKeepsTheName)
{
  CPMDocument document;
  Write(u"\\Hard Disk\\Data\\empty.txt", "{\"OLTS\": \"\"}");
  Write(u"\\Hard Disk\\Data\\broken.txt", "{\"OLTS\": [");
  // The valid entry has neither WaveLen nor Ref; date and time are enough for it to be kept.
  Write(u"\\Hard Disk\\Data\\mixed.txt", R"({"OLTS":[{"Date":"bad"},{"Date":"2015-2-16","Time":"07:41","Abs":"-1"}]})");
  EXPECT_FALSE(document.OpenResults(u"\\Hard Disk\\Data\\empty.txt"));
  EXPECT_FALSE(document.OpenResults(u"\\Hard Disk\\Data\\broken.txt"));
  EXPECT_FALSE(document.OpenResults(u"\\Hard Disk\\Data\\missing.txt"));
  EXPECT_TRUE(document.GetFileName().IsEmpty()) << "the caption names only a file whose readings are shown";
  ASSERT_TRUE(document.OpenResults(u"\\Hard Disk\\Data\\mixed.txt"));
  EXPECT_EQ(document.GetResults().size(), 1u) << "the invalid entry is skipped";
  EXPECT_TRUE(document.GetFileName() == u"mixed.txt");
}

// The folder does not exist, so the write must fail. The file name and the last saved path change
// only on success, and the unsaved reading stays in the document.
TEST_F(DocumentTest, FailedWriteChangesNothing)
{
  CPMDocument document;
  document.AddResult(Reading(16, 1310, -10.5f, 0.0f));
  CString summary;
  EXPECT_FALSE(document.SaveResultsTo(u"\\Hard Disk\\NoSuchFolder\\x.txt", u"x.txt"));
  EXPECT_TRUE(document.GetFileName().IsEmpty());
  EXPECT_TRUE(GetLastSavedPath().IsEmpty());
  EXPECT_EQ(document.GetResults().size(), 1u);
}

// Keeps the codes in order of arrival, so a test can check both how often and with what it was
// called.
class CountingObserver : public CPMDocumentObserver {
public:
  void OnDocumentChanged(CPMDocument&, int code) override { codes.push_back(code); }
  std::vector<int> codes;
};

// Registrations are not merged: an observer added twice is told twice of one change, yet a single
// RemoveObserver drops both.
TEST_F(DocumentTest, ObserversAreToldOfAddedReadings)
{
  CPMDocument document;
  CountingObserver once, twice;
  document.AddObserver(&once);
  document.AddObserver(&twice);
  document.AddObserver(&twice);
  document.AddResult(Reading(1, 1310, -1, 0));
  EXPECT_EQ(once.codes, std::vector<int>{1});
  EXPECT_EQ(twice.codes, (std::vector<int>{1, 1}));
  document.RemoveObserver(&twice);
  document.AddResult(Reading(1, 1310, -1, 0));
  EXPECT_EQ(twice.codes.size(), 2u) << "both registrations are removed";
  // The observers are declared after the document and so are destroyed before it; removing them
  // first leaves it no pointer to a dead object.
  document.RemoveObserver(&once);
}

}  // namespace

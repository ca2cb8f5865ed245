// The comma-separated table through the table-export library and the
// spreadsheet export through the automation server, with and without it.
#include <atomic>
#include <thread>

#include "Excel/SpreadsheetExport.h"
#include "Excel/TExcel.h"
#include "ReportsFixture.h"
#include "Sor2csv/SerializeTrace.h"
#include "Sor2csv/TSor2CsvConverter.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockKeyEvents.h"
#include "win/objbase.h"
#include "win/registry.h"

// Tests the two ways a trace leaves the program as a table. The CsvExport cases load a conversion
// library, convert a trace and compare the written file with the text LibraryCsv gives for the
// same data. The Spreadsheet cases decide through the registry hive whether an automation server
// can be found, so InstallServer or NoServer has to run before the export object starts, and
// TearDown takes the hive away again. Failing exports are also checked for what they leave on
// disk: an earlier table or workbook must survive them.
extern const char SORCONV_LIBRARY[];
extern const char CSV_FIXTURE_SHORT[];
extern const char CSV_FIXTURE_REFUSES[];
extern const char FIXTURE_FULL[];
extern const char STAGED_DESKTOP_HIVE[];

using win::user::MessageBoxScript;

namespace {

class CsvExport : public ReportsTest {
protected:
  void SetUp() override
  {
    ReportsTest::SetUp();
    MakeTrace(trace_);
    // The tests ask for lib\sorconv.dll while the copy is called sorconv.so, so the load has to
    // get from the one name to the other.
    std::filesystem::copy_file(SORCONV_LIBRARY, Host("lib/sorconv.so"));
  }
  // The converter's constructor throws an int when the library cannot be used. 0 stands for a
  // construction that succeeded, and an exception of another type passes through and fails the
  // test.
  static int ThrownCode(const char16_t* library)
  {
    try {
      TSor2CsvConverter converter(library);
    } catch (int code) {
      return code;
    }
    return 0;
  }

  TSorData trace_;
};

}  // namespace

TEST_F(CsvExport, FileHoldsExactlyTheLibrarysText)
{
  TSorData noEvents;
  MakeTrace(noEvents);
  noEvents.KeyEvents->Events.Clear();
  // The stored count has to follow the emptied list, or the trace would announce events it does
  // not hold.
  noEvents.KeyEvents->TNKE = 0;
  for (TSorData* data : {&trace_, &noEvents}) {
    // Both rounds write to the same target, so the second table must replace the first one
    // completely to compare equal.
    TSor2CsvConverter converter(u"C:\\Lumivex\\lib\\sorconv.dll");
    ASSERT_TRUE(converter.Convert(data, u"C:\\Lumivex\\share\\t.csv"));
    const std::string expected = LibraryCsv(*data);
    // Two empty strings would compare equal too, so the expected text must hold something before
    // the comparison counts.
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(Read("share/t.csv") == expected) << "not byte-equal";
  }
}

TEST_F(CsvExport, LibraryFailuresAndShortTextsWriteNothing)
{
  EXPECT_EQ(ThrownCode(u"C:\\Lumivex\\lib\\missing.dll"), 1);
  EXPECT_EQ(ThrownCode(vcl::UnicodeString(("Z:" + std::string(FIXTURE_FULL)).c_str()).c_str()), 2);

  // Stands for a user's earlier export. The loop reads it back after each refused conversion,
  // which would show a target emptied before the text was ready.
  Write("share/kept.csv", "earlier table");
  struct Case {
    const char* what;
    std::string library;
    const char16_t* target;
  };
  // The first two cases fail while converting, the last two while writing with the working
  // library. Z:\dev\full is Linux's /dev/full, which can be opened but answers each write with a
  // full disk.
  const std::vector<Case> cases = {
      {"less text than announced", CSV_FIXTURE_SHORT, u"C:\\Lumivex\\share\\kept.csv"},
      {"every trace refused", CSV_FIXTURE_REFUSES, u"C:\\Lumivex\\share\\kept.csv"},
      {"a folder in the way", SORCONV_LIBRARY, u"C:\\Lumivex\\share"},
      {"a device that takes no byte", SORCONV_LIBRARY, u"Z:\\dev\\full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSor2CsvConverter converter(vcl::UnicodeString(("Z:" + c.library).c_str()).c_str());
    EXPECT_FALSE(converter.Convert(&trace_, c.target));
    EXPECT_EQ(Read("share/kept.csv"), "earlier table");
  }
  TSor2CsvConverter converter(u"C:\\Lumivex\\lib\\sorconv.dll");
  EXPECT_FALSE(converter.Convert(nullptr, u"C:\\Lumivex\\share\\none.csv"));
  EXPECT_FALSE(Exists("share/none.csv"));
}

namespace {

class Spreadsheet : public ReportsTest {
protected:
  void SetUp() override
  {
    ReportsTest::SetUp();
    MessageBoxScript::Reset();
  }
  void TearDown() override
  {
    // COM drops server libraries that no object uses any more, so a server loaded by one test is
    // not carried into the next.
    CoFreeUnusedLibraries();
    win::SetRegistryHive({});
    MessageBoxScript::Reset();
    ReportsTest::TearDown();
  }
  // The machine has the server as an installed desktop has it.
  void InstallServer()
  {
    // The test works on a copy in its own root, so registry writes do not reach the staged hive.
    std::filesystem::copy_file(STAGED_DESKTOP_HIVE, root_ / "desktop.hive");
    win::SetRegistryHive(root_ / "desktop.hive");
  }
  void NoServer() { win::SetRegistryHive(root_ / "empty.hive"); }
  // A trace of three points with the group index 146800 and no offset.
  static void ThreePoints(TSorData& data)
  {
    MakeTrace(data);
    data.DataPoints->FirstGroup()->Points.resize(3);
    // Levels are derived from the points, so this must follow the resize; before it they would
    // still describe the longer trace.
    data.DataPoints->ComputeLevels();
    data.FixedParameters->GI = 146800;
    data.GeneralParameters->UO = 0;
  }
  std::vector<std::string> Files(const std::string& folder) const
  {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Host(folder)))
      names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to be comparable with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

TEST_F(Spreadsheet, TableOfThreePoints)
{
  TSorData data;
  ThreePoints(data);
  ASSERT_EQ(data.DataPoints->GetPointsCount(), 3);
  ASSERT_TRUE(WriteSpreadsheetTable(&data, u"C:\\Lumivex\\share\\table.txt"));
  std::istringstream in(Read("share/table.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  // One line for the count, one for the column heads and three for the points.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "TNDP\t3");
  EXPECT_EQ(lines[1], "#\tkm\tdB");
  const double spacing = data.FixedParameters->GetPointSpacing();
  for (int i = 0; i < 3; ++i) {
    long index = -1;
    double km = 0;
    double db = 0;
    ASSERT_EQ(std::sscanf(lines[static_cast<size_t>(2 + i)].c_str(), "%ld\t%lf\t%lf", &index, &km, &db), 3);
    EXPECT_EQ(index, i);
    // Point i lies i spacings beyond the first one. The tolerances leave room for the rounding of
    // the printed decimals.
    EXPECT_NEAR(km, data.PointToDistance(0) + i * spacing, 2e-6);
    EXPECT_NEAR(db, data.DataPoints->GetLevel(i), 1e-6);
  }
}

TEST_F(Spreadsheet, TableThatCannotBeWrittenIsToldOnTheUserInterfaceThread)
{
  TSorData data;
  ThreePoints(data);
  // The answer must be queued before the thread starts, since the box may come up at once.
  MessageBoxScript::QueueAnswer(IDOK);
  bool result = true;
  std::atomic<bool> done{false};
  // From a measurement's thread the box waits for the user-interface thread.
  std::thread measurement([&] {
    result = WriteSpreadsheetTable(&data, u"C:\\Lumivex\\missing\\table.xls");
    done = true;
  });
  // Pumping comes before the join: the worker waits for this thread to show the box, so joining
  // first would leave both waiting for each other.
  const bool ended = PumpUntil([&] { return done.load(); });
  measurement.join();
  ASSERT_TRUE(ended);
  EXPECT_FALSE(result);
  ASSERT_EQ(MessageBoxScript::Asked().size(), 1u);
  EXPECT_EQ(MessageBoxScript::Asked()[0].text, u"C:\\Lumivex\\missing\\table.xls - Error writing file.");
  EXPECT_EQ(MessageBoxScript::Asked()[0].caption, u"Error!");
  EXPECT_EQ(MessageBoxScript::Asked()[0].type & (MB_TASKMODAL | MB_ICONMASK),
            static_cast<UINT>(MB_TASKMODAL | MB_ICONERROR));
}

TEST_F(Spreadsheet, WorkbookBesideTheTraceReplacingAnOldOne)
{
  InstallServer();
  TSorData data;
  ThreePoints(data);
  Write("share/run.xls", "old workbook");
  vcl::UnicodeString status;
  TSpreadsheetExport spreadsheet(Folder());
  spreadsheet.Start([&](const vcl::UnicodeString& text) { status = text; });
  ASSERT_NE(spreadsheet.Excel(), nullptr);
  EXPECT_TRUE(spreadsheet.Excel()->IsRunning()) << spreadsheet.Excel()->LastError().ToUtf8();
  spreadsheet.Export(&data, u"C:\\Lumivex\\share\\run.xls");
  EXPECT_TRUE(spreadsheet.Excel()->LastError().IsEmpty()) << spreadsheet.Excel()->LastError().ToUtf8();
  spreadsheet.Stop();
  EXPECT_TRUE(status.IsEmpty());
  // PK opens a zip archive, and the old content began with other letters, so this also proves the
  // replacement.
  EXPECT_EQ(Read("share/run.xls").substr(0, 2), "PK") << "an open XML workbook";
  // The hand-over file was the export's own and is gone.
  EXPECT_NE(spreadsheet.LastTemporary(), u"C:\\Lumivex\\ttemp.xls");
  EXPECT_EQ(Files(""), (std::vector<std::string>{"etc", "etc_gui", "lib", "lib_gui", "share"}));
}

TEST_F(Spreadsheet, WithoutTheServerTheExportFailsQuietlyAndKeepsTheOldWorkbook)
{
  NoServer();
  TSorData data;
  ThreePoints(data);
  Write("share/run.xls", "old workbook");
  std::vector<vcl::UnicodeString> status;
  TSpreadsheetExport spreadsheet(Folder());
  spreadsheet.Start([&](const vcl::UnicodeString& text) { status.push_back(text); });
  // The missing server is reported once, already by Start; the later export adds no status text.
  EXPECT_EQ(status, std::vector<vcl::UnicodeString>{u"Error while opening Excel application"});
  spreadsheet.Export(&data, u"C:\\Lumivex\\share\\run.xls");
  // The last step's text: the book was never opened.
  EXPECT_EQ(spreadsheet.Excel()->LastError(), u"Error while closing Excel book");
  spreadsheet.Stop();
  EXPECT_EQ(Read("share/run.xls"), "old workbook");
  EXPECT_EQ(Files(""), (std::vector<std::string>{"etc", "etc_gui", "lib", "lib_gui", "share"}));
  EXPECT_TRUE(MessageBoxScript::Asked().empty());

  // Used directly, each failing call replaces the text of the one before it, so LastError tells
  // only about the latest step.
  TExcel excel;
  EXPECT_FALSE(excel.OpenBook(u"C:\\x.xls"));
  EXPECT_EQ(excel.LastError(), u"Error while opening Excel book C:\\x.xls: Excel is not running.");
  EXPECT_FALSE(excel.SaveBookAs(u"C:\\y.xls"));
  EXPECT_EQ(excel.LastError(), u"Error while saving Excel book");
  EXPECT_FALSE(excel.Open(false));
  EXPECT_EQ(excel.LastError(), u"Error while opening Excel application");
  EXPECT_FALSE(excel.IsRunning());
}

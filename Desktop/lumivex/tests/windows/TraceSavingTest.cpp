// Saving a trace window: Save with the question about issue-1 files, Save As
// by the chosen extension (trace files, PDF reports, CSV tables, text
// dumps), cancelling, and the automatic save of the thermo measurement.
#include "Opentraces/TRefList.h"
#include "ReportsFixture.h"
#include "Sd_child/TraceDump.h"
#include "Sd_tfiledlgs/TFileDialogUniversal.h"
#include "Vcl_util/TModuleFiles.h"
#include "sor/TSorBlockZRVParameters.h"
#include "vcl/FileUtils.h"
#include "win/objbase.h"
#include "win/registry.h"

// Used as source paths for files copied into the test's own folders. The first is a working table
// library, the second takes its place in the failure test, and the third is a registry file for
// the spreadsheet test.
extern const char SORCONV_LIBRARY[];
extern const char CSV_FIXTURE_SHORT[];
extern const char STAGED_DESKTOP_HIVE[];

using win::user::CommonDialogScript;
using win::user::MessageBoxScript;

namespace {

class TraceSaving : public MainWindowInProcess {
protected:
  // The base class must run first because Host() is used right after it. The font and the library
  // are in place before Start, and the ini text refers to the font by its relative path. copy_file
  // without options throws if the target exists, so both targets must be absent here.
  void SetUp() override
  {
    MainWindowInProcess::SetUp();
    std::filesystem::copy_file(REPORT_FONT, Host("etc_gui/report.ttf"));
    std::filesystem::copy_file(SORCONV_LIBRARY, Host("lib/sorconv.so"));
    Start("[ReportResourceDll]\ndefault=Z:" + std::string(REPORT_CAPTIONS) +
          "\n[ReportFonts]\ndefault=etc_gui\\report.ttf\n");
    // A type that adds no extension of its own, for names such as y.pdf.
    main->SaveDialog()->AddFileType(u".pdf", u"PDF (.PDF)");
  }
  // Child windows are closed while the main window and its folders still exist, before the base
  // class takes them down.
  void TearDown() override
  {
    CloseAll();
    MainWindowInProcess::TearDown();
  }
  // Returns whichever child is active once the messages are pumped, not a window checked to hold
  // the name. A null check therefore only tells something when no other window is open, which is
  // why the loops below end with CloseAll.
  TfrmChild* Open(const std::u16string& name)
  {
    main->OpenTraceFile(vcl::UnicodeString(name), 0);
    PumpMessages();
    return main->ActiveChild();
  }
  // A window of two own traces, x_1310.sor and x_1550.sor, and a copy.
  TfrmChild* TwoWavelengths()
  {
    WriteTrace(u"C:\\Lumivex\\share\\x_1310.sor", "short-1310-clean.link", 1310);
    WriteTrace(u"C:\\Lumivex\\share\\x_1550.sor", "short-1310-clean.link", 1550);
    TfrmChild* child = Open(u"C:\\Lumivex\\share\\x_1310.sor");
    auto* second = new TRef(u"C:\\Lumivex\\share\\x_1550.sor");
    EXPECT_TRUE(main->Files()->Traces().LoadRef(second));
    child->AddRef(second, true);
    auto* copy = new TRef(u"C:\\Lumivex\\share\\x_1550.sor");
    EXPECT_TRUE(main->Files()->Traces().LoadRef(copy));
    // Marked before it joins the window. OwnCount and GetOwn pass over copies, so this window
    // lists three traces but has an OwnCount of 2.
    copy->IsCopy = 1;
    child->AddRef(copy, true);
    return child;
  }
  std::vector<std::string> ShareFiles() const
  {
    std::vector<std::string> names;
    // The directory iterator gives no fixed order, so the names are sorted before they are
    // compared. The log is left out because it is not a result of saving.
    for (const auto& entry : std::filesystem::directory_iterator(Host("share")))
      if (entry.path().filename() != "reflect.log")
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

TEST_F(TraceSaving, IssueOneFilesAskBeforeSaving)
{
  struct Case {
    int answer;
    bool written;
    uint16_t revision;
  };
  // No keeps the file at revision 100, Yes writes it as revision 200, and Cancel writes nothing,
  // so its revision is never compared.
  for (const Case c : {Case{IDNO, true, 100}, Case{IDYES, true, 200}, Case{IDCANCEL, false, 0}}) {
    SCOPED_TRACE(c.answer);
    TSorData old;
    MakeTrace(old);
    old.Revision = 100;
    {
      // The inner scope closes the output file before the window opens it, so all of it is on disk
      // by then.
      TSorFile out("wb", u"C:\\Lumivex\\share\\old.sor");
      old.Write(out);
    }
    TfrmChild* child = Open(u"C:\\Lumivex\\share\\old.sor");
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->RefList()->Items(0)->Data->Revision, 100);
    child->MarkModified();
    // With the source file gone, its presence after Save proves that Save wrote it. Otherwise the
    // cancelled case could not be told from a written one.
    std::filesystem::remove(Host("share/old.sor"));
    MessageBoxScript::Reset();
    MessageBoxScript::QueueAnswer(c.answer);
    EXPECT_EQ(child->Save(true), c.written);
    ASSERT_EQ(MessageBoxScript::Asked().size(), 1u);
    // The 48 characters end inside a word, so the wording after that point is not tested.
    EXPECT_EQ(MessageBoxScript::Asked()[0].text.substr(0, 48), u"This file has a previous version of Bellcore for");
    // The mask keeps the button set and the icon and lets other flags, such as the default button,
    // vary.
    EXPECT_EQ(MessageBoxScript::Asked()[0].type & (MB_TYPEMASK | MB_ICONMASK),
              static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(child->IsModified(), !c.written);
    EXPECT_EQ(Exists("share/old.sor"), c.written);
    if (c.written) {
      TSorData saved;
      TSorFile in("rb", u"C:\\Lumivex\\share\\old.sor");
      saved.Read(in);
      EXPECT_EQ(saved.Revision, c.revision);
    }
    CloseAll();
  }
}

TEST_F(TraceSaving, SaveAsByTheChosenName)
{
  struct Case {
    const char* what;
    const char16_t* chosen;  // empty: the dialog is cancelled
    DWORD type;
    std::vector<std::string> files;  // in share/ afterwards, besides the traces
    const char16_t* caption;
    bool modified;  // afterwards
  };
  // Reports and trace files count as saving: the caption changes and the modified mark goes. The
  // table and the text dump are exports, so both stay as they were. From y.sor.pdf only the last
  // extension is dropped, giving the caption y.sor, while y.pdf stays whole. Y.PDF is taken as a
  // trace name, so each own trace goes to Y plus its wavelength, as in Y_1310.sor.
  const std::vector<Case> cases = {
      {"cancelled", u"", 0, {}, u"x_1310.sor", true},
      {"a report beside the traces", u"C:\\Lumivex\\share\\y.sor.pdf", 4, {"y.sor.pdf"}, u"y.sor", false},
      {"a report of another name", u"C:\\Lumivex\\share\\y.pdf", 5, {"y.pdf"}, u"y.pdf", false},
      {"capitals are no report", u"C:\\Lumivex\\share\\Y.PDF", 5, {"Y_1310.sor", "Y_1550.sor"}, u"Y.PDF", false},
      {"a table", u"C:\\Lumivex\\share\\t.csv", 3, {"t.csv"}, u"x_1310.sor", true},
      {"a text dump", u"C:\\Lumivex\\share\\d.txt", 2, {"d.txt"}, u"x_1310.sor", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TfrmChild* child = TwoWavelengths();
    ASSERT_EQ(child->RefList()->OwnCount(), 2);
    child->MarkModified();
    child->RefList()->Items(0)->Modified = 1;
    // A known caption, so the cases that must leave it alone can be told from those that set it.
    child->SetCaption(u"x_1310.sor");
    CommonDialogScript::Reset();
    if (*c.chosen == 0)
      CommonDialogScript::QueueCancel();
    else
      CommonDialogScript::QueueFiles({c.chosen}, c.type);
    child->SaveAs();
    ASSERT_FALSE(CommonDialogScript::Asked().empty());
    // Two own traces: the wavelength goes from the proposed name.
    EXPECT_EQ(CommonDialogScript::Asked().back().fileName, u"x.sor");
    // The two source traces must remain in every case, and a report must add no trace files of its
    // own. Both lists are sorted bytewise, so Y_1310.sor comes before x_1310.sor.
    std::vector<std::string> expected = c.files;
    expected.insert(expected.end(), {"x_1310.sor", "x_1550.sor"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ShareFiles(), expected);
    EXPECT_EQ(child->Caption(), vcl::UnicodeString(c.caption));
    EXPECT_EQ(child->IsModified(), c.modified);
    // The main window's title follows the name saved under.
    if (!c.modified) {
      // Pos counts from 1 and gives 0 when nothing is found, so 1 means the title begins with the
      // file name.
      EXPECT_EQ(main->Ribbon()->Caption().Pos(vcl::ExtractFileName(child->CurrentRef()->FileName) + u" - "), 1)
          << main->Ribbon()->Caption().ToUtf8();
    }
    // Only the first file picks the content check. When cancelled this is empty, and for Y.PDF it
    // is Y_1310.sor, so neither gets one.
    const std::string file = c.files.empty() ? "" : c.files[0];
    if (file.ends_with(".pdf")) {
      const auto embedded = EmbeddedTraces((u"C:\\Lumivex\\share\\" + vcl::AnsiString(file).ToUnicode()).u16());
      // The window's own traces as they were reported, not the copy.
      ASSERT_EQ(embedded.size(), 2u);
      EXPECT_TRUE(embedded[0].second == SorBytes(*child->RefList()->GetOwn(0)->Data));
      EXPECT_TRUE(embedded[1].second == SorBytes(*child->RefList()->GetOwn(1)->Data));
      // Named as the trace file service renamed them.
      EXPECT_EQ(embedded[0].first, "y_1310");
      EXPECT_EQ(embedded[1].first, "y_1550");
    }
    if (file == "t.csv") {
      // The table holds the first trace only, although the window has two of its own.
      EXPECT_TRUE(Read("share/t.csv") == LibraryCsv(*child->RefList()->Items(0)->Data)) << "not byte-equal";
    }
    if (file == "d.txt") {
      EXPECT_GT(Read("share/d.txt").size(), 100u);
    }
    CloseAll();
    // The next pass compares the whole folder again, so this pass's results must go. The x_ traces
    // may stay, as TwoWavelengths writes them anew.
    for (const std::string& f : c.files)
      std::filesystem::remove(Host("share/" + f));
  }
}

// The file service answers what it could not write; the window tells it,
// one box for each trace not written, and stays modified.
TEST_F(TraceSaving, ATraceNotWrittenIsToldByTheWindow)
{
  TfrmChild* child = TwoWavelengths();
  ASSERT_EQ(child->RefList()->OwnCount(), 2);
  std::filesystem::remove(Host("share/x_1550.sor"));
  // The file has to be removed first, since a folder cannot be created where a file stands. The
  // traces are already loaded, so the window still has their data to save.
  std::filesystem::create_directories(Host("share/x_1550.sor"));  // a folder where the file should go
  std::filesystem::create_directories(Host("share/z_1550.sor"));
  struct Case {
    const char* what;
    std::function<bool()> save;
    // One entry for each expected box, in order. The number of entries also sets how many answers
    // are queued.
    std::vector<std::u16string> captions;
  };
  const Case cases[] = {
      {"save", [&] { return child->Save(false); }, {u"C:\\Lumivex\\share\\x_1550.sor"}},
      // Written under the name, then saved: told at each write.
      {"save as",
       [&] {
         CommonDialogScript::QueueFiles({u"C:\\Lumivex\\share\\z.sor"}, 1);
         return child->SaveAs();
       },
       {u"C:\\Lumivex\\share\\z_1550.sor", u"C:\\Lumivex\\share\\z_1550.sor"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageBoxScript::Reset();
    CommonDialogScript::Reset();
    for (size_t i = 0; i < c.captions.size(); ++i)
      MessageBoxScript::QueueAnswer(IDOK);
    child->MarkModified();
    // Set again on each pass, so that finding the mark afterwards shows the failed save kept it.
    child->RefList()->GetOwn(1)->Modified = 1;
    EXPECT_FALSE(c.save());
    ASSERT_EQ(MessageBoxScript::Asked().size(), c.captions.size());
    for (size_t i = 0; i < c.captions.size(); ++i) {
      EXPECT_EQ(MessageBoxScript::Asked()[i].text, u"Error writing file.");
      EXPECT_EQ(MessageBoxScript::Asked()[i].caption, c.captions[i]);
    }
    EXPECT_TRUE(child->IsModified());
    EXPECT_EQ(child->RefList()->GetOwn(1)->Modified, 1);
  }
}

TEST_F(TraceSaving, AReportThatCannotBeMadeIsToldAndNothingCountsAsSaved)
{
  TfrmChild* child = TwoWavelengths();
  child->MarkModified();
  child->RefList()->Items(0)->Modified = 1;
  child->SetCaption(u"x_1310.sor");
  // The caption library is gone (the report's own write failures are
  // tested with the report).
  Write("etc_gui/ref_user.ini",
        "[ReportResourceDll]\ndefault=Z:/nonexistent/captions.so\n"
        "[ReportFonts]\ndefault=etc_gui\\report.ttf\n"
        "[DontShowMeThisDialogAgain]\nRegisterAssociations=7\n");
  // The ini file was rewritten after Start, so this works only because the library setting is read
  // when the report is made.
  CommonDialogScript::QueueFiles({u"C:\\Lumivex\\share\\y.sor.pdf"}, 4);
  MessageBoxScript::QueueAnswer(IDOK);
  EXPECT_FALSE(child->SaveAs());
  ASSERT_EQ(MessageBoxScript::Asked().size(), 1u);
  EXPECT_EQ(MessageBoxScript::Asked()[0].text, u"Could not load report resource library.");
  EXPECT_FALSE(Exists("share/y.sor.pdf"));
  EXPECT_TRUE(child->IsModified());
  EXPECT_EQ(child->RefList()->Items(0)->Modified, 1);
  // A failed report must also leave the trace under its old name, not only keep the modified
  // marks.
  EXPECT_EQ(child->RefList()->Items(0)->FileName, u"C:\\Lumivex\\share\\x_1310.sor");
  EXPECT_EQ(child->Caption(), u"x_1310.sor");
}

TEST_F(TraceSaving, CsvAndTextFailuresAreTold)
{
  WriteTrace(u"C:\\Lumivex\\share\\a.sor");
  TfrmChild* child = Open(u"C:\\Lumivex\\share\\a.sor");
  ASSERT_NE(child, nullptr);
  // A table-export library that gives less text than it announced.
  std::filesystem::copy_file(CSV_FIXTURE_SHORT, Host("lib/sorconv.so"),
                             std::filesystem::copy_options::overwrite_existing);
  CommonDialogScript::QueueFiles({u"C:\\Lumivex\\share\\t.csv"}, 3);
  MessageBoxScript::QueueAnswer(IDOK);
  EXPECT_FALSE(child->SaveAs());
  ASSERT_EQ(MessageBoxScript::Asked().size(), 1u);
  EXPECT_EQ(MessageBoxScript::Asked()[0].text, u"Error writing file.");
  EXPECT_EQ(MessageBoxScript::Asked()[0].caption, u"C:\\Lumivex\\share\\t.csv");
  // The short text must not leave a partial table behind.
  EXPECT_FALSE(Exists("share/t.csv"));

  // Without the library: its code as the caption.
  std::filesystem::remove(Host("lib/sorconv.so"));
  // Clears the box from the first failure, so the count below covers this export alone.
  MessageBoxScript::Reset();
  CommonDialogScript::QueueFiles({u"C:\\Lumivex\\share\\u.csv"}, 3);
  MessageBoxScript::QueueAnswer(IDOK);
  EXPECT_FALSE(child->SaveAs());
  ASSERT_EQ(MessageBoxScript::Asked().size(), 1u);
  EXPECT_EQ(MessageBoxScript::Asked()[0].text, u"Error saving csv file");
  EXPECT_EQ(MessageBoxScript::Asked()[0].caption, u"1");
  EXPECT_FALSE(Exists("share/u.csv"));

  // The text dump needs every byte written.
  TSorData data;
  MakeTrace(data);
  // The device accepts opening but refuses the data with a disk-full error, so this tests the
  // write. The next line names a folder, which cannot be opened as a file at all.
  EXPECT_FALSE(WriteTraceDump(&data, u"Z:\\dev\\full"));
  EXPECT_FALSE(WriteTraceDump(&data, u"C:\\Lumivex\\share"));
  ASSERT_TRUE(WriteTraceDump(&data, u"C:\\Lumivex\\share\\d.txt"));
  EXPECT_NE(Read("share/d.txt").find("FxdParams"), std::string::npos);
}

TEST_F(TraceSaving, SaveWithTheSpreadsheetSwitchPutsAWorkbookBesideTheTrace)
{
  // The switch is read at start.
  Write("etc_gui/reflect.ini", "[common]\nexcel=1\n");
  // The running main window was started without the switch. Its children are closed before it is
  // deleted, and Start then provides the new one that main refers to below.
  CloseAll();
  delete main;
  Start();
  ASSERT_TRUE(main->SpreadsheetExportEnabled());
  struct Case {
    const char* what;
    bool server;
    bool replaced;       // the old workbook gave way to a new one
    const char* status;  // the status bar's text afterwards
  };
  for (const Case c : {Case{"with the spreadsheet program", true, true, ""},
                       Case{"without it", false, false, "Error while opening Excel application"}}) {
    SCOPED_TRACE(c.what);
    if (c.server) {
      std::filesystem::copy_file(STAGED_DESKTOP_HIVE, root_ / "desktop.hive",
                                 std::filesystem::copy_options::overwrite_existing);
      win::SetRegistryHive(root_ / "desktop.hive");
    } else {
      win::SetRegistryHive(root_ / "empty.hive");
    }
    // Cleared on each pass, so an empty text means nothing was reported and an error text belongs
    // to this save.
    main->StatusBar()->SetSimpleText(u"");
    WriteTrace(u"C:\\Lumivex\\share\\s.sor");
    Write("share/s.xls", "old workbook");
    TfrmChild* child = Open(u"C:\\Lumivex\\share\\s.sor");
    ASSERT_NE(child, nullptr);
    // The trace save succeeds in both cases; a missing spreadsheet program does not make it fail.
    EXPECT_TRUE(child->Save(false));
    const std::string workbook = Read("share/s.xls");
    // Open XML workbooks are zip archives, which begin with the letters PK, whatever the file's
    // extension says.
    if (c.replaced)
      EXPECT_EQ(workbook.substr(0, 2), "PK") << "an open XML workbook";
    else
      EXPECT_EQ(workbook, "old workbook");
    EXPECT_EQ(main->StatusBar()->SimpleText().ToUtf8(), c.status);
    // No hand-over table stays in the program folder.
    for (const auto& entry : std::filesystem::directory_iterator(Host("")))
      EXPECT_FALSE(entry.path().filename().string().starts_with("ttemp")) << entry.path();
    // The failure shows in the status bar only, never as a box.
    EXPECT_TRUE(MessageBoxScript::Asked().empty());
    CloseAll();
    // Lets COM unload libraries that have no objects left, after the window is closed and before
    // the next pass changes the registry.
    CoFreeUnusedLibraries();
  }
  win::SetRegistryHive({});
}

TEST_F(TraceSaving, AutomaticSaveNamesTemperatureTraces)
{
  for (const char* kind : {"RL", "TC"}) {
    SCOPED_TRACE(kind);
    TSorData data;
    MakeTrace(data, "short-1310-clean.link", 1310);
    // Set before writing, so the kind reaches the window through the file, as it would for a
    // measured trace.
    data.ZRVParameters->TYP = kind;
    {
      TSorFile out("wb", u"C:\\Lumivex\\share\\m.sor");
      data.Write(out);
    }
    TfrmChild* child = Open(u"C:\\Lumivex\\share\\m.sor");
    ASSERT_NE(child, nullptr);
    // The name comes without an extension. Kind TC adds _T and RL adds the wavelength, giving
    // auto07_T.sor and auto07_1310.sor. As the names differ, a file left from the first pass
    // cannot satisfy the second.
    child->SaveAutomationTrace(u"C:\\Lumivex\\share\\auto07");
    EXPECT_TRUE(main->NameSaved);
    const std::string expected = std::string(kind) == "TC" ? "share/auto07_T.sor" : "share/auto07_1310.sor";
    EXPECT_TRUE(Exists(expected)) << expected;
    // The caption keeps the _T but not the wavelength, so for RL it differs from the file's name.
    EXPECT_EQ(child->Caption(), std::string(kind) == "TC" ? u"auto07_T" : u"auto07");
    CloseAll();
  }
}

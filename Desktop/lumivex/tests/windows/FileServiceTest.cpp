// The file dialogs of both generations, the trace file service (reading,
// writing, names, the save dialog's extensions, the extended save-as form,
// the preview text) and traces out of PDF reports, hostile ones included.
#include <gtest/gtest.h>

#include <filesystem>

#include <windows.h>
#include "win/user.h"

#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Opentraces/TTraceFiles.h"
#include "Pdfsorextractor/TPdfSorExtractor.h"
#include "Sd_save/TfrmSaveAsEx.h"
#include "Sd_tfiledlgs/TFileDialogUniversal.h"
#include "Vcl_util/DialogFolder.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TModuleFiles.h"
#include "Vcl_util/TStringResource.h"
#include "WindowsFixture.h"
#include "analysis/TSorFilter.h"
#include "reportgen/reportgen.h"
#include "sor/SorDateTime.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorBlockSupplierParameters.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorFile.h"
#include "standin/CommonDialogScript.h"
#include "standin/MessageBoxScript.h"
#include "vcl/TApplication.h"
#include "win/sysinfo.h"

using namespace vcl;
using win::user::CommonDialogScript;
using win::user::MessageBoxScript;

namespace {

// Fixture for the trace file service and its dialogs. Each test starts with the scripted message
// boxes and common dialogs reset and with the global StringResource filled from the built-in
// tables, and TearDown undoes all of it so that nothing reaches the next test. Answers and file
// names have to be queued before the call that opens a box or dialog.
class FileService : public WindowsTest {
protected:
  void SetUp() override
  {
    WindowsTest::SetUp();
    MessageBoxScript::Reset();
    CommonDialogScript::Reset();
    // The service's boxes take their texts from the table.
    StringResource = new TStringResource();
    for (const TBuiltinStrings& builtin : BuiltinStringTables)
      StringResource->AddArray(builtin.Pairs, builtin.Count);
  }
  void TearDown() override
  {
    delete StringResource;
    // Cleared along with the delete, so the global does not point to a table that is gone.
    StringResource = nullptr;
    // SetMajorVersion changes the version for the whole process, so it is taken back here even for
    // tests that did not set it.
    win::ClearOsVersion();
    MessageBoxScript::Reset();
    CommonDialogScript::Reset();
    WindowsTest::TearDown();
  }
  // A trace at 1310 and one at 1550 nm, both modified, not yet named.
  static void AddModifiedWavelengths(TRefList& list)
  {
    // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore wrap
    // the call in ASSERT_NO_FATAL_FAILURE.
    for (int nm : {1310, 1550}) {
      auto* trace = new TRef(u"whatever.sor");
      MakeTrace(*trace->Data, "short-1310-clean.link", nm);
      trace->Modified = 1;
      ASSERT_TRUE(list.Add(trace));
    }
  }
  // Major version 5 leads to the classic dialogs, 6 to the new style. The tests set it before they
  // construct a dialog.
  static void SetMajorVersion(DWORD major)
  {
    win::OsVersion version;
    version.major = major;
    version.minor = major == 5 ? 1 : 1;
    win::SetOsVersion(version);
  }
};

TEST_F(FileService, DialogsStartInAFolderOfTheUsersNeverOnTheHostsOwnFileSystem)
{
  const UnicodeString documents = DocumentsFolder();
  ASSERT_FALSE(documents.IsEmpty());
  // Pos counts from 1, so 1 means that the path begins with the users' folder.
  EXPECT_EQ(documents.Pos(u"C:\\Users\\"), 1);
  EXPECT_TRUE(std::filesystem::is_directory(win::ToHostPath(documents.u16())));
  struct Case {
    const char16_t* remembered;
    bool kept;
  };
  // Only an existing folder outside the host's drive is kept. An empty name, a folder that is gone
  // and a Z: path in either letter case all fall back to the documents folder.
  for (const Case& c : {Case{u"", false}, Case{u"C:\\Lumivex\\share", true}, Case{u"C:\\Gone", false},
                        Case{u"Z:\\tmp", false}, Case{u"z:\\", false}}) {
    const UnicodeString start = DialogStartFolder(c.remembered);
    EXPECT_EQ(start, c.kept ? UnicodeString(c.remembered) : documents) << UnicodeString(c.remembered).ToUtf8();
  }
  EXPECT_TRUE(IsHostFileSystemPath(u"Z:\\work"));
  // The drive counts only at the very start of the path, and a lone letter without its colon is no
  // drive.
  EXPECT_FALSE(IsHostFileSystemPath(u"C:\\Z:"));
  EXPECT_FALSE(IsHostFileSystemPath(u"Z"));
}

TEST_F(FileService, DialogGenerationFollowsWindowsVersion)
{
  SetMajorVersion(5);
  TFileOpenDlgAllWinOS classic(nullptr);
  EXPECT_FALSE(classic.IsNewStyle());
  EXPECT_NE(classic.GetPaintBox(), nullptr);
  SetMajorVersion(6);
  TFileOpenDlgAllWinOS modern(nullptr);
  EXPECT_TRUE(modern.IsNewStyle());
  TRef preview;
  // The new-style dialog has no paint box for a preview, so what is set here is not kept: the
  // reference reads back as null and the valid flag as 0.
  modern.SetPreviewRef(&preview);
  EXPECT_EQ(modern.GetButtonGlyph(), nullptr);
  EXPECT_EQ(modern.GetPaintBox(), nullptr);
  EXPECT_EQ(modern.GetPreviewRef(), nullptr);
  modern.SetPreviewValid(1);
  EXPECT_EQ(modern.GetPreviewValid(), 0);
}

TEST_F(FileService, FileTypesReachBothDialogs)
{
  TFileSaveDlgAllWinOS dialog(nullptr);
  dialog.AddFileType(u".sor", u"Traces");
  // The mask is a star before the extension, and the classic filter joins name and mask with bars.
  // A second type is added at the end, so the order of the calls gives the type numbers.
  EXPECT_EQ(dialog.Classic()->Filter(), u"Traces|*.sor");
  dialog.AddFileType(u".sor.pdf", u"Reports");
  EXPECT_EQ(dialog.Classic()->Filter(), u"Traces|*.sor|Reports|*.sor.pdf");
  // The same calls also filled the new-style list. Its items count from 0, so the second type is
  // item 1, while the dialogs' type index counts from 1.
  ASSERT_EQ(dialog.NewStyle()->FileTypes()->Count(), 2);
  EXPECT_EQ(dialog.NewStyle()->FileTypes()->Items(1)->FileMask, u"*.sor.pdf");
  EXPECT_EQ(dialog.NewStyle()->FileTypes()->Items(1)->DisplayName, u"Reports");
}

TEST_F(FileService, TypeChangeKeepsTheExtensionInStep)
{
  struct Case {
    const char16_t* name;
    const char16_t* previous;
    const char16_t* next;
    const char16_t* expected;
  };
  // The extension is exchanged only when the name ends exactly in the previous one. So a.sor.b.sor
  // changes at its end alone and becomes a.sor.b.csv, while run1.txt and the capitals of RUN.SOR
  // do not match .sor and stay as typed.
  const Case cases[] = {
      {u"run1.sor", u".sor", u".sor.pdf", u"run1.sor.pdf"}, {u"run1.sor.pdf", u".sor.pdf", u".sor", u"run1.sor"},
      {u"run1.txt", u".sor", u".sor.pdf", u"run1.txt"},     {u"a.sor.b.sor", u".sor", u".csv", u"a.sor.b.csv"},
      {u"RUN.SOR", u".sor", u".txt", u"RUN.SOR"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TFileSaveDlgAllWinOS::ReplaceExtension(c.name, c.previous, c.next), UnicodeString(c.expected))
        << UnicodeString(c.name).ToUtf8();

  // In a shown classic dialog the name box follows the type picked.
  SetMajorVersion(5);
  TFileSaveDlgAllWinOS dialog(nullptr);
  dialog.AddFileType(u".sor", u"Traces");
  dialog.AddFileType(u".sor.pdf", u"Reports");
  dialog.SetFileName(u"run1.sor");
  UnicodeString seen;
  dialog.OnTypeChange = [&](TObject*) {
    // An Explorer-style dialog gives its hook a child window, so the name box has to be looked up
    // in the parent of the handle.
    HWND box = GetDlgItem(GetParent(dialog.Classic()->Handle()), TFileSaveDlgAllWinOS::FileNameBoxId);
    char16_t text[260] = {};
    GetWindowTextW(box, text, 260);
    seen = text;
  };
  // The script picks type 2 and answers with another file name. The text seen in the box must come
  // from run1.sor by exchanging the extension, not from out.sor.pdf.
  CommonDialogScript::QueueFiles({u"C:\\Lumivex\\share\\out.sor.pdf"}, 2);
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(seen, u"run1.sor.pdf");
  EXPECT_EQ(dialog.GetTypeIndex(), 2);
}

TEST_F(FileService, MissingTraceIsReportedAndNotLoaded)
{
  // The service says what failed; it shows nothing itself.
  TModuleFiles files(Folder());
  TRef trace(u"C:\\Lumivex\\share\\none.sor");
  // The result carries caption and text for a message box, so the caller can show it or leave it.
  const TTraceFiles::TLoadResult result = files.Traces().LoadRef(&trace);
  EXPECT_FALSE(result.Loaded);
  EXPECT_EQ(result.Caption, u"C:\\Lumivex\\share\\none.sor");
  EXPECT_EQ(result.Problem, u"Error reading file.");
  EXPECT_TRUE(MessageBoxScript::Asked().empty());
  // A trace that loads has nothing to tell.
  WriteTrace(u"C:\\Lumivex\\share\\one.sor");
  TRef one(u"C:\\Lumivex\\share\\one.sor");
  const TTraceFiles::TLoadResult loaded = files.Traces().LoadRef(&one);
  EXPECT_TRUE(loaded.Loaded);
  EXPECT_TRUE(loaded.Problem.IsEmpty());

  // A trace whose data came from elsewhere is never read from disk.
  trace.NotFromFile = 1;
  // The trace still names a file that does not exist, so success here can only mean that no file
  // was opened.
  EXPECT_TRUE(TTraceFiles::ReadSorFile(&trace));
}

// The load shows a trace as the program analyses it: a stored filter is
// applied again, by the trace's kind, and a trace that came without events
// goes once to the automatic analysis the load was given; one with events,
// or one not read, does not.
TEST_F(FileService, LoadAppliesTheStoredFilterAndHandsATraceWithoutEventsOn)
{
  struct Case {
    const char* name;
    bool present;
    bool events;
    bool filtered;
    size_t handed;
  };
  // The last column is how often the analysis callback must run. It is 1 exactly where the file is
  // present and holds no events, and the filter makes no difference to it.
  const Case cases[] = {{"with events", true, true, false, 0},
                        {"without events", true, false, false, 1},
                        {"filtered", true, true, true, 0},
                        {"filtered without events", true, false, true, 1},
                        {"not read", false, false, false, 0}};
  const std::u16string path = u"C:\\Lumivex\\share\\load.sor";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one path. Without the removal the last case would find the file of the case
    // before it and load it.
    std::filesystem::remove(Host("share/load.sor"));
    if (c.present) {
      TSorData data;
      MakeTrace(data);
      // The events MakeTrace may have put in are dropped first, so a case holds either none or
      // exactly the one added below, with TNKE kept equal to the list's length.
      data.KeyEvents->Events.Clear();
      data.KeyEvents->TNKE = 0;
      if (c.events) {
        auto* end = new TSorBlockKeyEvents1E();
        // An event's position is stored as a travel time, so the wanted distance has to be
        // converted with the trace's own data.
        end->EPT = static_cast<int32_t>(data.DistanceToTime(1.0));
        end->EC = "1E9999";
        end->EN = 1;
        data.KeyEvents->Events.Add(end);
        data.KeyEvents->TNKE = 1;
      }
      // This bit is what the load finds in the file. LoadRef then filters the levels again, while
      // ReadSorFile below leaves them as stored.
      if (c.filtered)
        data.ZRVParameters->Flags |= 0x0002;
      TSorFile out("wb", path.c_str());
      data.Write(out);
      // The file must be closed before it is loaded, and a status other than OK ends the test
      // before a half-written file is judged.
      ASSERT_EQ(out.Close(), SorStatusOk);
    }
    std::vector<TSorData*> handed;
    std::vector<int> eventsWhenHanded;
    // The event count is taken inside the callback, at the moment of the hand-over, because an
    // analysis could add events to the same data later.
    const TTraceFiles files([&](TSorData* data) {
      handed.push_back(data);
      eventsWhenHanded.push_back(data->KeyEvents->Events.Count());
    });
    TRef trace(path);
    const TTraceFiles::TLoadResult result = files.LoadRef(&trace);
    EXPECT_EQ(result.Loaded, c.present);
    ASSERT_EQ(handed.size(), c.handed);
    if (c.handed != 0) {
      // The callback gets the trace's own data rather than a copy, so what an analysis adds stays
      // with the trace.
      EXPECT_EQ(handed[0], trace.Data.get());
      EXPECT_EQ(eventsWhenHanded[0], 0);
    }
    // Without a file there is nothing to compare the levels with.
    if (!c.present)
      continue;
    EXPECT_TRUE(result.Problem.IsEmpty());
    // What the file holds, and that filtered the way a reflectogram's is.
    TRef stored(path);
    // Read without the load's extra steps, this gives the levels as they are on disk.
    ASSERT_TRUE(TTraceFiles::ReadSorFile(&stored));
    TRef expected(path);
    ASSERT_TRUE(TTraceFiles::ReadSorFile(&expected));
    // Builds by hand what the load should have produced: the plain file, filtered once with the
    // same argument for each filtered case.
    if (c.filtered)
      TSorFilter(expected.Data.get()).Analyse(7);
    const std::vector<float>& loaded = trace.Data->DataPoints->Levels;
    EXPECT_EQ(loaded, expected.Data->DataPoints->Levels);
    // The filter must really change this trace's levels. If it did not, the comparison above would
    // hold even for a load that skipped the filter.
    EXPECT_EQ(loaded != stored.Data->DataPoints->Levels, c.filtered);
  }
}

TEST_F(FileService, NotATraceFileFailsToRead)
{
  Write("share/junk.sor", "this is not a trace file at all");
  TModuleFiles files(Folder());
  TRef trace(u"C:\\Lumivex\\share\\junk.sor");
  // The file exists and can be opened, so the refusal comes from its content.
  EXPECT_FALSE(TTraceFiles::ReadSorFile(&trace));
}

TEST_F(FileService, SaveRefAddsTheExtensionUnlessItIsExactlySor)
{
  struct Case {
    const char16_t* given;
    const char* written;
  };
  // The extension is compared with its case: y.SOR does not count as .sor and gets a second one.
  // The third case names folders that do not exist yet, and saving has to create them.
  const Case cases[] = {{u"C:\\Lumivex\\share\\x", "share/x.sor"},
                        {u"C:\\Lumivex\\share\\y.SOR", "share/y.SOR.sor"},
                        {u"C:\\Lumivex\\share\\new\\deep\\z.sor", "share/new/deep/z.sor"}};
  TModuleFiles files(Folder());
  for (const Case& c : cases) {
    TRef trace(c.given);
    MakeTrace(*trace.Data);
    EXPECT_TRUE(TTraceFiles::SaveRef(&trace));
    EXPECT_TRUE(Exists(c.written)) << c.written;
  }
}

TEST_F(FileService, SaveRefsReportsATraceNotWrittenAndKeepsItModified)
{
  std::filesystem::create_directories(Host("share/blocked.sor"));  // a folder where the file should go
  TModuleFiles files(Folder());
  TRefList list;
  auto* good = new TRef(u"C:\\Lumivex\\share\\good.sor");
  auto* bad = new TRef(u"C:\\Lumivex\\share\\blocked.sor");
  MakeTrace(*good->Data);
  MakeTrace(*bad->Data);
  good->Modified = bad->Modified = 1;
  ASSERT_TRUE(list.Add(good));
  // The trace that fails comes second, so the first one has already been written when the problem
  // is met.
  ASSERT_TRUE(list.Add(bad));
  const TTraceFiles::TSaveResult result = TTraceFiles::SaveRefs(&list, true);
  EXPECT_FALSE(result);
  // Only the trace that reached the disk loses its mark. The other stays modified, so its changes
  // still count as unsaved.
  EXPECT_EQ(good->Modified, 0);
  EXPECT_EQ(bad->Modified, 1);
  EXPECT_TRUE(Exists("share/good.sor"));
  // The service tells nobody: the caller shows what it answers.
  EXPECT_TRUE(MessageBoxScript::Asked().empty());
  // One entry for the failing trace and none for the good one; the caption names the file
  // concerned.
  ASSERT_EQ(result.Problems.size(), 1u);
  EXPECT_EQ(result.Problems[0].Text, u"Error writing file.");
  EXPECT_EQ(result.Problems[0].Caption, u"C:\\Lumivex\\share\\blocked.sor");
}

TEST_F(FileService, SavesAnswerOneProblemForEachTraceNotWritten)
{
  std::filesystem::create_directories(Host("share/one.sor"));
  // Blocks only one of the two names that many.sor turns into, so the save under one name succeeds
  // for 1310 and fails for 1550.
  std::filesystem::create_directories(Host("share/many_1550.sor"));
  TModuleFiles files(Folder());
  TRef one(u"C:\\Lumivex\\share\\one.sor");
  MakeTrace(*one.Data);
  TRefList list;
  ASSERT_NO_FATAL_FAILURE(AddModifiedWavelengths(list));
  struct Case {
    const char* what;
    TTraceFiles::TSaveResult result;
    std::vector<std::u16string> captions;
  };
  // The saves run while this array is being filled, in the order written. The mode 2 entry
  // therefore works on the list that the mode 1 entry has already saved and renamed.
  const Case cases[] = {
      {"one trace", TTraceFiles::SaveRef(&one), {u"C:\\Lumivex\\share\\one.sor"}},
      {"under one name",
       TTraceFiles::SaveRefsAs(&list, u"C:\\Lumivex\\share\\many.sor", 1),
       {u"C:\\Lumivex\\share\\many_1550.sor"}},
      // Mode 2 writes nothing, so nothing fails.
      {"renamed only", TTraceFiles::SaveRefsAs(&list, u"C:\\Lumivex\\share\\many.sor", 2), {}},
  };
  for (const Case& c : cases) {
    // Saved has to be true exactly when no problem is listed, so a caller can rely on either of
    // them.
    EXPECT_EQ(c.result.Saved, c.captions.empty()) << c.what;
    ASSERT_EQ(c.result.Problems.size(), c.captions.size()) << c.what;
    for (size_t i = 0; i < c.captions.size(); ++i) {
      EXPECT_EQ(c.result.Problems[i].Text, u"Error writing file.") << c.what;
      EXPECT_EQ(c.result.Problems[i].Caption, vcl::UnicodeString(c.captions[i])) << c.what;
    }
  }
  // The trace that could not be written did not keep the other one from being saved.
  EXPECT_TRUE(Exists("share/many_1310.sor"));
  EXPECT_TRUE(MessageBoxScript::Asked().empty());
}

TEST_F(FileService, SaveRefsAsNamesByWavelengthAndLinksTheOthers)
{
  TModuleFiles files(Folder());
  TRefList list;
  ASSERT_NO_FATAL_FAILURE(AddModifiedWavelengths(list));
  // Mode 1 writes the traces. Each name gets its wavelength before the extension, so link.sor
  // becomes link_1310.sor and link_1550.sor.
  ASSERT_TRUE(TTraceFiles::SaveRefsAs(&list, u"C:\\Lumivex\\share\\link.sor", 1));
  ASSERT_TRUE(Exists("share/link_1310.sor"));
  ASSERT_TRUE(Exists("share/link_1550.sor"));
  // Each file is paired with the one it must link to: the other wavelength by its full path, and
  // not itself.
  for (const auto& [file, other] : {std::pair{u"share\\link_1310.sor", u"C:\\Lumivex\\share\\link_1550.sor"},
                                    std::pair{u"share\\link_1550.sor", u"C:\\Lumivex\\share\\link_1310.sor"}}) {
    TRef back(Folder() + file);
    // Read back from disk, so the links are those in the file and not those still in memory.
    ASSERT_TRUE(TTraceFiles::ReadSorFile(&back));
    ASSERT_EQ(back.Data->ZRVParameters->WideNames.size(), 1u);
    EXPECT_EQ(UnicodeString(back.Data->ZRVParameters->WideNames[0].c_str()), UnicodeString(other));
  }
  EXPECT_EQ(list.Items(0)->Modified, 0);
  EXPECT_EQ(list.Items(1)->Modified, 0);
}

TEST_F(FileService, NamesNumberedStrippedAndByWavelength)
{
  struct Case {
    const char16_t* remembered;
    const char16_t* next;
  };
  // Only digits alone after the last underscore count as a number. So trace_07 goes to trace_08
  // and t_99 grows to t_100, while trace_a7 has no number and gets _01 added. Nothing after the
  // underscore, as in t_, starts at 01 without a second underscore.
  const Case numbered[] = {{u"d:\\x\\trace_07.sor", u"d:\\x\\trace_08.sor"},
                           {u"d:\\x\\trace.sor", u"d:\\x\\trace_01.sor"},
                           {u"d:\\x\\trace_a7.sor", u"d:\\x\\trace_a7_01.sor"},
                           {u"t_99.sor", u"t_100.sor"},
                           {u"t_.sor", u"t_01.sor"}};
  for (const Case& c : numbered)
    EXPECT_EQ(TModuleFiles::NumberedNameAfter(c.remembered), UnicodeString(c.next));

  // Whatever follows the last underscore of the file name is cut, digits or not: c_d_e becomes
  // c_d. The underscore in the folder a_b is left alone, and a name without one still answers
  // true.
  const Case stripped[] = {{u"d:\\x\\trace_1310.sor", u"d:\\x\\trace.sor"},
                           {u"d:\\x\\trace.sor", u"d:\\x\\trace.sor"},
                           {u"d:\\a_b\\c_d_e.sor", u"d:\\a_b\\c_d.sor"}};
  for (const Case& c : stripped) {
    UnicodeString name = c.remembered;
    EXPECT_TRUE(TModuleFiles::StripNumberSuffix(name));
    EXPECT_EQ(name, UnicodeString(c.next));
  }

  TRefList list;
  for (int nm : {1310, 1550}) {
    auto* trace = new TRef(u"d:\\x\\span.sor");
    MakeTrace(*trace->Data, "short-1310-clean.link", nm);
    ASSERT_TRUE(list.Add(trace));
  }
  // Both traces start with the same name; only the wavelength tells the results apart.
  EXPECT_TRUE(TTraceFiles::MakeWavelengthNames(&list));
  EXPECT_EQ(list.Items(0)->FileName, u"d:\\x\\span_1310.sor");
  EXPECT_EQ(list.Items(1)->FileName, u"d:\\x\\span_1550.sor");

  // The remembered name of the save dialog drives the numbering.
  TFileSaveDlgAllWinOS save(nullptr);
  TModuleFiles files(Folder());
  files.SetOpenDialog(nullptr, &save);
  UnicodeString name = u"d:\\x\\run_03.sor";
  // The second argument chooses the step: -1 remembers the given name, -2 hands the remembered one
  // back, and both answer false because no new name was made. With 1 the number goes up by one,
  // from run_03 to run_04, and the answer is true.
  EXPECT_FALSE(files.NextNumberedName(name, -1));
  UnicodeString recalled;
  EXPECT_FALSE(files.NextNumberedName(recalled, -2));
  EXPECT_EQ(recalled, u"d:\\x\\run_03.sor");
  EXPECT_TRUE(files.NextNumberedName(name, 1));
  EXPECT_EQ(name, u"d:\\x\\run_04.sor");
}

TEST_F(FileService, SaveDialogAppendsTheChosenTypesExtension)
{
  SetMajorVersion(5);
  TFileSaveDlgAllWinOS save(nullptr);
  save.AddFileType(u".sor", u"Traces (.SOR)");
  save.AddFileType(u".txt", u"Text file (.TXT)");
  save.AddFileType(u".csv", u"Comma-separated values (.CSV)");
  save.AddFileType(u".sor.pdf", u"PDF with embedded SOR (.SOR.PDF)");
  TModuleFiles files(Folder());
  files.SetOpenDialog(nullptr, &save);
  struct Case {
    const char16_t* typed;
    DWORD type;
    const char16_t* expected;
  };
  // The chosen type's extension is added unless the name already ends in it, here without regard
  // to case. With type 4 run1.sor gets .sor.pdf in full, since .sor alone is not that ending,
  // while run1.SOR.PDF stays as typed.
  const Case cases[] = {{u"C:\\Lumivex\\share\\run1.sor", 4, u"C:\\Lumivex\\share\\run1.sor.sor.pdf"},
                        {u"C:\\Lumivex\\share\\run1.SOR.PDF", 4, u"C:\\Lumivex\\share\\run1.SOR.PDF"},
                        {u"C:\\Lumivex\\share\\run1.SOR", 1, u"C:\\Lumivex\\share\\run1.SOR"},
                        {u"C:\\Lumivex\\share\\run1", 3, u"C:\\Lumivex\\share\\run1.csv"}};
  for (const Case& c : cases) {
    CommonDialogScript::QueueFiles({c.typed}, c.type);
    UnicodeString name = u"C:\\Lumivex\\share\\proposed.sor";
    // The answer is the number of the chosen type, counted from 1, which leaves 0 free to mean
    // cancelled.
    EXPECT_EQ(files.ExecuteSaveDialog(name, false, false), static_cast<int>(c.type));
    EXPECT_EQ(name, UnicodeString(c.expected));
  }
  CommonDialogScript::QueueCancel();
  UnicodeString name = u"x.sor";
  EXPECT_EQ(files.ExecuteSaveDialog(name, false, false), 0);
  // After a cancel the caller's name must be the one it passed in.
  EXPECT_EQ(name, u"x.sor");
}

TEST_F(FileService, ExtendedSaveAsFormBuildsNumberedNames)
{
  UnicodeString shown, value;
  // The bar parts the text shown from the value that goes into the file name. A choice without a
  // bar has the value 0.
  TfrmSaveAsEx::SplitChoice(u"Left side|L", shown, value);
  EXPECT_EQ(shown, u"Left side");
  EXPECT_EQ(value, u"L");
  TfrmSaveAsEx::SplitChoice(u"Left", shown, value);
  EXPECT_EQ(shown, u"Left");
  EXPECT_EQ(value, u"0");

  // Three groups, of which the third is hidden. The first choices of the visible groups are A and
  // B, so the built name is AB, and the hidden H must not appear in it.
  Write("etc_gui/site._sa",
        "[global]\nCount=3\nCaption=Site\n[1]\nItems=2\nItem01=Alpha|A\nItem02=Beta|B\n"
        "[2]\nItems=1\nItem01=Bravo|B\n[3]\nVisible=0\nItems=1\nItem01=Hidden|H\n");
  std::filesystem::create_directories(Host("share/d"));
  // With AB.sor and AB_01.sor present, the first free number is 02.
  Write("share/d/AB.sor", "x");
  Write("share/d/AB_01.sor", "x");
  TModuleFiles files(Folder());
  files.SetSaveAsExSetupFile(u"site._sa");
  TfrmSaveAsEx* form = files.SaveAsForm();
  EXPECT_EQ(form->VisibleCount(), 2);
  EXPECT_EQ(form->Caption(), u"Site");
  form->Folder = u"C:\\Lumivex\\share\\d";
  form->Autonumbering = true;
  form->BuildFileName();
  EXPECT_EQ(form->FileName, u"C:\\Lumivex\\share\\d\\AB_02.sor");
  form->Autonumbering = false;
  form->BuildFileName();
  // Without numbering the name is left bare: no number and no extension either.
  EXPECT_EQ(form->FileName, u"C:\\Lumivex\\share\\d\\AB");
}

TEST_F(FileService, PreviewTextOfATrace)
{
  TRef trace;
  MakeTrace(*trace.Data, "short-1310-clean.link", 1310);
  trace.Data->SupplierParameters->MFID = "Span";
  trace.Data->SupplierParameters->OTDR = "4711";
  // The averages shown are NAV divided by NASF, 4096 / 16 = 256, with the override left at 0.
  trace.Data->FixedParameters->NAV = 4096;
  trace.Data->AveragingOverride = 0;
  trace.Data->ZRVParameters->NASF = 16;
  const std::string text = AnsiString(TModuleFiles::PreviewText(&trace)).c_str();
  const std::string date = FormatDateTime(static_cast<int32_t>(trace.Data->FixedParameters->DTS)).c_str();
  // The first line of the preview is the trace's own date, formatted by the same function, so the
  // check does not depend on the day of the run.
  EXPECT_EQ(text.substr(0, text.find('\n')), date);
  // The literal is split because a hex escape takes in every hex digit that follows, and the 4 of
  // the serial would become part of it.
  EXPECT_NE(text.find("Span \xB9"
                      "4711\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("n=1.46"), std::string::npos) << text;
  EXPECT_NE(text.find("Nav=256\n"), std::string::npos) << text;
  EXPECT_NE(text.find("L1=0"), std::string::npos) << text;
  EXPECT_NE(text.find("Tp="), std::string::npos) << text;
  // A serial that is not a number above 0 gives the module's serial.
  trace.Data->SupplierParameters->OTDR = "n/a";
  trace.Data->SupplierParameters->OMSN = "M-77";
  // The M after the escape is no hex digit, so this expectation needs no split literal.
  const std::string other = AnsiString(TModuleFiles::PreviewText(&trace)).c_str();
  EXPECT_NE(other.find("Span \xB9M-77\n"), std::string::npos) << other;
}

TEST_F(FileService, ReportTracesComeOutWithPlainNames)
{
  // The second name tries to climb out of the folder. Only its last part may come out of the
  // extractor.
  WriteReport("share/two.sor.pdf", {"a_1310.sor", "../../escape.sor"});
  TPdfSorExtractor extractor(u"C:\\Lumivex\\share\\two.sor.pdf");
  ASSERT_TRUE(extractor.Extract()) << extractor.LastError();
  ASSERT_EQ(extractor.GetCount(), 2);
  TRef trace;
  extractor.ReadTrace(0, &trace);
  EXPECT_EQ(trace.FileName, u"a_1310.sor");
  // The trace was read from the report in memory and has no file of its own. This mark keeps
  // ReadSorFile from looking for one on disk.
  EXPECT_EQ(trace.NotFromFile, 1);
  EXPECT_GT(trace.Data->DataPoints->GetPointsCount(), 100);
  EXPECT_EQ(extractor.EntryName(1), u"escape.sor");

  // Folders are cut at either kind of slash. When nothing usable is left, as with two dots, an
  // empty name or a trailing slash, trace.sor takes its place, and letters beyond ASCII are kept.
  const struct {
    const char16_t* name;
    const char16_t* plain;
  } names[] = {{u"C:\\Windows\\evil.sor", u"evil.sor"},
               {u"..", u"trace.sor"},
               {u"", u"trace.sor"},
               {u"dir/", u"trace.sor"},
               {u"\u0442\u0440\u0430\u0441\u0441\u0430.sor", u"\u0442\u0440\u0430\u0441\u0441\u0430.sor"}};
  for (const auto& n : names)
    EXPECT_EQ(TPdfSorExtractor::PlainFileName(n.name), UnicodeString(n.plain));
}

TEST_F(FileService, HostileReportsFailWithoutAllocatingClaims)
{
  struct Case {
    const char* relative;
    const char16_t* path;
    const char* bytes;
    const char* error;
  };
  // Each input fails at a different stage: an empty file before any parsing, a plain text in the
  // parser, and below them a file that cannot be read.
  const Case cases[] = {
      {"share/empty.pdf", u"C:\\Lumivex\\share\\empty.pdf", "", "size has null size"},
      {"share/text.pdf", u"C:\\Lumivex\\share\\text.pdf", "just some text, no PDF here", "Can't parse pdf file"}};
  for (const Case& c : cases) {
    Write(c.relative, c.bytes);
    TPdfSorExtractor extractor(c.path);
    EXPECT_FALSE(extractor.Extract());
    EXPECT_STREQ(extractor.LastError(), c.error);
    EXPECT_EQ(extractor.GetCount(), 0);
  }
  TPdfSorExtractor missing(u"C:\\Lumivex\\share\\absent.pdf");
  EXPECT_FALSE(missing.Extract());
  EXPECT_STREQ(missing.LastError(), "can't read file");

  // A preview cap below the report's size refuses the report unread.
  WriteReport("share/one.sor.pdf", {"one.sor"});
  TPdfSorExtractor capped(u"C:\\Lumivex\\share\\one.sor.pdf", 1000);
  // The same report holds a trace and would extract without the cap of 1000 bytes, so the refusal
  // comes from its size alone.
  EXPECT_FALSE(capped.Extract());
  EXPECT_EQ(capped.GetCount(), 0);

  // A report whose traces were taken out holds none, and that is no failure.
  const std::string pdf = Read("share/one.sor.pdf");
  PdfDocumentHandle document = ParsePdfFile(reinterpret_cast<const unsigned char*>(pdf.data()), pdf.size());
  ASSERT_NE(document, nullptr);
  // The report was written with a single trace, so removing entry 0 leaves it without attachments
  // but still a valid document.
  RemoveEmbeddedFile(document, 0);
  ASSERT_EQ(GetEmbeddedFilesNum(document), 0u);
  ByteBufferHandle buffer = SerializeDocument(document);
  // The size is asked first and the string made that long, because the library copies into memory
  // the caller provides.
  std::string stripped(GetBufferSize(buffer), '\0');
  ExtractBufferData(buffer, reinterpret_cast<unsigned char*>(stripped.data()), stripped.size());
  // Buffer and document are separate handles, and each is released once its bytes are in the
  // string.
  FreeBuffer(buffer);
  FreePdfDocument(document);
  Write("share/none.pdf", stripped);
  TPdfSorExtractor none(u"C:\\Lumivex\\share\\none.pdf");
  // Success with a count of 0 tells an empty report from a broken one, which answers false.
  EXPECT_TRUE(none.Extract()) << none.LastError();
  EXPECT_EQ(none.GetCount(), 0);

  // No embedded file claims more than the report could hold packed.
  EXPECT_EQ(TPdfSorExtractor::EmbeddedSizeLimit(1000), 1032000u);
  // Up to the ceiling the limit is 1032 times the report's size, the most that deflate can shrink
  // data: 1000 bytes allow 1032000. A report of 2^30 bytes would pass 64 MiB by far, so the
  // ceiling holds instead.
  EXPECT_EQ(TPdfSorExtractor::EmbeddedSizeLimit(1ull << 30), 64ull << 20);
}

}  // namespace

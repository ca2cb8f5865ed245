// The trace-file manager: the information text of synthetic traces (module
// tags, ranges, time mode, empty and zero fields), the soft keys by
// selection, document and measurement, the preview by the timer (loading
// error, the several-traces mark), Open, Save as SOR and PDF, Information
// only of a trace that was read, and the measurement's messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ScriptedDialog.h"
#include "SyntheticTrace.h"
#include "ToolkitTestSupport.h"
#include "devui/AppConfig.h"
#include "devui/BrantelFileSystemDialog.h"
#include "devui/FileSystem.h"
#include "devui/ToolkitResources.h"
#include "devui/UnicodeUtils.h"
#include "otdr/LinkDescription.h"
#include "sor/SorDistance.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "win/TempMachine.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;

// A trace with the parameters block filled and no points stored.
std::unique_ptr<TSorData> ParameterTrace()
{
  // Each call builds a new trace, so a test can change one field without affecting the others.
  // Several tests compare whole lines of text with these numbers, so a value changed here changes
  // their expectations.
  auto trace = std::make_unique<TSorData>();
  trace->GeneralParameters->NW = 1310;
  trace->SupplierParameters->OMID = "OM-SM1310/1550";
  TSorBlockFixedParameters& fixed = *trace->FixedParameters;
  // The stored numbers are scaled integers: 146800 appears in the text as 1.468000 and 795 as
  // -79.5.
  fixed.GI = 146800;
  fixed.BC = 795;
  // Sets the number of entries first; the element 0 written in the next lines exists only after
  // this call.
  fixed.SetPulseWidthsCount(1);
  fixed.PWU[0] = 100;
  fixed.DS[0] = 1000000;  // 10 ns a point: about 2.04 m
  fixed.NPPW[0] = 2000;   // about 4.1 km
  // 8 km of range.
  fixed.AR = static_cast<int32_t>(SorDistance::TimeOfKm(8.0, 1.468));
  fixed.NAV = 4096;
  trace->ZRVParameters->NASF = 4;
  fixed.DTS = 1765000000;
  return trace;
}

// The result has at least one line, even for empty text, so index 0 can be read without a check. A
// line break at the end would add an empty line, which the count of eight would notice. The cast
// to char suits ASCII text only.
std::vector<std::string> Lines(const CString& text)
{
  std::vector<std::string> lines(1);
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] == u'\n')
      lines.emplace_back();
    else
      lines.back() += static_cast<char>(text[i]);
  }
  return lines;
}

class TraceTextTest : public ToolkitTest {};

TEST_F(TraceTextTest, TheEightLinesOfATrace)
{
  auto trace = ParameterTrace();
  TLenUnit km;
  const auto lines = Lines(CBrantelFileSystemDialog::BuildPreviewText(*trace, km));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "SM 1310 nm");
  EXPECT_EQ(lines[1], "n = 1.468000");
  EXPECT_EQ(lines[2], "BC = -79.5 dB");
  EXPECT_EQ(lines[3], "Lmax = 8 (4.1) km") << "the points cover half the range";
  EXPECT_EQ(lines[4], "Tp = 100 ns");
  EXPECT_EQ(lines[5], "dL = 2 m");
  // The 4096 of the trace divided by its NASF of 4.
  EXPECT_EQ(lines[6], "Nav = 1024");
  EXPECT_EQ(lines[7], std::string(trace->FixedParameters->GetDateTimeText().c_str()));
  // Metres: the range in metres, the length beside it too.
  TLenUnit metres;
  metres.SetType(TLenUnit::Metre);
  // 4082.3 fits 1999 steps of 2.04218 m: the length runs from the first to the last of the 2000
  // points, so there is one step fewer than points.
  EXPECT_EQ(Lines(CBrantelFileSystemDialog::BuildPreviewText(*trace, metres))[3], "Lmax = 8000 (4082.3) m");
}

TEST_F(TraceTextTest, TheModuleTagBesideTheWavelength)
{
  // The tag is looked for in front of the wavelength. In "OM-SM1310/1550" the three characters
  // before 1310 are "-SM", and their second and third give SM. If the wavelength does not occur in
  // the identifier, no tag is written at all.
  struct Case {
    const char* module;
    int16_t wavelength;
    const char* line;
  } cases[] = {
      {"OM-SM1310/1550", 1310, "SM 1310 nm"},
      {"OM-SM1310/1550", 1550, "SM 1550 nm"},
      {"/MM1310", 1310, "MM 1310 nm"},         // "/" in the three before: their 2nd and 3rd
      {"OM-MM1310/1550", 1550, "SM 1550 nm"},  // "10/" gives "0/", "OM" neither: SM
      {"MM1310", 1310, "MM 1310 nm"},          // fewer than three before it
      {"MMX-1310", 1310, "MM 1310 nm"},        // the identifier's first two
      {"AB-1310", 1310, "SM 1310 nm"},         // neither: SM
      {"OM-SM1550", 1310, "1310 nm"},          // not in it
      {"", 1625, "1625 nm"},
      {"SM1310 SM1310", 1310, "SM 1310 nm"},  // the last occurrence
  };
  TLenUnit km;
  for (const Case& c : cases) {
    auto trace = ParameterTrace();
    trace->SupplierParameters->OMID = c.module;
    trace->GeneralParameters->NW = c.wavelength;
    EXPECT_EQ(Lines(CBrantelFileSystemDialog::BuildPreviewText(*trace, km))[0], c.line) << c.module;
  }
}

TEST_F(TraceTextTest, TimeModeFullRangesAndEmptyFieldsGiveDefinedLines)
{
  TLenUnit km;
  auto timed = ParameterTrace();
  // This bit alone turns the seventh line from the averages into a time; the averages stay in the
  // trace but are not shown.
  timed->ZRVParameters->Flags |= 0x8000;
  // 123.4 s is 2 minutes and 3 seconds, and the fraction is dropped.
  timed->FixedParameters->AT = 1234;  // 123.4 s
  EXPECT_EQ(Lines(CBrantelFileSystemDialog::BuildPreviewText(*timed, km))[6], "Time=02:03");

  auto full = ParameterTrace();
  // 3299 steps of 2.04218 m are 6.7 km, about 84 percent of the range, while the 4.1 km that are
  // shown elsewhere are about 51 percent. The limit for showing the length lies between the two.
  full->FixedParameters->NPPW[0] = 3300;  // 6.7 km of 8: no length beside the range
  EXPECT_EQ(Lines(CBrantelFileSystemDialog::BuildPreviewText(*full, km))[3], "Lmax = 8 km");

  auto noScale = ParameterTrace();
  noScale->ZRVParameters->NASF = 0;
  EXPECT_EQ(Lines(CBrantelFileSystemDialog::BuildPreviewText(*noScale, km))[6], "Nav = 4096") << "NASF 0 counts as 1";

  auto noGroups = ParameterTrace();
  // With a count of zero there is no element 0 in the per-pulse arrays, so the text has to be
  // built without reading one.
  noGroups->FixedParameters->SetPulseWidthsCount(0);
  noGroups->FixedParameters->TPW = 0;
  auto lines = Lines(CBrantelFileSystemDialog::BuildPreviewText(*noGroups, km));
  EXPECT_EQ(lines[3], "Lmax = 8 km") << "no points: no length";
  EXPECT_EQ(lines[4], "Tp = 0 ns");
  EXPECT_EQ(lines[5], "dL = 0 m");

  auto noIndex = ParameterTrace();
  // The range was computed with an index of 1.468. A zero must still give a definite 0 km and not
  // an infinite or undefined number.
  noIndex->FixedParameters->GI = 0;
  lines = Lines(CBrantelFileSystemDialog::BuildPreviewText(*noIndex, km));
  EXPECT_EQ(lines[3], "Lmax = 0 km");
}

// --- the dialog ---

struct DocumentCalls {
  std::vector<CString> loaded;
  std::vector<CString> opened;
  std::vector<std::pair<CString, CString>> savedRefs;
  std::vector<std::pair<CString, CString>> savedReports;
  // The first counts the calls; the second keeps the number of traces passed in the latest call.
  int informations = 0;
  int informationTraces = 0;
};

// Stands in for the document and decides by the path alone, never by the file's content. It
// records the calls so that they can be checked after the dialog is gone.
class CFakeDocument : public CTraceFileDocument {
public:
  std::vector<CString> GetSupportedExtensions() const override { return {CString(u"sor"), CString(u"sor.pdf")}; }
  bool IsSupportedFile(const CString& path) const override
  {
    // The ending is compared on a lower-case copy, so the case of the extension does not matter
    // and the caller's path stays unchanged. A name such as notes.txt matches neither ending.
    CString lower = path;
    lower.MakeLower();
    return lower.Right(4) == u".sor" || lower.Right(8) == u".sor.pdf";
  }
  std::unique_ptr<TSorData> LoadPreviewTrace(const CString& path, bool& multiTrace) override
  {
    // "set" and "bad" are searched in the whole path, so a test folder with either in its name
    // would change the answer for every file in it.
    multiTrace = path.Find(u"set") >= 0;
    // Recorded before the failure is decided, so an attempt on a damaged file is listed too.
    calls.loaded.push_back(path);
    if (path.Find(u"bad") >= 0)
      return nullptr;
    return ParameterTrace();
  }
  void OpenFile(const CString& path) override { calls.opened.push_back(path); }
  void SaveRefs(const CString& folder, const CString& name) override { calls.savedRefs.emplace_back(folder, name); }
  // The mode is not recorded; the tests check the folder and the name.
  void SaveTraces(SaveMode, const CString& folder, const CString& name) override
  {
    calls.savedReports.emplace_back(folder, name);
  }
  bool HasTraces() const override { return hasTraces; }
  void ShowTraceInformation(CWnd&, OwnedPtrArray<TSorData>& traces) override
  {
    ++calls.informations;
    calls.informationTraces = traces.GetCount();
  }
  bool hasTraces = true;
  DocumentCalls calls;
};

// It is both the preview interface and the window the dialog shows. Each call leaves one entry, so
// the log gives the order of the drawing steps as well as their presence.
class CFakePreview : public CTracePreviewWindow, public CStatic {
public:
  // The log is held by reference because the preview passes into the dialog's ownership, while the
  // entries are read after the dialog has ended. The vector must outlive the dialog.
  explicit CFakePreview(std::vector<std::string>& log) : log(log) {}
  CWnd& Window() override { return *this; }
  void PrepareCanvas() override { log.push_back("canvas"); }
  void ShowMessage(const CString& text) override { log.push_back("message " + WideToUtf8String(text.GetString())); }
  void DrawTrace(const TSorData&) override { log.push_back("trace"); }
  void DrawCornerIcon() override { log.push_back("corner"); }
  std::vector<std::string>& log;
};

using CScriptedTraceDialog = ScriptedDialog<CBrantelFileSystemDialog>;

class TraceDialogTest : public ToolkitTest {
protected:
  void SetUp() override
  {
    ToolkitTest::SetUp();
    machine_.emplace(win::MachineKind::Instrument, "brantel_tracedialog");
    // The order matters: the machine gives the folder for the hive, the hive must be in place
    // before the key is created, and the store is built on that key.
    win::SetRegistryHive(machine_->Root() / "instrument.hive");
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    store_.emplace(u"Software\\ZRV");
    // One letter is enough here, because CFakeDocument answers for any path without opening the
    // file. real.sor below is written as a proper trace for the information key, which needs a
    // file that can be read.
    machine_->Write("Hard Disk/Data/route/a.sor", "a");
    machine_->Write("Hard Disk/Data/route/bad.sor", "not a trace");
    machine_->Write("Hard Disk/Data/route/set.sor.pdf", "pdf");
    machine_->Write("Hard Disk/Data/route/notes.txt", "text");
    WriteSyntheticTrace(u"\\Hard Disk\\Data\\route\\real.sor");
    roots_.emplace(*store_);
  }
  // Takes things down in the opposite order: the file system object refers to the store, and the
  // store lies in the hive of the temporary machine.
  void TearDown() override
  {
    roots_.reset();
    store_.reset();
    win::SetRegistryHive({});
    machine_.reset();
    ToolkitTest::TearDown();
  }
  static void WriteSyntheticTrace(const CString& path)
  {
    LinkDescription description;
    std::string error;
    // A failed ASSERT leaves only this function and not SetUp, which goes on with its next line;
    // the test is marked as failed all the same.
    ASSERT_TRUE(
        ParseLinkDescription("link name=t\n"
                             "acquisition wavelength=1310 pulse=50 spacing=1 range=3000 averages=1024 "
                             "launch=-10 noise=0.002 bandwidth=200 seed=3\n"
                             "front reflectance=-50\nfibre length=1500\nend reflectance=-14\n",
                             description, error))
        << error;
    TSorData trace;
    FillSorData(AcquireSyntheticTrace(description), 1765000000u, 1765000000, trace);
    TSorFile file("wb", path.GetString());
    ASSERT_EQ(file.GetStatus(), SorStatusOk);
    trace.Write(file);
  }
  // Runs the dialog through the steps; the result of DoModal.
  INT_PTR Run(std::vector<std::function<void(CBrantelFileSystemDialog&)>> steps, const bool* running = nullptr,
              std::vector<MessageSource*> sources = {})
  {
    auto preview = std::make_unique<CFakePreview>(previewLog_);
    CScriptedTraceDialog dialog(document_, *roots_, *store_, unit_, std::move(preview), running, std::move(sources));
    // The template comes from the loaded resources and the dialog has no parent window.
    dialog.InitModalIndirect(AfxLoadDialogTemplate(AfxGetResourceHandle(), MAKEINTRESOURCE(IDD_FILE_SYSTEM)), nullptr);
    // Each step gets the dialog as an argument, so the callers can write their steps before it
    // exists. Holding it by reference is enough, since DoModal returns before the dialog goes out
    // of scope.
    for (auto& step : steps)
      dialog.steps.push_back([&dialog, step] { step(dialog); });
    // Closes the dialog if no step has done so, which keeps a test from waiting forever. A result
    // of IDCANCEL therefore means that nothing in the steps ended it with IDOK.
    dialog.steps.push_back([&dialog] {
      if (dialog.GetSafeHwnd() != nullptr)
        dialog.EndDialog(IDCANCEL);
    });
    return dialog.DoModal();
  }
  // Takes the nearest existing path, so a misspelt file name does not fail here but quietly
  // selects a folder above it.
  static void Select(CBrantelFileSystemDialog& d, const CString& path) { d.GetTree().SelectNearestExistingPath(path); }
  // The slots count from 0: Save as, Open, Information and the other key, in the order used by the
  // table of the soft-key test.
  static bool Enabled(CBrantelFileSystemDialog& d, int slot)
  {
    return d.GetMenuCtrl().GetCurrentKey(slot)->IsWindowEnabled() != FALSE;
  }
  std::optional<win::testing::TempMachine> machine_;
  std::optional<CAppConfig> store_;
  std::optional<CFileSystem> roots_;
  CFakeDocument document_;
  TLenUnit unit_;
  std::vector<std::string> previewLog_;
};

TEST_F(TraceDialogTest, TheTreeOpensAtTheLastSavePathAndListsOnlyTraces)
{
  // Neither of the last two folders exists. The value is stored before Run because the dialog
  // looks it up when it opens.
  store_->SetString(u"LastSavedPath", u"\\Hard Disk\\Data\\route\\gone\\deeper");
  CString selected;
  bool textShown = true;
  Run({[&](CBrantelFileSystemDialog& d) {
    selected = d.GetSelectedPath();
    // No node for the text file means that the filter kept it out of the tree; the file itself was
    // written in SetUp.
    textShown = d.GetTree().GetNodeForPath(u"\\Hard Disk\\Data\\route\\notes.txt") != nullptr;
    EXPECT_NE(d.GetTree().GetNodeForPath(u"\\Hard Disk\\Data\\route\\set.sor.pdf"), nullptr);
  }});
  EXPECT_EQ(selected, CString(u"\\Hard Disk\\Data\\route")) << "the nearest folder that exists";
  EXPECT_FALSE(textShown);
}

TEST_F(TraceDialogTest, TheSoftKeysFollowTheSelectionTheDocumentAndTheMeasurement)
{
  // Each row but the second changes one thing against the first. Without traces only Save as goes
  // off, a measurement turns off Save as and Open but leaves Information, and a folder can be
  // saved into but neither opened nor described.
  struct Case {
    const char* what;
    const char16_t* path;
    bool hasTraces;
    bool running;
    bool saveAs, open, information, other;
  } cases[] = {
      {"a trace, idle", u"\\Hard Disk\\Data\\route\\a.sor", true, false, true, true, true, true},
      {"a report", u"\\Hard Disk\\Data\\route\\set.sor.pdf", true, false, true, true, true, true},
      {"nothing to save", u"\\Hard Disk\\Data\\route\\a.sor", false, false, false, true, true, true},
      {"measuring", u"\\Hard Disk\\Data\\route\\a.sor", true, true, false, false, true, true},
      {"a folder", u"\\Hard Disk\\Data\\route", true, false, true, false, false, true},
  };
  for (const Case& c : cases) {
    document_.hasTraces = c.hasTraces;
    // The dialog is given the address of this flag, not its value, so it has to live until Run
    // returns.
    bool running = c.running;
    bool keys[4] = {};
    Run({[&](CBrantelFileSystemDialog& d) { Select(d, c.path); },
         [&](CBrantelFileSystemDialog& d) {
           for (int slot = 0; slot < 4; ++slot)
             keys[slot] = Enabled(d, slot);
         }},
        &running);
    EXPECT_EQ(keys[0], c.saveAs) << c.what;
    EXPECT_EQ(keys[1], c.open) << c.what;
    EXPECT_EQ(keys[2], c.information) << c.what;
    EXPECT_EQ(keys[3], c.other) << c.what;
  }
}

TEST_F(TraceDialogTest, ThePreviewComesAfterTheTimerWithTheMarkOrTheLoadingError)
{
  std::vector<std::string> afterTrace, afterSet, afterBad;
  CString infoAfterBad, infoOfTrace, infoOfFolder;
  Run({[&](CBrantelFileSystemDialog& d) {
    Select(d, u"\\Hard Disk\\Data\\route\\a.sor");
    // Drops what the selection itself may have logged, so the list below holds only the entries of
    // ShowPreview. The direct call stands for the timer, and the test does not have to wait.
    previewLog_.clear();
    d.ShowPreview();
    afterTrace = previewLog_;
    previewLog_.clear();
    Select(d, u"\\Hard Disk\\Data\\route\\set.sor.pdf");
    previewLog_.clear();
    d.ShowPreview();
    afterSet = previewLog_;
    Select(d, u"\\Hard Disk\\Data\\route\\bad.sor");
    previewLog_.clear();
    d.ShowPreview();
    afterBad = previewLog_;
    d.GetDlgItemText(IDC_FS_INFO, infoAfterBad);
    // A folder chosen after a trace: neither thumbnail nor the trace's text.
    Select(d, u"\\Hard Disk\\Data\\route\\a.sor");
    d.ShowPreview();
    d.GetDlgItemText(IDC_FS_INFO, infoOfTrace);
    Select(d, u"\\Hard Disk\\Data\\route");
    // Read right after the selection, without a call of ShowPreview: choosing the folder alone
    // must clear the text.
    d.GetDlgItemText(IDC_FS_INFO, infoOfFolder);
  }});
  EXPECT_EQ(afterTrace, (std::vector<std::string>{"message Загрузка...", "canvas", "trace"}));
  // The corner mark comes last, on top of the drawn trace. For the damaged file the error follows
  // the loading message directly, and no canvas is prepared.
  EXPECT_EQ(afterSet, (std::vector<std::string>{"message Загрузка...", "canvas", "trace", "corner"}));
  EXPECT_EQ(afterBad, (std::vector<std::string>{"message Загрузка...", "message Ошибка загрузки..."}));
  EXPECT_EQ(infoAfterBad, CString()) << "no text of the file before stays beside the error";
  EXPECT_EQ(Lines(infoOfTrace)[0], "SM 1310 nm");
  EXPECT_EQ(infoOfFolder, CString()) << "a folder has no trace's text";
}

TEST_F(TraceDialogTest, OpenAndSaveEndTheDialogUnlessAMeasurementRuns)
{
  bool running = true;
  // Measuring: neither Enter nor the Open and Save-as keys do anything.
  EXPECT_EQ(Run({[](CBrantelFileSystemDialog& d) { Select(d, u"\\Hard Disk\\Data\\route\\a.sor"); },
                 [](CBrantelFileSystemDialog& d) {
                   // Called directly and not through the keys, which are disabled during a
                   // measurement. The methods therefore have to check the flag themselves, since
                   // Enter does not go through a disabled key.
                   d.OpenSelected();
                   d.OnSaveAsKey();
                 }},
                &running),
            IDCANCEL);
  EXPECT_TRUE(document_.calls.opened.empty());
  // The dialogs that follow are new ones, so the flag is simply read afresh when the next one
  // runs.
  running = false;
  EXPECT_EQ(Run({[](CBrantelFileSystemDialog& d) { Select(d, u"\\Hard Disk\\Data\\route\\a.sor"); },
                 [](CBrantelFileSystemDialog& d) { d.OpenSelected(); }},
                &running),
            IDOK);
  EXPECT_EQ(document_.calls.opened, (std::vector<CString>{u"\\Hard Disk\\Data\\route\\a.sor"}));
  // Save as SOR on a file: its folder and its name without extensions.
  EXPECT_EQ(Run({[](CBrantelFileSystemDialog& d) { Select(d, u"\\Hard Disk\\Data\\route\\set.sor.pdf"); },
                 [](CBrantelFileSystemDialog& d) { d.SaveAtSelection(); }}),
            IDOK);
  ASSERT_EQ(document_.calls.savedRefs.size(), 1u);
  EXPECT_EQ(document_.calls.savedRefs[0].first, CString(u"\\Hard Disk\\Data\\route"));
  // Both extensions are removed, ".pdf" and ".sor"; removing only the last would save under
  // "set.sor".
  EXPECT_EQ(document_.calls.savedRefs[0].second, CString(u"set"));
  // As PDF on a folder: the folder itself and its name.
  EXPECT_EQ(Run({[](CBrantelFileSystemDialog& d) { Select(d, u"\\Hard Disk\\Data\\route"); },
                 [](CBrantelFileSystemDialog& d) { d.SaveAsPdf(); }}),
            IDOK);
  ASSERT_EQ(document_.calls.savedReports.size(), 1u);
  EXPECT_EQ(document_.calls.savedReports[0].first, CString(u"\\Hard Disk\\Data\\route"));
  // With a folder selected, the last part of its path serves as the file name.
  EXPECT_EQ(document_.calls.savedReports[0].second, CString(u"route"));
  // A folder is not opened.
  EXPECT_EQ(Run({[](CBrantelFileSystemDialog& d) { Select(d, u"\\Hard Disk\\Data\\route"); },
                 [](CBrantelFileSystemDialog& d) { d.OpenSelected(); }}),
            IDCANCEL);
}

TEST_F(TraceDialogTest, InformationOnlyForATraceThatWasRead)
{
  // The load error's box: read and closed from within its own loop.
  static CString shown;
  // The text is static because the callbacks below are plain function pointers and can capture
  // nothing. It outlives the test, so it is emptied for a repeated run in the same process.
  shown.Empty();
  // The box runs its own message loop and blocks the step, so it is closed by a timer that this
  // loop serves. Each tick looks through the windows of the thread; if the box is not there yet,
  // the timer stays and the next tick tries again.
  auto closeMessages = [] {
    ::SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
      ::EnumThreadWindows(
          ::GetCurrentThreadId(),
          [](HWND window, LPARAM id) {
            char16_t text[64] = {};
            ::GetWindowTextW(window, text, 64);
            // The box is recognised by its caption "!". Returning TRUE goes on to the next window.
            if (!::IsWindowVisible(window) || CString(text) != u"!")
              return TRUE;
            ::GetDlgItemTextW(window, IDC_MESSAGE_TEXT, text, 64);
            // The text is copied before the box is told to close. The timer's id arrives through
            // the second parameter, so the timer can be stopped from here once its work is done.
            shown = text;
            ::PostMessageW(window, WM_COMMAND, IDOK, 0);
            ::KillTimer(nullptr, static_cast<UINT_PTR>(id));
            return FALSE;
          },
          static_cast<LPARAM>(id));
    });
  };
  Run({[](CBrantelFileSystemDialog& d) { Select(d, u"\\Hard Disk\\Data\\route\\set.sor.pdf"); },
       [](CBrantelFileSystemDialog& d) { d.ShowTraceInformation(); },
       [](CBrantelFileSystemDialog& d) { Select(d, u"\\Hard Disk\\Data\\route\\real.sor"); },
       [](CBrantelFileSystemDialog& d) { d.ShowTraceInformation(); },
       [&](CBrantelFileSystemDialog& d) {
         Select(d, u"\\Hard Disk\\Data\\route\\bad.sor");
         // Must come before the call below, which does not return until the box has been closed.
         closeMessages();
         d.ShowTraceInformation();
       }});
  // Three calls were made and one got through, the one for real.sor.
  EXPECT_EQ(document_.calls.informations, 1) << "not for a report, not for a damaged trace";
  EXPECT_EQ(shown, CString(u"Ошибка загрузки..."));
  EXPECT_EQ(document_.calls.informationTraces, 1);
}

TEST_F(TraceDialogTest, TheMeasurementsMessagesUpdateTheKeysAndEndWithTheDialog)
{
  MessageSource first(WM_USER + 29), second(WM_USER + 30), eighth(WM_USER + 35);
  bool running = false;
  // Both start as the opposite of what is expected, so the test fails if its step never runs.
  bool openWhileRunning = true, openAfter = false;
  size_t subscriptions = 0;
  Run({[](CBrantelFileSystemDialog& d) { Select(d, u"\\Hard Disk\\Data\\route\\a.sor"); },
       [&](CBrantelFileSystemDialog& d) {
         subscriptions = d.MeasurementSubscriptionCount();
         running = true;
         // Changing the flag does not touch the keys by itself; the message makes the dialog read
         // it again. Send waits for the receiver, so the key can be checked in the next line.
         first.Send(0, 0);
         openWhileRunning = Enabled(d, 1);
         running = false;
         // A source with a different message number has the same effect, here after the end of the
         // measurement.
         eighth.Send(0, 0);
         openAfter = Enabled(d, 1);
       }},
      &running, {&eighth, &second, &first});
  EXPECT_EQ(subscriptions, 3u);
  EXPECT_FALSE(openWhileRunning);
  EXPECT_TRUE(openAfter);
  // The sources outlive the dialog. A subscription left behind would send later messages to a
  // window that no longer exists.
  EXPECT_TRUE(first.GetReceivers().empty()) << "unsubscribed with the dialog";
  EXPECT_TRUE(second.GetReceivers().empty());
  EXPECT_TRUE(eighth.GetReceivers().empty());
}

}  // namespace

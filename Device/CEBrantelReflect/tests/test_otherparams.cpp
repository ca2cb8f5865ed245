// The other-parameters screen and its four pages over the staged engine
// and the simulated OTDR (two lasers, 1310 and 1550 nm): the page the
// screen opens on and remembers, its soft keys, closing with Enter and
// Escape; the autosave page's focus moves and its bad-folder message; the
// pass/fail page's sets, units and file; the backscatter and index page's
// values in the engine, under the instrument lock; the PON page. Boxes the
// pages show are answered by a hook that keeps their texts.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "InstrumentTest.h"
#include "ScriptedDialog.h"
#include "ToolkitTestSupport.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/AutoSaveParametersDialog.h"
#include "appcore/BcRiParametersDialog.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/InstrumentLock.h"
#include "appcore/LiveFBDetect.h"
#include "appcore/MeasurementModuleBinding.h"
#include "appcore/MeasurementPrompts.h"
#include "appcore/OtdrDevice.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/OtherParametersDialog.h"
#include "appcore/OtherParametersResources.h"
#include "appcore/PassFailThresholdsDialog.h"
#include "appcore/PonDialog.h"
#include "devui/FileSystem.h"
#include "devui/Logging.h"
#include "devui/StringUtils.h"
#include "devui/ToolkitResources.h"
#include "devui/UnicodeUtils.h"
#include "sor/TLenUnit.h"
#include "standin/InputInjector.h"
#include "utility/TLogFile.h"
#include "win/volumespace.h"

namespace fs = std::filesystem;

namespace {

using win::user::InputInjector;

constexpr const char* kTwoLaserUnit =
    "laser=1310,-1.5\n"
    "laser=1550,-2\n"
    "unit=MFID=OR-720\nunit=MN=720\nunit=[Unit]\nunit=SN=SIM\nunit=ID=SM/1310/1550\nunit=OMSN=0042\nunit=TL=2\n"
    "unit=[SM1310]\nunit=NW=1310\nunit=AW=1310\nunit=P1=2.0\nunit=Tmax=20000\n"
    "unit=[SM1550]\nunit=NW=1550\nunit=AW=1550\nunit=P1=2.0\nunit=Tmax=20000\n";

constexpr const char* kThresholds =
    "[A]\nimmutable=false\nloss=0.3\nreflectance=-45\nattenuation_1310=0.4\nattenuation_1550=0.3\n\n"
    "[B]\nimmutable=false\nloss=0.2\nreflectance=-50\nattenuation_1310=0.35\n\n"
    "[fixed]\nimmutable=true\nloss=0.5\nreflectance=-40\nattenuation_1310=0.35\nattenuation_1550=0.25\n\n";

std::string ReadText(const fs::path& file)
{
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The ini class writes its lines with CR LF.
  std::string lines = text.str();
  std::erase(lines, '\r');
  return lines;
}

CString TextOf(const CWnd& window)
{
  CString text;
  window.GetWindowText(text);
  return text;
}

// Every message or question box shown is answered (OK, or the next answer
// given) and its text kept.
class BoxAnswerer {
public:
  BoxAnswerer()
  {
    active_ = this;
    hook_ = SetWindowsHookExW(WH_CBT, &BoxAnswerer::Hook, nullptr, GetCurrentThreadId());
  }
  ~BoxAnswerer()
  {
    UnhookWindowsHookEx(hook_);
    active_ = nullptr;
  }
  std::vector<CString> texts;
  // IDOK (yes, create) or IDCANCEL (no, switch off), in order; OK after.
  std::vector<int> answers;

private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
  {
    if (code == HCBT_ACTIVATE && active_ != nullptr) {
      const HWND box = reinterpret_cast<HWND>(wParam);
      if (const HWND text = ::GetDlgItem(box, IDC_MESSAGE_TEXT)) {
        char16_t buffer[512] = {};
        ::GetWindowTextW(text, buffer, 511);
        active_->texts.emplace_back(buffer);
        const size_t index = active_->texts.size() - 1;
        const int answer = index < active_->answers.size() ? active_->answers[index] : IDOK;
        ::PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline BoxAnswerer* active_ = nullptr;
  HHOOK hook_ = nullptr;
};

using CScriptedScreen = ScriptedDialog<COtherParametersDialog>;

class OtherParams : public InstrumentTest {
protected:
  void SetUp() override
  {
    InstrumentTest::SetUp();
    StageEngine();
    ASSERT_NO_FATAL_FAILURE(LoadSimulator(SIMULATED_OTDR_MODULE, kTwoLaserUnit));
    ASSERT_NO_FATAL_FAILURE(LoadLanguage(UI_LIBRARY_RU));
    appStore_->SetString(u"ID_DLL", u"link_local.dll");
    OpenLog();
    ShareFileSystem();
    GetMeasurementPrompts().showMessage = [](UINT) {};
    GetMeasurementPrompts().showText = [](const CString&) {};
    win::SetVolumeSpace(u"\\Hard Disk", 8ull << 30, 5ull << 30);
    CreateManager();
    manager_->Initialize();
    ASSERT_TRUE(manager_->initialized);
    ASSERT_NE(GetAppOtdrDevice(), nullptr);
    CPassFailThresholdsDialog::SetProgramFolder(u"\\Hard Disk\\Software\\reflect\\");
    WriteThresholds(kThresholds);
    SetApplicationPonMode(false);
    catcher_.emplace();
  }
  void TearDown() override
  {
    catcher_.reset();
    StopDetector();
    CPassFailThresholdsDialog::SetProgramFolder(CString());
    SetApplicationPonMode(false);
    InstrumentTest::TearDown();
  }

  fs::path ThresholdsFile() const { return program_ / "etc_gui" / "pass_fail_thresholds.ini"; }
  void WriteThresholds(const char* text) { std::ofstream(ThresholdsFile(), std::ios::binary) << text; }
  std::optional<CString> Stored(const char16_t* name) const { return appStore_->QueryString(name); }
  static void DeleteStored(const char16_t* name)
  {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZRV", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegDeleteValueW(key, name);
    RegCloseKey(key);
  }

  // The engine's text of a parameter of a unit.
  std::string EngineText(size_t unit, int32_t parameter)
  {
    OtdrDevice& device = *GetAppOtdrDevice();
    device.SelectUnit(unit);
    CString text;
    device.QueryServiceText(702, &parameter, text);
    return WideToUtf8String(std::u16string(text.GetString()));
  }
  void SetEngineUnit(size_t unit, double backscatter, double index)
  {
    OtdrDevice& device = *GetAppOtdrDevice();
    device.SelectUnit(unit);
    device.SetBackscatter(backscatter);
    device.SetRefractiveIndex(index);
    device.StoreUnitParameters();
  }

  // A screen shown without its modal loop, on the given page.
  std::unique_ptr<COtherParametersDialog> OpenScreen(size_t page)
  {
    auto screen = std::make_unique<COtherParametersDialog>(nullptr, document_, *appConfig_, true, page);
    EXPECT_TRUE(screen->Create(IDD_OTHER_PARAMETERS, nullptr));
    screen->ShowWindow(SW_SHOW);
    screen->ShowPage(page);
    return screen;
  }
  static void Close(std::unique_ptr<COtherParametersDialog>& screen)
  {
    screen->DestroyWindow();
    screen.reset();
  }

  // Keys for the next modal list: they wait in the input queue.
  static void QueueKeys(std::initializer_list<BYTE> keys)
  {
    InputInjector input;
    for (BYTE key : keys)
      input.Key(key);
  }

  std::optional<ScopedFatalAssertionCatcher> catcher_;
};

// ---- the screen ---------------------------------------------------------------

TEST_F(OtherParams, OpensOnTheGivenOrTheRememberedPage)
{
  StopDetector();
  struct Case {
    const char16_t* stored;  // null: no value
    bool given;
    size_t page;
    size_t opened;
  } cases[] = {
      {nullptr, false, 0, 0},
      {u"2", false, 0, 2},
      {u"3", true, 1, 1},
      // A damaged value opens the first page.
      {u"4", false, 0, 0},
      {u"7", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? WideToUtf8String(c.stored) : "none");
    if (c.stored != nullptr)
      appStore_->SetString(u"OtherParametersDialogActiveTabIndex", c.stored);
    else
      DeleteStored(u"OtherParametersDialogActiveTabIndex");
    COtherParametersDialog screen(nullptr, document_, *appConfig_, c.given, c.page);
    ASSERT_TRUE(screen.Create(IDD_OTHER_PARAMETERS, nullptr));
    EXPECT_EQ(screen.GetCurrentPage(), c.opened);
    for (size_t page = 0; page < COtherParametersDialog::kPagesNum; ++page)
      EXPECT_EQ(screen.GetPageKey(page)->IsHighlighted() != FALSE, page == c.opened) << page;
    EXPECT_NE(screen.GetPage(c.opened).GetStyle() & WS_VISIBLE, 0u);
    screen.DestroyWindow();
  }
}

TEST_F(OtherParams, ClosingRemembersThePageShownLast)
{
  StopDetector();
  {
    CScriptedScreen screen(nullptr, document_, *appConfig_, false, 0);
    InputInjector input;
    std::vector<size_t> seen;
    screen.steps = {[&] {
                      seen.push_back(screen.GetCurrentPage());
                      input.Key(VK_F3);
                    },
                    [&] {
                      seen.push_back(screen.GetCurrentPage());
                      input.Key(VK_ESCAPE);
                    }};
    EXPECT_EQ(screen.DoModal(), IDOK);
    EXPECT_EQ(seen, (std::vector<size_t>{0, 2}));
  }
  EXPECT_EQ(Stored(u"OtherParametersDialogActiveTabIndex"), CString(u"2"));
  CScriptedScreen again(nullptr, document_, *appConfig_, false, 0);
  size_t opened = 99;
  again.steps = {[&] {
    opened = again.GetCurrentPage();
    InputInjector().Key(VK_RETURN);
  }};
  EXPECT_EQ(again.DoModal(), IDOK);
  EXPECT_EQ(opened, 2u);
}

// The first press shows the autosave page, the second makes a folder under
// the tree's selection (the name keyboard accepts its proposal on Escape).
TEST_F(OtherParams, NameTemplateKeyTwiceShowsThePageThenMakesAFolder)
{
  StopDetector();
  const CString data = fileSystem_->GetDataDirectoryPath();
  appStore_->SetString(u"TemplateNameEnabled", u"1");
  appStore_->SetString(u"AutoSavingEnabled", u"1");
  appStore_->SetString(u"AutoSavingPath", data);
  CScriptedScreen screen(nullptr, document_, *appConfig_, true, 0);
  InputInjector input;
  size_t afterFirst = 99;
  bool treeFocused = false;
  screen.steps = {[&] { input.Key(VK_F2); },
                  [&] {
                    afterFirst = screen.GetCurrentPage();
                    CBrantelFileSystemTreeCtrl& tree = screen.GetAutoSavePage().GetFolderTree();
                    tree.SelectNearestExistingPath(data);
                    tree.SetFocus();
                    treeFocused = ::GetFocus() == tree.GetSafeHwnd();
                    input.Key(VK_F2);
                    input.Key(VK_ESCAPE);
                  },
                  [&] { input.Key(VK_ESCAPE); }};
  EXPECT_EQ(screen.DoModal(), IDOK);
  EXPECT_EQ(afterFirst, 1u);
  EXPECT_TRUE(treeFocused);
  EXPECT_TRUE(fs::is_directory(machine_->Root() / "Hard Disk" / "Data" / "New Folder"));
}

// Enter inside a page and Escape anywhere apply all four pages and close.
TEST_F(OtherParams, EnterAndEscapeApplyEveryPageAndClose)
{
  StopDetector();
  for (const BYTE key : {VK_RETURN, VK_ESCAPE}) {
    SCOPED_TRACE(key);
    SetApplicationPonMode(false);
    appStore_->SetString(u"SplitterType", u"1");
    SetEngineUnit(0, -80, 1.47);
    WriteThresholds(kThresholds);
    CScriptedScreen screen(nullptr, document_, *appConfig_, true, 3);
    screen.steps = {[&] {
      screen.GetBcRiPage().GetBackscatterEdit().SetWindowText(u"-77.5");
      screen.GetPassFailPage().GetLossEdit().SetWindowText(u"0.45");
      screen.GetPonPage().GetPonCheckbox().SetCheck(1);
      screen.GetPonPage().GetSplitterCombo().SetCurSel(4);
      screen.GetPonPage().GetSplitterCombo().SetFocus();
      InputInjector().Key(key);
    }};
    EXPECT_EQ(screen.DoModal(), IDOK);
    EXPECT_TRUE(IsAppPonMode());
    EXPECT_EQ(Stored(u"SplitterType"), CString(u"32"));
    EXPECT_EQ(EngineText(0, 11), "-77.50");
    EXPECT_NE(ReadText(ThresholdsFile()).find("[A]\nimmutable=false\nloss=0.45\n"), std::string::npos);
    EXPECT_EQ(Stored(u"OtherParametersDialogActiveTabIndex"), CString(u"3"));
  }
}

// The measure key from inside a page ends the screen without applying it
// (the measurement then starts from the trace view).
TEST_F(OtherParams, MeasureKeyClosesWithoutApplying)
{
  StopDetector();
  CScriptedScreen screen(nullptr, document_, *appConfig_, true, 2);
  bool onPage = false;
  screen.steps = {[&] {
                    screen.GetPassFailPage().GetLossEdit().SetWindowText(u"0.77");
                    screen.GetPassFailPage().GetSetCombo().SetFocus();
                    onPage = ::GetFocus() == screen.GetPassFailPage().GetSetCombo().GetSafeHwnd();
                    InputInjector().Key(VK_F9);
                  },
                  // Still open: the key did not reach the screen.
                  [&] { InputInjector().Key(VK_ESCAPE); }};
  EXPECT_EQ(screen.DoModal(), IDCANCEL);
  EXPECT_TRUE(onPage);
  EXPECT_EQ(ReadText(ThresholdsFile()), kThresholds);
  EXPECT_FALSE(Stored(u"OtherParametersDialogActiveTabIndex").has_value());
}

// ---- the autosave page -------------------------------------------------------

TEST_F(OtherParams, AutoSaveUpAndDownFollowTheFocusTable)
{
  StopDetector();
  appStore_->SetString(u"TemplateNameEnabled", u"1");
  appStore_->SetString(u"AutoSavingEnabled", u"1");
  auto screen = OpenScreen(COtherParametersDialog::PageAutoSave);
  CAutoSaveParametersDialog& page = screen->GetAutoSavePage();
  struct Move {
    UINT from;
    ArrowDirection key;
    UINT to;
  };
  auto check = [&](const std::vector<Move>& moves) {
    for (const Move& move : moves) {
      page.GetDlgItem(static_cast<int>(move.from))->SetFocus();
      EXPECT_TRUE(page.OnArrowKey(move.key));
      EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), static_cast<int>(move.to)) << move.from << " " << move.key;
    }
  };
  check({{IDC_AS_TEMPLATE, ArrowDown, IDC_AS_DELIMITER},
         {IDC_AS_DELIMITER, ArrowDown, IDC_AS_EDIT_TEMPLATE},
         {IDC_AS_EDIT_TEMPLATE, ArrowDown, IDC_AS_AUTOSAVE},
         {IDC_AS_AUTOSAVE, ArrowDown, IDC_AS_QUERY},
         {IDC_AS_QUERY, ArrowDown, IDC_AS_TREE},
         {IDC_AS_TEMPLATE, ArrowUp, IDC_AS_TREE},
         {IDC_AS_DELIMITER, ArrowUp, IDC_AS_TEMPLATE},
         {IDC_AS_EDIT_TEMPLATE, ArrowUp, IDC_AS_DELIMITER},
         {IDC_AS_AUTOSAVE, ArrowUp, IDC_AS_EDIT_TEMPLATE},
         {IDC_AS_QUERY, ArrowUp, IDC_AS_AUTOSAVE},
         // Left and Right do nothing outside the tree.
         {IDC_AS_AUTOSAVE, ArrowLeft, IDC_AS_AUTOSAVE}});
  // Inside the tree: Up on its first item goes to the question box.
  CBrantelFileSystemTreeCtrl& tree = page.GetFolderTree();
  tree.SelectItem(tree.GetFirstVisibleItem());
  tree.SetFocus();
  EXPECT_TRUE(page.OnArrowKey(ArrowUp));
  EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), IDC_AS_QUERY);
  HTREEITEM last = tree.GetFirstVisibleItem();
  for (HTREEITEM item = last; item != nullptr; item = tree.GetNextVisibleItem(item))
    last = item;
  tree.SelectItem(last);
  tree.SetFocus();
  EXPECT_TRUE(page.OnArrowKey(ArrowDown));
  EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), IDC_AS_AUTOSAVE);

  // Autosaving unticked: the tree and the question box are off, so Down
  // from the question box's neighbours skips them; template off disables
  // the button and the autosave box too.
  page.GetAutoSaveCheckbox().SetCheck(0);
  page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AS_AUTOSAVE, BN_CLICKED), 0);
  EXPECT_FALSE(tree.IsWindowEnabled());
  EXPECT_FALSE(page.GetQueryCheckbox().IsWindowEnabled());
  check({{IDC_AS_AUTOSAVE, ArrowDown, IDC_AS_AUTOSAVE}, {IDC_AS_TEMPLATE, ArrowUp, IDC_AS_TEMPLATE}});
  page.GetTemplateCheckbox().SetCheck(0);
  page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AS_TEMPLATE, BN_CLICKED), 0);
  EXPECT_FALSE(page.GetDlgItem(IDC_AS_EDIT_TEMPLATE)->IsWindowEnabled());
  EXPECT_FALSE(page.GetAutoSaveCheckbox().IsWindowEnabled());
  check({{IDC_AS_DELIMITER, ArrowDown, IDC_AS_DELIMITER}});
  // Space on the delimiter list offers its entries; Space there takes one.
  page.GetDelimiterCombo().SetFocus();
  QueueKeys({VK_DOWN, VK_SPACE});
  EXPECT_TRUE(page.OnSpaceKey());
  EXPECT_EQ(page.GetDelimiterCombo().GetCurSel(), 1);
  EXPECT_EQ(::GetFocus(), page.GetDelimiterCombo().GetSafeHwnd());
  page.Apply();
  EXPECT_EQ(Stored(u"TemplateDelimeterNum"), CString(u"1"));
  Close(screen);
}

// Down from the question box with the tree off goes back to the autosave
// box: the tree is off while the template name is on but autosave is not
// shown as on (a disabled question box cannot hold the focus, so the state
// is made by hand here).
TEST_F(OtherParams, AutoSaveDownFromTheQuestionWithTheTreeOffGoesBack)
{
  StopDetector();
  appStore_->SetString(u"TemplateNameEnabled", u"1");
  appStore_->SetString(u"AutoSavingEnabled", u"1");
  auto screen = OpenScreen(COtherParametersDialog::PageAutoSave);
  CAutoSaveParametersDialog& page = screen->GetAutoSavePage();
  page.GetQueryCheckbox().SetFocus();
  page.GetFolderTree().EnableWindow(FALSE);
  EXPECT_TRUE(page.OnArrowKey(ArrowDown));
  EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), IDC_AS_AUTOSAVE);
  Close(screen);
}

TEST_F(OtherParams, AutoSaveApplyAsksForAnExistingFolderOnlyWhenSavingIsOn)
{
  StopDetector();
  const fs::path gone = machine_->Root() / "Hard Disk" / "Data" / "gone";
  const CString message = LoadResourceString(IDS_AS_BAD_PATH);
  struct Case {
    const char* what;
    bool templateOn;
    bool autoSaveOn;
    bool folderDeleted;
    bool message;
    const char16_t* templateKept;
    const char16_t* autoSaveKept;
    const char16_t* pathKept;
    const char16_t* queryKept;
    const char16_t* delimiterKept;
  } cases[] = {
      {"template off", false, true, true, false, u"0", u"1", u"\\Hard Disk\\Data\\gone", u"1", u"2"},
      {"autosave on, folder deleted", true, true, true, true, u"1", u"1", u"\\Hard Disk\\Data\\gone", u"1", u"0"},
      {"autosave unticked, folder deleted", true, false, true, false, u"1", u"0", u"\\Hard Disk\\Data\\gone", u"1",
       u"2"},
      {"autosave on, folder there", true, true, false, false, u"1", u"1", u"\\Hard Disk\\Data\\gone", u"0", u"2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(gone);
    appStore_->SetString(u"TemplateNameEnabled", u"1");
    appStore_->SetString(u"AutoSavingEnabled", u"1");
    appStore_->SetString(u"AutoSavingPath", u"\\Hard Disk\\Data\\gone");
    appStore_->SetString(u"QuerySave", u"1");
    appStore_->SetString(u"TemplateDelimeterNum", u"0");
    auto screen = OpenScreen(COtherParametersDialog::PageAutoSave);
    CAutoSaveParametersDialog& page = screen->GetAutoSavePage();
    EXPECT_EQ(page.GetFolderTree().GetSelectedPath(), CString(u"\\Hard Disk\\Data\\gone"));
    page.GetTemplateCheckbox().SetCheck(c.templateOn ? 1 : 0);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AS_TEMPLATE, BN_CLICKED), 0);
    page.GetAutoSaveCheckbox().SetCheck(c.autoSaveOn ? 1 : 0);
    page.GetQueryCheckbox().SetCheck(0);
    page.GetDelimiterCombo().SetCurSel(2);
    if (c.folderDeleted)
      fs::remove_all(gone);
    BoxAnswerer boxes;
    page.Apply();
    EXPECT_EQ(boxes.texts.size(), c.message ? 1u : 0u);
    if (c.message && !boxes.texts.empty()) {
      EXPECT_EQ(boxes.texts[0], message);
    }
    EXPECT_EQ(Stored(u"TemplateNameEnabled"), CString(c.templateKept));
    EXPECT_EQ(Stored(u"AutoSavingEnabled"), CString(c.autoSaveKept));
    EXPECT_EQ(Stored(u"AutoSavingPath"), CString(c.pathKept));
    EXPECT_EQ(Stored(u"QuerySave"), CString(c.queryKept));
    EXPECT_EQ(Stored(u"TemplateDelimeterNum"), CString(c.delimiterKept));
    Close(screen);
  }
}

// The template button stores the page first, so the editor sees the
// switch as shown, and the page reads the settings again afterwards.
TEST_F(OtherParams, AutoSaveTemplateButtonAppliesThenRunsTheEditor)
{
  StopDetector();
  appStore_->SetString(u"TemplateNameEnabled", u"0");
  auto screen = OpenScreen(COtherParametersDialog::PageAutoSave);
  CAutoSaveParametersDialog& page = screen->GetAutoSavePage();
  page.GetTemplateCheckbox().SetCheck(1);
  page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AS_TEMPLATE, BN_CLICKED), 0);
  ASSERT_TRUE(page.GetDlgItem(IDC_AS_EDIT_TEMPLATE)->IsWindowEnabled());
  // The editor keeps what it shows and closes on Escape.
  QueueKeys({VK_ESCAPE});
  page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AS_EDIT_TEMPLATE, BN_CLICKED), 0);
  EXPECT_EQ(Stored(u"TemplateNameEnabled"), CString(u"1"));
  EXPECT_TRUE(appConfig_->GetTemplatePart(tpFiberID).properties.has_value());
  EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), IDC_AS_TEMPLATE);
  EXPECT_EQ(page.GetTemplateCheckbox().GetCheck(), 1);
  Close(screen);
}

// A missing autosave folder at opening: created on "create", autosaving
// switched off on "switch off".
TEST_F(OtherParams, AutoSaveLoadOffersToCreateAMissingFolder)
{
  StopDetector();
  const fs::path folder = machine_->Root() / "Hard Disk" / "Data" / "route" / "7";
  for (const int answer : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(answer);
    fs::remove_all(machine_->Root() / "Hard Disk" / "Data" / "route");
    appStore_->SetString(u"TemplateNameEnabled", u"1");
    appStore_->SetString(u"AutoSavingEnabled", u"1");
    appStore_->SetString(u"AutoSavingPath", u"\\Hard Disk\\Data\\route\\7");
    BoxAnswerer boxes;
    boxes.answers = {answer};
    auto screen = OpenScreen(COtherParametersDialog::PageAutoSave);
    ASSERT_GE(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], LoadResourceString(IDS_AS_FOLDER_QUESTION));
    // Asked once: the answer settles it for the later loads.
    EXPECT_EQ(boxes.texts.size(), 1u);
    CAutoSaveParametersDialog& page = screen->GetAutoSavePage();
    EXPECT_EQ(fs::is_directory(folder), answer == IDOK);
    EXPECT_EQ(Stored(u"AutoSavingEnabled"), CString(answer == IDOK ? u"1" : u"0"));
    EXPECT_EQ(page.GetAutoSaveCheckbox().GetCheck(), answer == IDOK ? 1 : 0);
    EXPECT_EQ(page.GetFolderTree().IsWindowEnabled() != FALSE, answer == IDOK);
    if (answer == IDOK) {
      EXPECT_EQ(page.GetFolderTree().GetSelectedPath(), CString(u"\\Hard Disk\\Data\\route\\7"));
    }
    Close(screen);
  }
}

// ---- the pass/fail page --------------------------------------------------------

TEST_F(OtherParams, PassFailEditsOfASetSurviveTheChoiceOfAnother)
{
  StopDetector();
  appStore_->SetString(u"PassFailedThresholdsName", u"A");
  appStore_->SetString(u"SpanBegin", u"1");
  auto screen = OpenScreen(COtherParametersDialog::PagePassFail);
  CPassFailThresholdsDialog& page = screen->GetPassFailPage();
  ASSERT_EQ(page.GetSetCombo().GetCount(), 3);
  EXPECT_EQ(page.GetSetCombo().GetCurSel(), 0);
  EXPECT_EQ(TextOf(page.GetLossEdit()), CString(u"0.30"));
  EXPECT_EQ(page.GetSpanCombo().GetCurSel(), 1);
  // A's loss edited, then B chosen from the list by Down and Space.
  page.GetLossEdit().SetWindowText(u"0.42");
  page.GetSetCombo().SetFocus();
  QueueKeys({VK_DOWN, VK_SPACE});
  EXPECT_TRUE(page.OnSpaceKey());
  EXPECT_EQ(::GetFocus(), page.GetSetCombo().GetSafeHwnd());
  EXPECT_EQ(page.GetSetCombo().GetCurSel(), 1);
  EXPECT_EQ(TextOf(page.GetLossEdit()), CString(u"0.20"));
  EXPECT_NEAR(GetAppPassFailThresholds().GetThresholdsByName(u"A").GetLoss(), 0.42, 1e-9);
  EXPECT_EQ(Stored(u"PassFailedThresholdsName"), CString(u"A"));
  // The file is written by Apply only, with both sets and B active.
  EXPECT_EQ(ReadText(ThresholdsFile()), kThresholds);
  page.GetReflectanceEdit().SetWindowText(u"-55.5");
  page.Apply();
  const std::string written = ReadText(ThresholdsFile());
  EXPECT_NE(written.find("[A]\nimmutable=false\nloss=0.42\nreflectance=-45\n"), std::string::npos) << written;
  EXPECT_NE(written.find("[B]\nimmutable=false\nloss=0.2\nreflectance=-55.5\n"), std::string::npos) << written;
  EXPECT_EQ(Stored(u"PassFailedThresholdsName"), CString(u"B"));
  Close(screen);
}

// Only the lasers the unit has get an attenuation row: none reads "for 0 nm".
TEST_F(OtherParams, PassFailShowsAttenuationRowsOfTheFittedLasersOnly)
{
  StopDetector();
  auto screen = OpenScreen(COtherParametersDialog::PagePassFail);
  CPassFailThresholdsDialog& page = screen->GetPassFailPage();
  int shown = 0;
  bool hiddenSeen = false;
  for (const int id : {IDC_PF_CT0_LABEL, IDC_PF_CT1_LABEL, IDC_PF_CT2_LABEL, IDC_PF_CT3_LABEL}) {
    CWnd* label = page.GetDlgItem(id);
    ASSERT_NE(label, nullptr);
    CString text;
    label->GetWindowText(text);
    if (!label->IsWindowVisible()) {
      hiddenSeen = true;
      continue;
    }
    // Rows of fitted lasers come first.
    EXPECT_FALSE(hiddenSeen) << id;
    ++shown;
    EXPECT_EQ(text.Find(u" 0нм"), -1) << WideToUtf8String(std::u16string(text.GetString()));
  }
  EXPECT_GT(shown, 0);
  EXPECT_TRUE(hiddenSeen);
  Close(screen);
}

// An active name no set bears shows the first set; an immutable set shows
// read-only edits and is stored back as shown.
TEST_F(OtherParams, PassFailImmutableSetIsReadOnlyAndStoredAsShown)
{
  StopDetector();
  appStore_->SetString(u"PassFailedThresholdsName", u"fixed");
  auto screen = OpenScreen(COtherParametersDialog::PagePassFail);
  CPassFailThresholdsDialog& page = screen->GetPassFailPage();
  EXPECT_EQ(page.GetSetCombo().GetCurSel(), 2);
  for (CEdit* edit :
       {static_cast<CEdit*>(&page.GetLossEdit()), static_cast<CEdit*>(&page.GetReflectanceEdit()),
        static_cast<CEdit*>(&page.GetAttenuationEdit(0)), static_cast<CEdit*>(&page.GetAttenuationEdit(1))})
    EXPECT_NE(edit->GetStyle() & ES_READONLY, 0u);
  EXPECT_EQ(TextOf(page.GetAttenuationEdit(1)), CString(u"0.25"));
  page.Apply();
  const std::string written = ReadText(ThresholdsFile());
  EXPECT_NE(written.find("[fixed]\nimmutable=true\nloss=0.5\nreflectance=-40\nattenuation_1310=0.35\n"
                         "attenuation_1550=0.25\n"),
            std::string::npos)
      << written;
  EXPECT_TRUE(GetAppPassFailThresholds().IsImmutable(2));
  Close(screen);

  appStore_->SetString(u"PassFailedThresholdsName", u"nobody");
  screen = OpenScreen(COtherParametersDialog::PagePassFail);
  EXPECT_EQ(screen->GetPassFailPage().GetSetCombo().GetCurSel(), 0);
  screen->GetPassFailPage().Apply();
  EXPECT_EQ(Stored(u"PassFailedThresholdsName"), CString(u"A"));
  Close(screen);
}

// Two units: two attenuation rows named by their wavelengths, the others
// off and named 0; a set without a limit for a unit shows 0.5 dB/km.
TEST_F(OtherParams, PassFailRowsFollowTheUnits)
{
  StopDetector();
  appStore_->SetString(u"PassFailedThresholdsName", u"B");
  auto screen = OpenScreen(COtherParametersDialog::PagePassFail);
  CPassFailThresholdsDialog& page = screen->GetPassFailPage();
  const char16_t* labels[] = {u"Затухание для 1310нм, CT", u"Затухание для 1550нм, CT", u"Затухание для 0нм, CT",
                              u"Затухание для 0нм, CT"};
  const UINT labelIds[] = {IDC_PF_CT0_LABEL, IDC_PF_CT1_LABEL, IDC_PF_CT2_LABEL, IDC_PF_CT3_LABEL};
  for (size_t unit = 0; unit < 4; ++unit) {
    EXPECT_EQ(TextOf(*page.GetDlgItem(static_cast<int>(labelIds[unit]))), CString(labels[unit])) << unit;
    EXPECT_EQ(page.GetAttenuationEdit(unit).IsWindowEnabled() != FALSE, unit < 2) << unit;
  }
  EXPECT_EQ(TextOf(page.GetAttenuationEdit(0)), CString(u"0.35"));
  EXPECT_EQ(TextOf(page.GetAttenuationEdit(1)), CString(u"0.50"));
  EXPECT_EQ(TextOf(*page.GetDlgItem(IDC_PF_CT0_UNIT)), CString(u"dB/km"));
  page.Apply();
  EXPECT_NE(ReadText(ThresholdsFile())
                .find("[B]\nimmutable=false\nloss=0.2\nreflectance=-50\nattenuation_1310=0.35\n"
                      "attenuation_1550=0.5\n"),
            std::string::npos);
  // Up and Down go round the enabled controls only.
  page.GetAttenuationEdit(1).SetFocus();
  EXPECT_TRUE(page.OnArrowKey(ArrowDown));
  EXPECT_EQ(::GetFocus(), page.GetSpanCombo().GetSafeHwnd());
  EXPECT_TRUE(page.OnArrowKey(ArrowDown));
  EXPECT_EQ(::GetFocus(), page.GetSetCombo().GetSafeHwnd());
  EXPECT_TRUE(page.OnArrowKey(ArrowUp));
  EXPECT_TRUE(page.OnArrowKey(ArrowUp));
  EXPECT_EQ(::GetFocus(), page.GetAttenuationEdit(1).GetSafeHwnd());
  Close(screen);
}

// In feet-based units 0.35 dB/km shows per kilofoot as 0.11; the shown
// text goes back to dB/km when applied.
TEST_F(OtherParams, PassFailAttenuationInFeet)
{
  StopDetector();
  lenUnit_.SetType(TLenUnit::Foot);
  appStore_->SetString(u"PassFailedThresholdsName", u"B");
  auto screen = OpenScreen(COtherParametersDialog::PagePassFail);
  CPassFailThresholdsDialog& page = screen->GetPassFailPage();
  EXPECT_EQ(TextOf(page.GetAttenuationEdit(0)), CString(u"0.11"));
  EXPECT_EQ(TextOf(*page.GetDlgItem(IDC_PF_CT0_UNIT)), CString(u"dB/kf"));
  page.Apply();
  // 0.11 / 0.3048 with six significant digits.
  EXPECT_NE(ReadText(ThresholdsFile()).find("attenuation_1310=0.360892\n"), std::string::npos);
  Close(screen);
}

TEST_F(OtherParams, PassFailWritesNothingAfterAFailedReadAndShowsAFailedWrite)
{
  StopDetector();
  const CString failed = LoadResourceString(IDS_PF_WRITE_FAILED);
  // The file cannot be read: the page keeps what it had and writes nothing.
  fs::remove(ThresholdsFile());
  {
    auto screen = OpenScreen(COtherParametersDialog::PagePassFail);
    EXPECT_FALSE(screen->GetPassFailPage().WasFileRead());
    BoxAnswerer boxes;
    screen->GetPassFailPage().Apply();
    EXPECT_FALSE(fs::exists(ThresholdsFile()));
    EXPECT_TRUE(boxes.texts.empty());
    Close(screen);
  }
  // Read, then the file's place taken by a folder: the write fails, and
  // the user is told.
  WriteThresholds(kThresholds);
  auto screen = OpenScreen(COtherParametersDialog::PagePassFail);
  EXPECT_TRUE(screen->GetPassFailPage().WasFileRead());
  fs::remove(ThresholdsFile());
  fs::create_directories(ThresholdsFile() / "taken");
  BoxAnswerer boxes;
  screen->GetPassFailPage().Apply();
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], failed);
  Close(screen);
}

// The pass/fail rows name their units' wavelengths: a dual unit's lasers
// are mode and nanometres, a single-laser module's its identifier.
TEST(UnitWavelength, NanometresOrTheModulesMicrometres)
{
  struct Case {
    const char16_t* name;
    int32_t wavelength;
  } cases[] = {{u"SM1310", 1310}, {u"MM850", 850}, {u"SM-1.55", 1550}, {u"MM-0.85", 850}, {u"SM-1.31", 1310}};
  for (const Case& c : cases)
    EXPECT_EQ(OtdrDevice::GetUnitWavelength(CString(c.name)), c.wavelength) << WideToUtf8String(c.name);
  for (const char16_t* bad : {u"SM", u"XY1310", u"SM-", u"SM13x", u"SM-abc", u"SM-12.5"})
    EXPECT_NE(ExpectFatal([&] { OtdrDevice::GetUnitWavelength(CString(bad)); }).expression.find("Bad unit name"),
              std::string::npos)
        << WideToUtf8String(bad);
}

// ---- the backscatter and refractive index page --------------------------------

TEST_F(OtherParams, BcRiValuesAreWrittenCutTowardZero)
{
  StopDetector();
  SetEngineUnit(0, -81, 1.468);
  SetEngineUnit(1, -82, 1.4685);
  auto screen = OpenScreen(COtherParametersDialog::PageBcRi);
  CBcRiParametersDialog& page = screen->GetBcRiPage();
  ASSERT_EQ(page.GetUnitCombo().GetCount(), 2);
  EXPECT_EQ(TextOf(*page.GetDlgItem(IDC_BCRI_GROUP)), CString(u"SM1310"));
  EXPECT_EQ(TextOf(page.GetBackscatterEdit()), CString(u"-81.0"));
  EXPECT_EQ(TextOf(page.GetRefractiveIndexEdit()), CString(u"1.46800"));
  struct Case {
    const char16_t* bc;
    const char16_t* ri;
    const char* bcWritten;
    const char* riWritten;
  } cases[] = {
      {u"-79.445", u"1.46850", "-79.44", "1.46850"},
      {u"-79.44", u"1.4", "-79.44", "1.40000"},
      {u"-40.999", u"1.999999", "-40.99", "2.00000"},
  };
  for (const Case& c : cases) {
    page.GetBackscatterEdit().SetWindowText(c.bc);
    page.GetRefractiveIndexEdit().SetWindowText(c.ri);
    page.Apply();
    EXPECT_EQ(EngineText(0, 11), c.bcWritten) << WideToUtf8String(c.bc);
    EXPECT_EQ(EngineText(0, 10), c.riWritten) << WideToUtf8String(c.ri);
  }
  // Only the unit selected: the other keeps its values.
  EXPECT_EQ(EngineText(1, 11), "-82.00");
  Close(screen);
}

// A text that is no number keeps the value the field showed: 0 would give
// the fibre a BC of 0 dB and an index of 0.
TEST_F(OtherParams, BcRiTextThatIsNoNumberKeepsTheShownValue)
{
  StopDetector();
  SetEngineUnit(0, -81.5, 1.4677);
  auto screen = OpenScreen(COtherParametersDialog::PageBcRi);
  CBcRiParametersDialog& page = screen->GetBcRiPage();
  page.GetBackscatterEdit().SetWindowText(u"abc");
  page.GetRefractiveIndexEdit().SetWindowText(u"");
  page.Apply();
  EXPECT_EQ(EngineText(0, 11), "-81.50");
  EXPECT_EQ(EngineText(0, 10), "1.46770");
  Close(screen);
}

// Switching units with Space saves the unit left first; Escape in the
// list changes nothing.
TEST_F(OtherParams, BcRiSwitchingUnitsSavesTheUnitLeft)
{
  StopDetector();
  SetEngineUnit(0, -81, 1.468);
  SetEngineUnit(1, -82, 1.469);
  auto screen = OpenScreen(COtherParametersDialog::PageBcRi);
  CBcRiParametersDialog& page = screen->GetBcRiPage();
  page.GetBackscatterEdit().SetWindowText(u"-75.3");
  page.GetUnitCombo().SetFocus();
  QueueKeys({VK_ESCAPE});
  EXPECT_TRUE(page.OnSpaceKey());
  EXPECT_EQ(page.GetUnitCombo().GetCurSel(), 0);
  EXPECT_EQ(TextOf(page.GetBackscatterEdit()), CString(u"-75.3"));
  QueueKeys({VK_DOWN, VK_SPACE});
  EXPECT_TRUE(page.OnSpaceKey());
  EXPECT_EQ(::GetFocus(), page.GetUnitCombo().GetSafeHwnd());
  EXPECT_EQ(page.GetUnitCombo().GetCurSel(), 1);
  EXPECT_EQ(TextOf(*page.GetDlgItem(IDC_BCRI_GROUP)), CString(u"SM1550"));
  EXPECT_EQ(TextOf(page.GetBackscatterEdit()), CString(u"-82.0"));
  EXPECT_EQ(EngineText(0, 11), "-75.30");
  // Up and Down go round the three controls.
  EXPECT_TRUE(page.OnArrowKey(ArrowDown));
  EXPECT_EQ(::GetFocus(), page.GetBackscatterEdit().GetSafeHwnd());
  EXPECT_TRUE(page.OnArrowKey(ArrowUp));
  EXPECT_TRUE(page.OnArrowKey(ArrowUp));
  EXPECT_EQ(::GetFocus(), page.GetRefractiveIndexEdit().GetSafeHwnd());
  EXPECT_FALSE(page.OnSpaceKey());
  Close(screen);
}

// An engine that knows no units: the list stays empty and Apply saves
// nothing.
int32_t NoUnitsService(int32_t code, void*, void* out)
{
  static const char empty[] = "";
  if (code == 702 && out != nullptr)
    *static_cast<const char**>(out) = empty;
  return 1;
}

TEST_F(OtherParams, BcRiWithoutUnitsSavesNothing)
{
  StopDetector();
  OtdrDevice* real = GetAppOtdrDevice();
  OtdrDevice none(&NoUnitsService);
  SetApplicationOtdrDevice(&none);
  auto screen = OpenScreen(COtherParametersDialog::PageBcRi);
  EXPECT_EQ(screen->GetBcRiPage().GetUnitCombo().GetCount(), 0);
  screen->GetBcRiPage().Apply();
  Close(screen);
  SetApplicationOtdrDevice(real);
}

// The engine calls of the page wait for the instrument while serving what
// the holder sends to the UI thread (a worker or the detector holding the
// lock may be waiting for an answer); a unit's select, writes and store go
// in one hold, so the detector's readings never fall between them.
std::atomic<int> lockTakes{0};
std::vector<int>* seenTakes = nullptr;
OtdrDevice::ServiceProc realService = nullptr;

int32_t CountingService(int32_t code, void* in, void* out)
{
  if (seenTakes != nullptr)
    seenTakes->push_back(lockTakes.load());
  return realService(code, in, out);
}

class Receiver : public CWnd {
public:
  Receiver() { CreateEx(0, u"Static", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0); }
  ~Receiver() override { DestroyWindow(); }
  std::atomic<int> served{0};

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == WM_USER + 77) {
      ++served;
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(OtherParams, BcRiWaitsForTheInstrumentServingSentMessages)
{
  StopDetector();
  auto screen = OpenScreen(COtherParametersDialog::PageBcRi);
  CBcRiParametersDialog& page = screen->GetBcRiPage();
  page.GetBackscatterEdit().SetWindowText(u"-78.2");
  Receiver receiver;
  std::atomic<bool> holding{false};
  std::atomic<bool> answered{false};
  std::thread worker([&] {
    InstrumentLock().Lock(INFINITE);
    holding = true;
    // As the worker's messages are: sent, and answered only by the UI thread.
    answered = ::SendMessageW(receiver.GetSafeHwnd(), WM_USER + 77, 0, 0) == 1;
    Sleep(300);
    InstrumentLock().Unlock();
  });
  while (!holding)
    Sleep(1);
  page.Apply();
  worker.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(receiver.served.load(), 1);
  EXPECT_EQ(EngineText(0, 11), "-78.20");
  Close(screen);
}

TEST_F(OtherParams, BcRiUnitChangeIsOneHoldOfTheInstrument)
{
  StopDetector();
  realService = ModuleDll->ServiceFunction;
  OtdrDevice counted(&CountingService);
  OtdrDevice* real = GetAppOtdrDevice();
  SetApplicationOtdrDevice(&counted);
  auto screen = OpenScreen(COtherParametersDialog::PageBcRi);
  CBcRiParametersDialog& page = screen->GetBcRiPage();
  // A reader as eager as can be: takes the lock whenever it is free.
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) {
      InstrumentLock().Lock(INFINITE);
      ++lockTakes;
      InstrumentLock().Unlock();
      Sleep(0);
    }
  });
  std::vector<int> takes;
  for (int round = 0; round < 20; ++round) {
    takes.clear();
    seenTakes = &takes;
    page.ChooseUnit(round % 2 == 0 ? 1 : 0);
    seenTakes = nullptr;
    ASSERT_GT(takes.size(), 4u);
    EXPECT_EQ(takes.front(), takes.back()) << "round " << round;
  }
  stop = true;
  reader.join();
  Close(screen);
  SetApplicationOtdrDevice(real);
}

// ---- the PON page --------------------------------------------------------------

TEST_F(OtherParams, PonRatioAndTesting)
{
  StopDetector();
  {
    // Nothing stored: no ratio chosen, and Apply writes none.
    auto screen = OpenScreen(COtherParametersDialog::PagePon);
    CPonDialog& page = screen->GetPonPage();
    ASSERT_EQ(page.GetSplitterCombo().GetCount(), 7);
    EXPECT_EQ(page.GetSplitterCombo().GetCurSel(), -1);
    EXPECT_EQ(page.GetPonCheckbox().GetCheck(), 0);
    page.Apply();
    EXPECT_FALSE(Stored(u"SplitterType").has_value());
    // 32 chosen from the list (Down from no choice takes the first).
    page.GetSplitterCombo().SetFocus();
    QueueKeys({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_SPACE});
    EXPECT_TRUE(page.OnSpaceKey());
    EXPECT_EQ(page.GetSplitterCombo().GetCurSel(), 4);
    page.GetPonCheckbox().SetCheck(1);
    page.Apply();
    EXPECT_EQ(Stored(u"SplitterType"), CString(u"32"));
    EXPECT_TRUE(IsAppPonMode());
    Close(screen);
  }
  {
    auto screen = OpenScreen(COtherParametersDialog::PagePon);
    CPonDialog& page = screen->GetPonPage();
    EXPECT_EQ(page.GetSplitterCombo().GetCurSel(), 4);
    EXPECT_EQ(page.GetPonCheckbox().GetCheck(), 1);
    // Unticking clears the flag whatever the ratio.
    page.GetSplitterCombo().SetCurSel(-1);
    page.GetPonCheckbox().SetCheck(0);
    page.Apply();
    EXPECT_FALSE(IsAppPonMode());
    EXPECT_EQ(Stored(u"SplitterType"), CString(u"32"));
    Close(screen);
  }
  appStore_->SetString(u"SplitterType", u"128");
  auto screen = OpenScreen(COtherParametersDialog::PagePon);
  EXPECT_EQ(screen->GetPonPage().GetSplitterCombo().GetCurSel(), 6);
  Close(screen);
}

// ---- pictures -----------------------------------------------------------------

TEST_F(OtherParams, PagesArePainted)
{
  StopDetector();
  appStore_->SetString(u"TemplateNameEnabled", u"1");
  appStore_->SetString(u"AutoSavingEnabled", u"1");
  appStore_->SetString(u"AutoSavingPath", fileSystem_->GetDataDirectoryPath());
  const char* names[] = {"other_params_bc_ri.png", "other_params_autosave.png", "other_params_pass_fail.png",
                         "other_params_pon.png"};
  for (size_t page = 0; page < COtherParametersDialog::kPagesNum; ++page) {
    auto screen = OpenScreen(page);
    EXPECT_TRUE(SaveWindowPicture(screen->GetSafeHwnd(), names[page]));
    Close(screen);
  }
}

}  // namespace

// The measurement parameters screen on the simulated OTDR: the device
// manager binds the staged engine, the engine reaches the simulated
// hardware, and the screen reads its lists from it and writes the user's
// choices back. The engine's entry is wrapped so that every write (705),
// store (716), parameter determination (723) and service request (742)
// the screen makes is recorded in order, while the engine still answers.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <atomic>
#include <filesystem>
#include <fstream>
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
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/CoreResources.h"
#include "appcore/EngineParameterSession.h"
#include "appcore/InstrumentLock.h"
#include "appcore/LiveFBDetect.h"
#include "appcore/MeasParamDialog.h"
#include "appcore/MeasParamResources.h"
#include "appcore/MeasurementModuleBinding.h"
#include "appcore/MeasurementPrompts.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/SlashSeparatedList.h"
#include "appcore/TMeasure.h"
#include "devui/FileSystem.h"
#include "devui/FontCreator.h"
#include "devui/Logging.h"
#include "devui/MfcUtils.h"
#include "devui/UnicodeUtils.h"
#include "sor/TLenUnit.h"
#include "standin/InputInjector.h"
#include "utility/TLogFile.h"
#include "win/volumespace.h"

namespace fs = std::filesystem;
using win::user::InputInjector;

namespace {

// Three lasers: the first two on one connector, the third on another, so
// the third is never measured together with the others.
constexpr const char* kThreeLaserUnit =
    "vfl=5\n"
    "laser=1310,-1.5\n"
    "laser=1550,-2\n"
    "laser=1625,-2\n"
    "unit=MFID=OR-720\nunit=MN=720\nunit=[Unit]\nunit=SN=SIM\nunit=ID=SM/1310/1550/1625\nunit=OMSN=0042\nunit=TL=3\n"
    "unit=[SM1310]\nunit=NW=1310\nunit=AW=1310\nunit=P1=2.0\nunit=Tmax=20000\nunit=CN=FC\n"
    "unit=[SM1550]\nunit=NW=1550\nunit=AW=1550\nunit=P1=2.0\nunit=Tmax=20000\nunit=CN=FC\n"
    "unit=[SM1625]\nunit=NW=1625\nunit=AW=1625\nunit=P1=2.0\nunit=Tmax=20000\nunit=CN=SC\n";

// Settings with four ranges, three pulses and four measurement times (all
// short enough for the engine to offer them).
constexpr const char* kSettings =
    "[Model]\nNomTakt=25\n"
    "[Lmax]\nIniLm=1\nNLm=4\nLabel0=10\nValue0=100000\nDiskret0=10\nLabel1=20\nValue1=200000\nDiskret1=10\n"
    "Label2=40\nValue2=400000\nDiskret2=10\nLabel3=80\nValue3=800000\nDiskret3=10\nLbeg=0\nLend=20\n"
    "[Cikl]\nIniCM=0\nNCM=1\nTakt0=25\nSerial0=1\nX0=1\nSum0=1\nLabel0=1\nLmin0=0\nLmax0=100000000\n"
    "OffsBeg0=0\nOffsEnd0=0\n"
    "[Pulse]\nIniTP=0\nNTP=3\nLabel0=100\nValue0=100\nLabel1=300\nValue1=300\nLabel2=1000\nValue2=1000\n"
    "[Average]\nIniFlag=0\nIniAVR=0\nScaleAVR=1\nNAVR=1\nAVR0=16\nIniTime=0\nNTime=4\nTime0=2\nTime1=4\n"
    "Time2=6\nTime3=8\n"
    "[Index]\nIndex=1.4680\nBC=-80\n";

// What the screen wrote, as "parameter=value", "store", "determine" and
// "service", in order.
std::vector<std::string> recorded;
std::atomic<bool> recording{false};
// Set while another thread holds the instrument lock: a call then is a
// call outside the lock.
std::atomic<bool> lockedElsewhere{false};
std::atomic<int> callsWhileLockedElsewhere{0};
MeasurementModuleBinding::ServiceFunctionProc realService = nullptr;
// Only the screen's calls count: those of the UI thread.
std::thread::id uiThread;
// When set, the parameter determination answers this instead of the engine.
std::optional<int32_t> determineAnswer;

int32_t RecordingService(int32_t code, void* in, void* out)
{
  const bool screen = std::this_thread::get_id() == uiThread;
  if (screen && lockedElsewhere)
    ++callsWhileLockedElsewhere;
  if (screen && recording) {
    if (code == 705)
      recorded.push_back(std::to_string(*static_cast<int32_t*>(in)) + "=" +
                         std::to_string(*static_cast<int32_t*>(out)));
    else if (code == 716)
      recorded.push_back("store");
    else if (code == 723)
      recorded.push_back("determine");
    else if (code == 742)
      recorded.push_back("service " + std::to_string(*static_cast<int32_t*>(in)));
  }
  if (screen && code == 723 && determineAnswer)
    return *determineAnswer;
  return realService(code, in, out);
}

std::string Joined(const std::vector<std::string>& items)
{
  std::string text;
  for (const std::string& item : items)
    text += (text.empty() ? "" : " ") + item;
  return text;
}

using CScriptedParams = ScriptedDialog<CMeasParamDialog>;

class MeasParams : public InstrumentTest {
protected:
  void SetUp() override
  {
    InstrumentTest::SetUp();
    StageEngine();
    WriteProgramFile("etc/settings.ini", kSettings);
    ASSERT_NO_FATAL_FAILURE(LoadSimulator(SIMULATED_OTDR_MODULE, kThreeLaserUnit));

    ASSERT_NO_FATAL_FAILURE(LoadLanguage(UI_LIBRARY_RU));
    ResetFontSettings();
    appStore_->SetString(u"ID_DLL", u"link_local.dll");
    OpenLog();
    ShareFileSystem();
    CreateManager();
    GetMeasurementPrompts().showMessage = [this](UINT id) { messages_.push_back(id); };
    GetMeasurementPrompts().showText = [this](const CString& text) { texts_.push_back(text); };
    win::SetVolumeSpace(u"\\Hard Disk", 8ull << 30, 5ull << 30);
    catcher_.emplace();

    manager_->Initialize();
    ASSERT_TRUE(manager_->initialized);
    // The detector's readings would come between the recorded calls.
    manager_->GetLiveFiberDetector()->StopAndJoin();
    realService = ModuleDll->ServiceFunction;
    ModuleDll->ServiceFunction = &RecordingService;
    recorded.clear();
    recording = false;
    determineAnswer.reset();
    uiThread = std::this_thread::get_id();
    lockedElsewhere = false;
    callsWhileLockedElsewhere = 0;
  }
  void TearDown() override
  {
    recording = false;
    if (ModuleDll != nullptr && realService != nullptr)
      ModuleDll->ServiceFunction = realService;
    realService = nullptr;
    CMeasParamDialog::otherParametersRunner = nullptr;
    catcher_.reset();
    ResetFontSettings();
    InstrumentTest::TearDown();
  }

  // The engine's answers, straight from the engine.
  std::string EngineText(int32_t parameter)
  {
    const char* text = nullptr;
    realService(702, &parameter, &text);
    return text != nullptr ? text : "";
  }
  int32_t EngineNumber(int32_t parameter)
  {
    const char* text = nullptr;
    return realService(702, &parameter, &text);
  }
  void EngineSet(int32_t parameter, int32_t value) { realService(705, &parameter, &value); }
  // The unit enabled for measurement and kept, as an earlier screen left it.
  void EnableUnit(int32_t unit)
  {
    EngineSet(1, unit);
    EngineSet(15, 1);
    int32_t zero = 0;
    int32_t zero2 = 0;
    realService(716, &zero, &zero2);
  }
  // Runs the screen; a step that failed early leaves it open, so a last
  // step closes what is still open.
  static INT_PTR Run(CScriptedParams& dialog)
  {
    dialog.steps.push_back([&dialog] { dialog.EndDialog(IDCANCEL); });
    return dialog.DoModal();
  }
  // The unit's enabled flag as the engine keeps it.
  bool EngineUnitEnabled(int32_t unit)
  {
    EngineSet(1, unit);
    return EngineText(15).rfind('1', 0) == 0;
  }

  static std::vector<bool> Ticks(CMeasParamDialog& dialog)
  {
    std::vector<bool> ticks;
    CTreeCtrl& tree = dialog.GetUnitTree();
    for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextSiblingItem(item))
      ticks.push_back(tree.GetCheck(item) != FALSE);
    return ticks;
  }
  static void Tick(CMeasParamDialog& dialog, const std::vector<bool>& ticks)
  {
    CTreeCtrl& tree = dialog.GetUnitTree();
    size_t i = 0;
    for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextSiblingItem(item), ++i)
      tree.SetCheck(item, i < ticks.size() && ticks[i] ? TRUE : FALSE);
  }
  static void SelectUnitItem(CMeasParamDialog& dialog, size_t index)
  {
    CTreeCtrl& tree = dialog.GetUnitTree();
    HTREEITEM item = tree.GetRootItem();
    for (size_t i = 0; i < index && item != nullptr; ++i)
      item = tree.GetNextSiblingItem(item);
    tree.SelectItem(item);
  }
  static CString CurrentKeyText(CMeasParamDialog& dialog, size_t slot)
  {
    CMenuKey* key = dialog.GetMenuCtrl().GetCurrentKey(slot);
    return key != nullptr ? GetWindowTextAsString(key) : CString(u"-");
  }
  static UINT CurrentKeyCommand(CMeasParamDialog& dialog, size_t slot)
  {
    CMenuKey* key = dialog.GetMenuCtrl().GetCurrentKey(slot);
    return key != nullptr ? key->GetCommandId() : 0;
  }

  // The writes of an apply for every unit of the three, as the Part lists
  // them; manual is the part written unless the auto mode is stored.
  static std::string EveryUnitApply(const std::vector<bool>& ticks, const std::string& manual, int receiver, int last)
  {
    std::vector<std::string> calls;
    for (size_t unit = 0; unit < ticks.size(); ++unit) {
      calls.push_back("1=" + std::to_string(unit));
      calls.push_back(std::string("15=") + (ticks[unit] ? "1" : "0"));
      if (!manual.empty())
        calls.push_back(manual);
      calls.push_back("12=" + std::to_string(receiver));
      calls.push_back("store");
    }
    calls.push_back("1=" + std::to_string(last));
    calls.push_back("store");
    return Joined(calls);
  }

  std::vector<UINT> messages_;
  std::vector<CString> texts_;
  std::optional<ScopedFatalAssertionCatcher> catcher_;
};

std::string Narrow(const CString& text) { return WideToUtf8String(text.GetString()); }

std::vector<std::string> ComboItems(CComboBox& combo)
{
  std::vector<std::string> items;
  for (int i = 0; i < combo.GetCount(); ++i) {
    CString text;
    combo.GetLBText(i, text);
    items.push_back(Narrow(text));
  }
  return items;
}

std::string ComboSelection(CComboBox& combo)
{
  if (combo.GetCurSel() < 0)
    return "";
  CString text;
  combo.GetLBText(combo.GetCurSel(), text);
  return Narrow(text);
}

}  // namespace

TEST(SlashSeparatedListTest, ItemsAsTheEngineListsThem)
{
  const SlashSeparatedList list;
  struct Case {
    const char16_t* text;
    std::vector<std::string> items;
  } cases[] = {
      {u"/0.5/1/2/4 km", {"0.5", "1", "2", "4"}},
      // The first character starts no item, even a separator.
      {u"/SM1310/SM1550", {"SM1310", "SM1550"}},
      {u"xSM1310", {"SM1310"}},
      // The last item is cut at a space, else (not for item 0) at a dash.
      {u"/10/20-50", {"10", "20"}},
      {u"/SM-1.55", {"SM-1.55"}},
      {u"/a b", {"a"}},
      // An empty item ends the list.
      {u"/1//3", {"1"}},
      {u"", {}},
      {u"/", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(CString(c.text)));
    std::vector<std::string> items;
    for (int k = 0; !list.GetItem(CString(c.text), k).IsEmpty(); ++k)
      items.push_back(Narrow(list.GetItem(CString(c.text), k)));
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(list.GetItemCount(CString(c.text)), static_cast<int>(c.items.size()));
    EXPECT_TRUE(list.GetItem(CString(c.text), 7).IsEmpty());
  }
}

// Opening: the engine's units with their enabled flags, the current unit's
// lists with its values selected, the labels of the language library.
TEST_F(MeasParams, OpensWithTheEnginesUnitsAndLists)
{
  EnableUnit(1);
  EngineSet(1, 0);
  CScriptedParams dialog(document_, lenUnit_);
  dialog.steps = {[&] {
    CTreeCtrl& tree = dialog.GetUnitTree();
    std::vector<std::string> names;
    for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextSiblingItem(item))
      names.push_back(Narrow(tree.GetItemText(item)));
    EXPECT_EQ(names, (std::vector<std::string>{"SM1310", "SM1550", "SM1625"}));
    EXPECT_EQ(Ticks(dialog), (std::vector<bool>{false, true, false}));
    // The last ticked unit is the current one: its lists are shown.
    EXPECT_EQ(EngineNumber(20), 1);
    CComboBox& range = dialog.GetCombo(IDC_MP_RANGE);
    EXPECT_GT(range.GetCount(), 1);
    EXPECT_EQ(ComboSelection(range), EngineText(21));
    EXPECT_EQ(ComboSelection(dialog.GetCombo(IDC_MP_PULSE)), EngineText(25));
    EXPECT_EQ(ComboSelection(dialog.GetCombo(IDC_MP_RESOLUTION)), EngineText(24));
    const std::vector<std::string> times = ComboItems(dialog.GetCombo(IDC_MP_TIME));
    ASSERT_GT(times.size(), 1u);
    EXPECT_EQ(times[0], "мин.");
    EXPECT_EQ(ComboItems(dialog.GetCombo(IDC_MP_MODE)), (std::vector<std::string>{"Live", "Manual", "Auto"}));
    EXPECT_EQ(ComboSelection(dialog.GetCombo(IDC_MP_MODE)), "Manual");
    EXPECT_EQ(Narrow(GetWindowTextAsString(dialog.GetDlgItem(IDC_MP_RANGE_LABEL))), "Диапазон расстояний, km");
    EXPECT_EQ(dialog.GetFocus(), &dialog.GetUnitTree());
    EXPECT_TRUE(SaveWindowPicture(dialog.m_hWnd, "meas_params_open.png"));
    dialog.EndDialog(IDCANCEL);
  }};
  Run(dialog);
}

// The range and resolution labels name the unit in use, metric or feet.
TEST_F(MeasParams, LabelsNameTheUnitInUse)
{
  struct Case {
    const char16_t* label;
    const char16_t* unit;
    const char16_t* shown;
  };
  const Case cases[] = {
      {u"Диапазон расстояний, km", u"km", u"Диапазон расстояний, km"},
      {u"Диапазон расстояний, km", u"kft", u"Диапазон расстояний, kft"},
      {u"Разрешение, m", u"ft", u"Разрешение, ft"},
      {u"Range, %s", u"mi", u"Range, mi"},
      {u"Без единиц", u"ft", u"Без единиц"},
      {u"Разрешение, m", u"", u"Разрешение, m"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LabelWithUnit(c.label, c.unit), CString(c.shown)) << Narrow(CString(c.label));
  lenUnit_.SetType(TLenUnit::Foot);
  CScriptedParams dialog(document_, lenUnit_);
  std::string range, resolution;
  dialog.steps = {[&] {
    range = Narrow(GetWindowTextAsString(dialog.GetDlgItem(IDC_MP_RANGE_LABEL)));
    resolution = Narrow(GetWindowTextAsString(dialog.GetDlgItem(IDC_MP_RESOLUTION_LABEL)));
    dialog.EndDialog(IDCANCEL);
  }};
  Run(dialog);
  EXPECT_EQ(range, "Диапазон расстояний, " + Narrow(GetLenUnitName(lenUnit_)));
  EXPECT_EQ(resolution, "Разрешение, ft");
  EXPECT_EQ(range.find(", km"), std::string::npos) << range;
}

// Escape applies for every unit and closes; what is written follows the
// mode, the time item and the receiver mode.
TEST_F(MeasParams, EscapeAppliesEveryUnitAsTheChoicesSay)
{
  struct Case {
    const char* name;
    int mode;
    int time;
    bool deadZone;
    std::vector<bool> ticks;
    // The per-unit writes beyond the unit flag (empty: auto mode).
    std::string manual;
    int last;
  } cases[] = {
      {"manual, minimum time", CMeasParamDialog::ModeManual, 0, true, {true, true, false}, "9=0 7=0", 1},
      {"manual, time item 3", CMeasParamDialog::ModeManual, 3, false, {true, false, false}, "9=1 8=2", 0},
      {"live, time item 1", CMeasParamDialog::ModeLive, 1, true, {false, false, true}, "9=1 8=0", 2},
      {"auto", CMeasParamDialog::ModeAuto, 2, false, {true, true, false}, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorded.clear();
    std::string ranges;
    CScriptedParams dialog(document_, lenUnit_);
    dialog.steps = {
        [&] {
          Tick(dialog, c.ticks);
          dialog.GetCombo(IDC_MP_MODE).SetCurSel(c.mode);
          dialog.GetCombo(IDC_MP_TIME).SetCurSel(c.time);
          dialog.GetCombo(IDC_MP_RANGE).SetCurSel(1);
          dialog.GetCombo(IDC_MP_PULSE).SetCurSel(2);
          dialog.GetCombo(IDC_MP_RESOLUTION).SetCurSel(0);
          dialog.GetDzRadio().SetCheck(c.deadZone ? BST_CHECKED : BST_UNCHECKED);
          static_cast<CButton*>(dialog.GetDlgItem(IDC_MP_DR))->SetCheck(c.deadZone ? BST_UNCHECKED : BST_CHECKED);
          recording = true;
          InputInjector().Key(VK_ESCAPE);
        },
        [&] {
          ADD_FAILURE() << "still open";
          dialog.EndDialog(IDCANCEL);
        }};
    EXPECT_EQ(Run(dialog), IDOK);
    recording = false;
    const std::string manual = c.manual.empty() ? std::string() : "2=1 6=2 5=0 9=1 14=2 " + c.manual;
    EXPECT_EQ(Joined(recorded), EveryUnitApply(c.ticks, manual, c.deadZone ? 1 : 0, c.last));
    // Apply ends on the last ticked unit.
    EXPECT_EQ(EngineNumber(20), c.last);
    EXPECT_EQ(appConfig_->GetLiveModeMeasEnabled(), c.mode == CMeasParamDialog::ModeLive);
    EXPECT_EQ(appConfig_->GetAutoModeMeasEnabled(), c.mode == CMeasParamDialog::ModeAuto);
    for (int32_t unit = 0; unit < 3; ++unit)
      EXPECT_EQ(EngineUnitEnabled(unit), c.ticks[static_cast<size_t>(unit)]) << unit;
    // A fresh screen shows the mode stored.
    appConfig_->SetAutoModeMeasEnabled(false);
    appConfig_->SetLiveModeMeasEnabled(false);
  }
}

// In auto mode the manual lists and the receiver mode are not for the
// user; in live mode only the time is not.
TEST_F(MeasParams, TheStoredModeDecidesWhatCanBeChosen)
{
  struct Case {
    bool live;
    bool autoMode;
    const char* shown;
    bool manualLists;
    bool time;
  } cases[] = {
      {false, false, "Manual", true, true},
      {true, false, "Live", true, false},
      {false, true, "Auto", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    appConfig_->SetLiveModeMeasEnabled(c.live);
    appConfig_->SetAutoModeMeasEnabled(c.autoMode);
    CScriptedParams dialog(document_, lenUnit_);
    dialog.steps = {[&] {
      EXPECT_EQ(ComboSelection(dialog.GetCombo(IDC_MP_MODE)), c.shown);
      for (UINT id : {IDC_MP_RANGE, IDC_MP_PULSE, IDC_MP_RESOLUTION, IDC_MP_DZ, IDC_MP_DR})
        EXPECT_EQ(dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE, c.manualLists) << id;
      EXPECT_EQ(dialog.GetDlgItem(IDC_MP_TIME)->IsWindowEnabled() != FALSE, c.time);
      dialog.EndDialog(IDCANCEL);
    }};
    Run(dialog);
  }
}

// Ticking units with Space: a unit on another connector clears the ticked
// ones and becomes current; one of the same connector joins them.
TEST_F(MeasParams, UnitsOfAnotherGroupAreCleared)
{
  CScriptedParams dialog(document_, lenUnit_);
  std::vector<std::string> afterFirst, afterSecond, afterThird;
  dialog.steps = {[&] {
                    recording = true;
                    dialog.GetUnitTree().SetFocus();
                    SelectUnitItem(dialog, 0);
                    InputInjector().Key(VK_SPACE);
                  },
                  [&] {
                    EXPECT_EQ(Ticks(dialog), (std::vector<bool>{true, false, false}));
                    afterFirst = recorded;
                    recorded.clear();
                    SelectUnitItem(dialog, 1);
                    InputInjector().Key(VK_SPACE);
                  },
                  [&] {
                    EXPECT_EQ(Ticks(dialog), (std::vector<bool>{true, true, false}));
                    afterSecond = recorded;
                    recorded.clear();
                    SelectUnitItem(dialog, 2);
                    InputInjector().Key(VK_SPACE);
                  },
                  [&] {
                    EXPECT_EQ(Ticks(dialog), (std::vector<bool>{false, false, true}));
                    afterThird = recorded;
                    recording = false;
                    EXPECT_EQ(EngineNumber(20), 2);
                    dialog.EndDialog(IDCANCEL);
                  }};
  Run(dialog);
  // The only ticked unit becomes current, the lists are filled again (the
  // time list asks for averaging by time).
  ASSERT_FALSE(afterFirst.empty());
  EXPECT_EQ(afterFirst.front(), "1=0");
  EXPECT_EQ(afterFirst.back(), "9=1");
  // Joining a ticked unit of the same group changes nothing in the engine.
  EXPECT_TRUE(afterSecond.empty()) << Joined(afterSecond);
  ASSERT_FALSE(afterThird.empty());
  EXPECT_EQ(afterThird.front(), "1=2");
}

// A pop-up list closed without a choice still applies the current unit,
// writes the range and fills the other lists again.
TEST_F(MeasParams, ACancelledRangeListStillAppliesAndRefills)
{
  EnableUnit(0);
  CScriptedParams dialog(document_, lenUnit_);
  int before = -1;
  dialog.steps = {[&] {
                    CComboBox& range = dialog.GetCombo(IDC_MP_RANGE);
                    before = range.GetCurSel();
                    ASSERT_GE(before, 0);
                    dialog.GetCombo(IDC_MP_TIME).SetCurSel(0);
                    range.SetFocus();
                    recording = true;
                    InputInjector input;
                    input.Key(VK_SPACE);
                    input.Key(VK_ESCAPE);
                  },
                  [&] {
                    recording = false;
                    EXPECT_EQ(dialog.GetCombo(IDC_MP_RANGE).GetCurSel(), before);
                    EXPECT_EQ(dialog.GetFocus(), &dialog.GetCombo(IDC_MP_RANGE));
                    EXPECT_TRUE(dialog.IsWindowVisible());
                    dialog.EndDialog(IDCANCEL);
                  }};
  Run(dialog);
  const std::string idx = std::to_string(before);
  // Apply for the current unit (no receiver mode, no store), the range,
  // then the refill's averaging by time for the time list.
  const std::string applied = "15=1 2=" + idx + " 6=";
  ASSERT_GE(recorded.size(), 10u) << Joined(recorded);
  EXPECT_EQ(Joined(recorded).rfind(applied, 0), 0u) << Joined(recorded);
  EXPECT_EQ(Joined(std::vector<std::string>(recorded.end() - 2, recorded.end())), "2=" + idx + " 9=1")
      << Joined(recorded);
  EXPECT_EQ(Joined(recorded).find("store"), std::string::npos);
  EXPECT_EQ(Joined(recorded).find("12="), std::string::npos);
}

// Escape without a ticked unit says so and keeps the screen open.
TEST_F(MeasParams, EscapeWithoutAUnitKeepsTheScreen)
{
  CScriptedParams dialog(document_, lenUnit_);
  dialog.steps = {[&] {
                    Tick(dialog, {false, false, false});
                    recording = true;
                    InputInjector().Key(VK_ESCAPE);
                  },
                  [&] {
                    EXPECT_TRUE(dialog.IsWindowVisible());
                    EXPECT_EQ(messages_, (std::vector<UINT>{IDS_MP_NO_WAVELENGTH}));
                    EXPECT_TRUE(recorded.empty()) << Joined(recorded);
                    EXPECT_EQ(dialog.GetFocus(), &dialog.GetUnitTree());
                    Tick(dialog, {false, true, false});
                    InputInjector().Key(VK_ESCAPE);
                  },
                  [&] {
                    ADD_FAILURE() << "still open";
                    dialog.EndDialog(IDCANCEL);
                  }};
  EXPECT_EQ(Run(dialog), IDOK);
  EXPECT_EQ(messages_.size(), 1u);
}

// The hidden sequence swaps PON and Reinit; the second time PON is back.
// Start while Reinit shows asks the module's service mode and marks the
// key; the marked key ignores the sequence, and Reinit itself
// re-initialises the OTDR and takes the mark off.
TEST_F(MeasParams, TheServiceSequenceSwapsPonAndReinit)
{
  EnableUnit(0);
  auto typeSequence = [] {
    InputInjector input;
    for (UINT key : CMeasParamDialog::ServiceSequence())
      input.Key(static_cast<BYTE>(key));
  };
  CScriptedParams dialog(document_, lenUnit_);
  std::vector<CMeasParamDialog::KeySetState> states;
  std::vector<UINT> f4;
  auto note = [&] {
    states.push_back(dialog.GetKeySetState());
    f4.push_back(CurrentKeyCommand(dialog, 3));
  };
  dialog.steps = {[&] {
                    note();
                    typeSequence();
                  },
                  [&] {
                    note();
                    typeSequence();
                  },
                  [&] {
                    note();
                    typeSequence();
                  },
                  [&] {
                    note();
                    recording = true;
                    InputInjector().Key(VK_F1);
                  },
                  [&] {
                    note();
                    recording = false;
                    typeSequence();
                  },
                  [&] {
                    note();
                    InputInjector().Key(VK_F4);
                  },
                  [&] {
                    note();
                    EXPECT_TRUE(dialog.IsWindowVisible());
                    dialog.EndDialog(IDCANCEL);
                  }};
  Run(dialog);
  using K = CMeasParamDialog;
  EXPECT_EQ(states, (std::vector<K::KeySetState>{K::NormalKeys, K::ServiceKeys, K::NormalKeys, K::ServiceKeys,
                                                 K::MarkedServiceKeys, K::MarkedServiceKeys, K::ServiceKeys}));
  EXPECT_EQ(f4, (std::vector<UINT>{ID_MP_PON, ID_MP_REINIT, ID_MP_PON, ID_MP_REINIT, ID_MP_REINIT, ID_MP_REINIT,
                                   ID_MP_REINIT}));
  // Start under Reinit: every unit applied, then the service request.
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.back(), "service 1");
  EXPECT_EQ(recorded[recorded.size() - 2], "store");
  // The re-initialisation left the instrument initialised.
  EXPECT_TRUE(manager_->initialized);
}

// The other parameters: every unit applied first, then the dialog on the
// stored tab (F3) or on the PON tab (F4). With no unit ticked the engine
// keeps the unit it had, instead of being sent unit -1.
TEST_F(MeasParams, OtherParametersApplyFirstAndKeepTheUnitWithoutTicks)
{
  std::vector<std::optional<int>> tabs;
  std::vector<std::string> seenAtRun;
  CMeasParamDialog::otherParametersRunner = [&](CWnd* parent, CCEMorvikReflectDoc&, std::optional<int> tab) {
    EXPECT_NE(parent, nullptr);
    tabs.push_back(tab);
    seenAtRun.push_back(Joined(recorded));
  };
  CScriptedParams dialog(document_, lenUnit_);
  std::string manual;
  int receiver = 0;
  dialog.steps = {[&] {
                    Tick(dialog, {false, false, false});
                    dialog.GetCombo(IDC_MP_TIME).SetCurSel(0);
                    manual = "2=" + std::to_string(dialog.GetCombo(IDC_MP_RANGE).GetCurSel()) +
                             " 6=" + std::to_string(dialog.GetCombo(IDC_MP_PULSE).GetCurSel()) +
                             " 5=" + std::to_string(dialog.GetCombo(IDC_MP_RESOLUTION).GetCurSel()) +
                             " 9=1 14=2 9=0 7=0";
                    receiver = dialog.GetDzRadio().GetCheck() == BST_CHECKED ? 1 : 0;
                    EngineSet(1, 2);
                    recording = true;
                    InputInjector().Key(VK_F3);
                  },
                  [&] {
                    recording = false;
                    EXPECT_EQ(EngineNumber(20), 2);
                    EXPECT_EQ(dialog.GetFocus(), &dialog.GetUnitTree());
                    InputInjector().Key(VK_F4);
                  },
                  [&] { dialog.EndDialog(IDCANCEL); }};
  Run(dialog);
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[0], std::nullopt);
  EXPECT_EQ(tabs[1], std::optional<int>(CMeasParamDialog::kPonTab));
  ASSERT_FALSE(seenAtRun.empty());
  EXPECT_EQ(seenAtRun[0], EveryUnitApply({false, false, false}, manual, receiver, 2));
}

// Determining the parameters: every unit applied, then the engine's
// determination; what follows depends on its answer (the simulated link
// has its fibre, and the engine chooses).
TEST_F(MeasParams, DetermineParametersAppliesThenFollowsTheAnswer)
{
  struct Case {
    const char* name;
    std::optional<int32_t> answer;
    std::vector<UINT> messages;
    // The refill after a choice asks for averaging by time again.
    const char* after;
  } cases[] = {
      {"the engine chooses", std::nullopt, {}, "determine 9=1"},
      {"no fibre", 0, {IDS_MP_NO_FIBER}, "determine"},
      {"failure", -1, {IDS_AUTO_MEASUREMENT_ERROR}, "determine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnableUnit(0);
    recorded.clear();
    messages_.clear();
    determineAnswer = c.answer;
    std::string manual;
    int receiver = 0;
    CScriptedParams dialog(document_, lenUnit_);
    dialog.steps = {[&] {
                      dialog.GetCombo(IDC_MP_TIME).SetCurSel(0);
                      manual = "2=" + std::to_string(dialog.GetCombo(IDC_MP_RANGE).GetCurSel()) +
                               " 6=" + std::to_string(dialog.GetCombo(IDC_MP_PULSE).GetCurSel()) +
                               " 5=" + std::to_string(dialog.GetCombo(IDC_MP_RESOLUTION).GetCurSel()) +
                               " 9=1 14=2 9=0 7=0";
                      receiver = dialog.GetDzRadio().GetCheck() == BST_CHECKED ? 1 : 0;
                      recording = true;
                      InputInjector().Key(VK_F2);
                    },
                    [&] {
                      recording = false;
                      EXPECT_EQ(dialog.GetFocus(), &dialog.GetUnitTree());
                      EXPECT_TRUE(dialog.IsWindowVisible());
                      dialog.EndDialog(IDCANCEL);
                    }};
    Run(dialog);
    EXPECT_EQ(Joined(recorded), EveryUnitApply({true, false, false}, manual, receiver, 0) + " " + c.after);
    EXPECT_EQ(messages_, c.messages);
  }
}

// Another thread holds the instrument (as the measurement worker does for
// a whole run) and, while it does, sends to this thread's window: the
// screen's engine calls wait for the lock, serving that message meanwhile,
// and are made only after the other thread let go.
TEST_F(MeasParams, EngineCallsWaitForTheInstrumentLockServingSentMessages)
{
  struct Receiver : CWnd {
    Receiver() { CreateEx(0, u"Static", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0); }
    ~Receiver() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
      if (message == WM_APP) {
        ++served;
        return 1;
      }
      return CWnd::WindowProc(message, wParam, lParam);
    }
    std::atomic<int> served{0};
  } receiver;
  EnableUnit(0);
  std::atomic<bool> holding{false};
  std::atomic<LRESULT> answer{0};
  std::thread worker;
  std::string recordedManual;
  int recordedReceiver = 0;
  CScriptedParams dialog(document_, lenUnit_);
  dialog.steps = {[&] {
                    worker = std::thread([&] {
                      InstrumentLock().Lock();
                      lockedElsewhere = true;
                      holding = true;
                      // Sent once the screen waits for the lock: only that
                      // wait can serve it.
                      Sleep(300);
                      answer = ::SendMessageW(receiver.m_hWnd, WM_APP, 0, 0);
                      lockedElsewhere = false;
                      InstrumentLock().Unlock();
                    });
                    while (!holding)
                      Sleep(1);
                    recordedManual = "2=" + std::to_string(dialog.GetCombo(IDC_MP_RANGE).GetCurSel()) +
                                     " 6=" + std::to_string(dialog.GetCombo(IDC_MP_PULSE).GetCurSel()) +
                                     " 5=" + std::to_string(dialog.GetCombo(IDC_MP_RESOLUTION).GetCurSel()) +
                                     " 9=1 14=2 9=0 7=0";
                    recordedReceiver = dialog.GetDzRadio().GetCheck() == BST_CHECKED ? 1 : 0;
                    dialog.GetCombo(IDC_MP_TIME).SetCurSel(0);
                    recording = true;
                    InputInjector().Key(VK_ESCAPE);
                  },
                  [&] {
                    ADD_FAILURE() << "still open";
                    dialog.EndDialog(IDCANCEL);
                  }};
  EXPECT_EQ(Run(dialog), IDOK);
  worker.join();
  recording = false;
  EXPECT_EQ(receiver.served, 1);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(callsWhileLockedElsewhere, 0);
  EXPECT_EQ(Joined(recorded), EveryUnitApply({true, false, false}, recordedManual, recordedReceiver, 0));
}

// A session that cannot have the lock in its time calls nothing.
TEST_F(MeasParams, ASessionWithoutTheLockCallsNothing)
{
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
  std::thread worker([&] {
    InstrumentLock().Lock();
    holding = true;
    while (!release)
      Sleep(1);
    InstrumentLock().Unlock();
  });
  while (!holding)
    Sleep(1);
  recording = true;
  {
    EngineParameterSession engine(50);
    EXPECT_FALSE(engine.IsAvailable());
    engine.Set(15, 1);
    engine.Store();
    EXPECT_FALSE(engine.Get(1).has_value());
    EXPECT_FALSE(engine.DetermineParameters().has_value());
  }
  release = true;
  worker.join();
  recording = false;
  EXPECT_TRUE(recorded.empty()) << Joined(recorded);
  EngineParameterSession engine(50);
  EXPECT_TRUE(engine.IsAvailable());
  EXPECT_EQ(Narrow(engine.GetText(1)), EngineText(1));
}

// Up and Down walk the controls in their order, skipping disabled ones;
// past the ends the unit tree takes the focus. Left goes to the tree,
// Right from the tree to the mode.
TEST_F(MeasParams, ArrowsMoveTheFocusInTheScreensOrder)
{
  struct Case {
    const char* name;
    bool autoMode;
    UINT from;  // 0: the tree, on the given item
    size_t item;
    BYTE key;
    UINT to;  // 0: the tree
    size_t toItem;
  } cases[] = {
      {"mode down", false, IDC_MP_MODE, 0, VK_DOWN, IDC_MP_RANGE, 0},
      {"time down", false, IDC_MP_TIME, 0, VK_DOWN, IDC_MP_DZ, 0},
      {"DR down to the first unit", false, IDC_MP_DR, 0, VK_DOWN, 0, 0},
      {"mode up to the last unit", false, IDC_MP_MODE, 0, VK_UP, 0, 2},
      {"tree down", false, 0, 0, VK_DOWN, 0, 1},
      {"past the last unit", false, 0, 2, VK_DOWN, IDC_MP_RANGE, 0},
      {"before the first unit", false, 0, 0, VK_UP, IDC_MP_DR, 0},
      {"right from the tree", false, 0, 1, VK_RIGHT, IDC_MP_MODE, 0},
      {"left to the tree", false, IDC_MP_PULSE, 0, VK_LEFT, 0, 0},
      // Auto mode: range to receiver mode are disabled.
      {"auto: mode down", true, IDC_MP_MODE, 0, VK_DOWN, 0, 0},
      {"auto: before the first unit", true, 0, 0, VK_UP, IDC_MP_MODE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    appConfig_->SetAutoModeMeasEnabled(c.autoMode);
    CScriptedParams dialog(document_, lenUnit_);
    dialog.steps = {[&] {
                      if (c.from == 0) {
                        dialog.GetUnitTree().SetFocus();
                        SelectUnitItem(dialog, c.item);
                      } else {
                        dialog.GetDlgItem(c.from)->SetFocus();
                      }
                      InputInjector().Key(c.key);
                    },
                    [&] {
                      CWnd* focus = dialog.GetFocus();
                      if (c.to == 0) {
                        EXPECT_EQ(focus, &dialog.GetUnitTree());
                        CTreeCtrl& tree = dialog.GetUnitTree();
                        HTREEITEM expected = tree.GetRootItem();
                        for (size_t i = 0; i < c.toItem; ++i)
                          expected = tree.GetNextSiblingItem(expected);
                        EXPECT_EQ(tree.GetSelectedItem(), expected);
                      } else {
                        EXPECT_EQ(focus, dialog.GetDlgItem(c.to));
                      }
                      dialog.EndDialog(IDCANCEL);
                    }};
    Run(dialog);
  }
}

// Choosing Auto in the mode's pop-up list stores it at once and takes the
// manual lists and the receiver mode away; the measure key (F9) then ends
// the screen with IDCANCEL.
TEST_F(MeasParams, AutoChosenInTheModeListIsStoredAndTheMeasureKeyCancels)
{
  EnableUnit(0);
  CScriptedParams dialog(document_, lenUnit_);
  dialog.steps = {[&] {
                    dialog.GetCombo(IDC_MP_MODE).SetFocus();
                    InputInjector input;
                    input.Key(VK_SPACE);
                    input.Key(VK_DOWN);
                    input.Key(VK_SPACE);
                  },
                  [&] {
                    EXPECT_EQ(ComboSelection(dialog.GetCombo(IDC_MP_MODE)), "Auto");
                    EXPECT_TRUE(appConfig_->GetAutoModeMeasEnabled());
                    EXPECT_FALSE(appConfig_->GetLiveModeMeasEnabled());
                    for (UINT id : {IDC_MP_RANGE, IDC_MP_PULSE, IDC_MP_RESOLUTION, IDC_MP_TIME, IDC_MP_DZ, IDC_MP_DR})
                      EXPECT_FALSE(dialog.GetDlgItem(id)->IsWindowEnabled()) << id;
                    EXPECT_EQ(dialog.GetFocus(), &dialog.GetCombo(IDC_MP_MODE));
                    InputInjector().Key(VK_F9);
                  },
                  [&] {
                    ADD_FAILURE() << "still open";
                    dialog.EndDialog(IDOK);
                  }};
  EXPECT_EQ(Run(dialog), IDCANCEL);
}

// A tap on a unit selects and toggles it as Space does.
TEST_F(MeasParams, ATapOnAUnitTogglesIt)
{
  CScriptedParams dialog(document_, lenUnit_);
  dialog.steps = {
      [&] {
        dialog.GetCombo(IDC_MP_MODE).SetFocus();
        CTreeCtrl& tree = dialog.GetUnitTree();
        HTREEITEM second = tree.GetNextSiblingItem(tree.GetRootItem());
        CRect row;
        tree.GetItemRect(second, &row, TRUE);
        InputInjector().Click(InputInjector::ClientPoint(tree.m_hWnd, row.CenterPoint().x, row.CenterPoint().y));
      },
      [&] {
        EXPECT_EQ(Ticks(dialog), (std::vector<bool>{false, true, false}));
        EXPECT_EQ(dialog.GetFocus(), &dialog.GetUnitTree());
        EXPECT_EQ(EngineNumber(20), 1);
        dialog.EndDialog(IDCANCEL);
      }};
  Run(dialog);
}

// While a run holds the instrument (a live run, until stopped), the screen
// cannot have the engine: after its bounded wait it opens without units or
// lists, its four keys are off, and Escape closes it writing nothing.
TEST_F(MeasParams, DuringARunTheScreenWaitsAndWritesNothing)
{
  class View : public CMeasurementView {
  public:
    void GetVisibleDistanceWindow(int32_t& left, int32_t& right) override
    {
      left = 0;
      right = 1000000;
    }
    void SaveView() override {}
    void AutoSaveMeasuredTraces() override {}
  } view;
  SetApplicationMeasurementView(&view);
  GetMeasurementPrompts().askYesNo = [](const CString&) { return true; };
  appConfig_->SetLiveModeMeasEnabled(true);
  EnableUnit(0);
  TMeasure& measure = *manager_->GetMeasurer();
  measure.Start();
  const ULONGLONG start = GetTickCount64();
  while (!measure.IsRunning() && !measure.HasThreadEnded() && GetTickCount64() - start < 30000)
    Sleep(5);
  ASSERT_TRUE(measure.IsRunning());
  recording = true;
  CScriptedParams dialog(document_, lenUnit_);
  dialog.steps = {[&] {
                    EXPECT_EQ(dialog.GetUnitTree().GetCount(), 0u);
                    EXPECT_EQ(dialog.GetCombo(IDC_MP_RANGE).GetCount(), 0);
                    dialog.UpdateCaption();
                    for (size_t slot = 0; slot < 4; ++slot)
                      EXPECT_FALSE(dialog.GetMenuCtrl().GetCurrentKey(slot)->IsWindowEnabled()) << slot;
                    InputInjector().Key(VK_ESCAPE);
                  },
                  [&] {
                    ADD_FAILURE() << "still open";
                    dialog.EndDialog(IDCANCEL);
                  }};
  EXPECT_EQ(Run(dialog), IDOK);
  recording = false;
  EXPECT_TRUE(recorded.empty()) << Joined(recorded);
  EXPECT_TRUE(messages_.empty());
  measure.RequestStop();
  const ULONGLONG stop = GetTickCount64();
  while (!measure.HasThreadEnded() && GetTickCount64() - stop < 60000) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
    Sleep(5);
  }
  EXPECT_TRUE(measure.HasThreadEnded());
  measure.JoinThread();
  SetApplicationMeasurementView(nullptr);
}

// With every unit cleared the first unit is current, whatever the engine
// had before, and the lists are its own.
TEST_F(MeasParams, WithNoUnitTickedTheFirstUnitIsCurrent)
{
  EngineSet(1, 2);
  CScriptedParams dialog(document_, lenUnit_);
  dialog.steps = {[&] {
    EXPECT_EQ(Ticks(dialog), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(EngineNumber(20), 0);
    EXPECT_EQ(ComboSelection(dialog.GetCombo(IDC_MP_RANGE)), EngineText(21));
    dialog.EndDialog(IDCANCEL);
  }};
  Run(dialog);
}

// A time chosen in its pop-up list: the current unit gets it at once
// (averaging by time with the engine's index, one below the item), and the
// time list itself is not filled again.
TEST_F(MeasParams, ATimeChosenInItsListIsWrittenForTheCurrentUnit)
{
  EnableUnit(0);
  CScriptedParams dialog(document_, lenUnit_);
  std::string manual;
  dialog.steps = {[&] {
                    CComboBox& time = dialog.GetCombo(IDC_MP_TIME);
                    ASSERT_EQ(ComboItems(time), (std::vector<std::string>{"мин.", "00:02", "00:04", "00:06", "00:08"}));
                    time.SetCurSel(0);
                    manual = "2=" + std::to_string(dialog.GetCombo(IDC_MP_RANGE).GetCurSel()) +
                             " 6=" + std::to_string(dialog.GetCombo(IDC_MP_PULSE).GetCurSel()) +
                             " 5=" + std::to_string(dialog.GetCombo(IDC_MP_RESOLUTION).GetCurSel()) + " 9=1 14=2";
                    time.SetFocus();
                    recording = true;
                    InputInjector input;
                    input.Key(VK_SPACE);
                    input.Key(VK_DOWN);
                    input.Key(VK_DOWN);
                    input.Key(VK_SPACE);
                  },
                  [&] {
                    recording = false;
                    EXPECT_EQ(ComboSelection(dialog.GetCombo(IDC_MP_TIME)), "00:04");
                    dialog.EndDialog(IDCANCEL);
                  }};
  Run(dialog);
  EXPECT_EQ(Joined(recorded), "15=1 " + manual + " 9=1 8=1");
  EXPECT_EQ(EngineText(27), "00:04");
}

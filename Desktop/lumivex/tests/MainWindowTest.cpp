// The main window in the test process: every shortcut of the action table
// reaches its action by injected keys (forwarded ones through the active
// trace window, and not at all without one), forwarded command lines
// through WM_COPYDATA, and the close order's stored preferences.
#include <gtest/gtest.h>

#include <windows.h>
#include "win/user.h"

#include <map>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "Opentraces/TChildActionTarget.h"
#include "Sd_main/MainActionTable.h"
#include "Sd_main/TfrmMain.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TModuleDll.h"
#include "Vcl_util/TModules.h"
#include "standin/InputInjector.h"
#include "standin/MessageBoxScript.h"
#include "vcl/ShortCuts.h"
#include "vcl/TApplication.h"

using namespace vcl;
using win::user::InputInjector;

namespace {

// A trace window stand-in: every forwarded command enabled, each tag
// recorded.
class TFakeTraceWindow : public TForm, public TChildActionTarget {
public:
  explicit TFakeTraceWindow(TComponent* owner) : TForm(owner)
  {
    SetFormStyle(fsMDIChild);
    SetCaption(u"trace");
  }
  void ChildActionExecute(TBasicAction* action) override { tags.push_back(static_cast<int>(action->Tag)); }
  void ChildActionUpdate(TBasicAction* action) override
  {
    if (auto* a = dynamic_cast<TCustomAction*>(action))
      a->SetEnabled(true);
  }
  std::vector<int> tags;
};

void Pump()
{
  for (int i = 0; i < 5; ++i)
    Application->ProcessMessages();
}

void Press(TShortCut shortCut)
{
  WORD key = 0;
  TShiftState shift;
  ShortCutToKey(shortCut, key, shift);
  std::vector<BYTE> modifiers;
  if (shift.Contains(ssCtrl))
    modifiers.push_back(VK_CONTROL);
  if (shift.Contains(ssShift))
    modifiers.push_back(VK_SHIFT);
  if (shift.Contains(ssAlt))
    modifiers.push_back(VK_MENU);
  InputInjector in;
  switch (modifiers.size()) {
  case 0:
    in.Key(static_cast<BYTE>(key));
    break;
  case 1:
    in.Chord({modifiers[0]}, static_cast<BYTE>(key));
    break;
  default:
    in.Chord({modifiers[0], modifiers[1]}, static_cast<BYTE>(key));
    break;
  }
  Application->ProcessMessages();
}

class MainWindowTest : public ProgramFolderTest {};

}  // namespace

TEST_F(MainWindowTest, ShortcutsForwardedCommandLinesAndTheCloseOrder)
{
  Application->ActionUpdateDelay = 0;
  // The question about the file associations is answered: No.
  Write("etc_gui/ref_user.ini", WithoutConnectionAtStart("[DontShowMeThisDialogAgain]\nRegisterAssociations=7\n"));
  TfrmMain* main = nullptr;
  Application->CreateForm(main);
  main->Show();
  // The test program's own arguments are no trace files.
  main->FileOpenTimer->SetEnabled(false);
  SetForegroundWindow(main->Handle());
  Pump();
  main->FileOpenTimer->SetEnabled(false);
  EXPECT_EQ(main->Ribbon()->Tabs()->Count(), 10);
  EXPECT_EQ(main->Ribbon()->TabIndex(), TfrmMain::tabBatch);

  // Tabs: the regime asked by the last page that asks one stays over pages
  // that ask none.
  EXPECT_EQ(main->GetLastRegime(), 0);
  struct TabCase {
    int tab;
    int regime;
  };
  for (const TabCase& c :
       {TabCase{TfrmMain::tabEventMarkers, 3}, TabCase{TfrmMain::tabCompare, 3}, TabCase{TfrmMain::tabTwoMarkers, 1},
        TabCase{TfrmMain::tabBatch, 1}, TabCase{TfrmMain::tabOrl, 6}, TabCase{TfrmMain::tabView, 6}}) {
    main->Ribbon()->SetTabIndex(c.tab);
    EXPECT_EQ(main->Ribbon()->TabIndex(), c.tab);
    EXPECT_EQ(main->GetLastRegime(), c.regime) << c.tab;
  }
  // The labels of a column share one width, their controls one left edge.
  TActionBarItem* length =
      main->RibbonActionManager()->ActionBars()->FindActionBar(main->FindComponent(u"EventMarkersLengthGroup"));
  ASSERT_NE(length, nullptr);
  const int width = length->Items()->Items(0)->Width();
  for (int i = 0; i < length->Items()->Count(); ++i) {
    EXPECT_EQ(length->Items()->Items(i)->Width(), width);
    EXPECT_EQ(length->Items()->Items(i)->ContainedControl()->Width(), 70);
  }
  EXPECT_GT(width, 85);

  // No trace window: forwarded commands are disabled and their keys do
  // nothing.
  for (const char* name : {"actCmpRefCopy", "actCmpRefPaste", "actCmpRefDelete", "actModeP", "actZoomOff"}) {
    main->FindAction(name)->Update();
    EXPECT_FALSE(main->FindAction(name)->Enabled()) << name;
  }
  Press(TextToShortCut(u"Ctrl+Ins"));
  Pump();

  // With a trace window, and a recorder on the main window's own commands.
  auto* child = new TFakeTraceWindow(main);
  child->Show();
  std::vector<std::string> own;
  for (int i = 0; i < MainActionCount; ++i) {
    const MainActionDef& def = MainActionTable[i];
    if (def.ShortCut[0] == 0 || def.Handler == TActionHandler::ChildProxy ||
        def.Handler == TActionHandler::ChildProxyExecuteOnly)
      continue;
    std::string name = def.Name;
    TCustomAction* action = main->FindAction(def.Name);
    action->OnExecute = [&own, name](TObject*) { own.push_back(name); };
    // Only the shortcut is asked here: the measurement commands' own
    // enabling (no instrument connected) stays out of it.
    action->OnUpdate = nullptr;
    action->SetEnabled(true);
  }
  Pump();
  SetForegroundWindow(main->Handle());
  Pump();
  int checked = 0;
  for (int i = 0; i < MainActionCount; ++i) {
    const MainActionDef& def = MainActionTable[i];
    if (def.ShortCut[0] == 0)
      continue;
    const bool forwarded =
        def.Handler == TActionHandler::ChildProxy || def.Handler == TActionHandler::ChildProxyExecuteOnly;
    child->tags.clear();
    own.clear();
    Press(main->FindAction(def.Name)->ShortCut());
    Pump();
    if (forwarded) {
      ASSERT_EQ(child->tags.size(), 1u) << def.Name << " " << UnicodeString(def.ShortCut).ToUtf8();
      EXPECT_EQ(child->tags[0], def.Tag) << def.Name;
    } else {
      ASSERT_EQ(own.size(), 1u) << def.Name << " " << UnicodeString(def.ShortCut).ToUtf8();
      EXPECT_EQ(own[0], def.Name);
    }
    ++checked;
  }
  EXPECT_EQ(checked, 46);  // every shortcut of the table

  // A forwarded command line: a well-formed record is taken, others not.
  // Its trace file is missing: the box says so and no window opens.
  win::user::MessageBoxScript::Reset();
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  const int windows = main->MDIChildCount();
  char16_t line[] = u"lumivex -h Span-7 C:\\Data\\x.sor";
  COPYDATASTRUCT good{1, sizeof line, line};
  EXPECT_EQ(SendMessageW(main->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&good)), 1);
  EXPECT_EQ(main->Caption(), u"OTDR Span-7");
  const auto missing = win::user::MessageBoxScript::Asked();
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].caption, u"C:\\Data\\x.sor");
  EXPECT_EQ(missing[0].text, u"Error reading file.");
  EXPECT_EQ(main->MDIChildCount(), windows);
  COPYDATASTRUCT odd{1, sizeof line - 1, line};
  EXPECT_EQ(SendMessageW(main->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&odd)), 0);
  COPYDATASTRUCT other{7, sizeof line, line};
  EXPECT_EQ(SendMessageW(main->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other)), 0);
  EXPECT_EQ(win::user::MessageBoxScript::Asked().size(), 1u);

  // The advanced set-up's text: whole pointers both ways, the text bounded.
  std::filesystem::copy_file(FIXTURE_FULL, Host("lib/meas.so"));
  ASSERT_TRUE(Modules->Loader()->LoadMeasModule(u"meas.dll", main->Instrument()));
  win::user::MessageBoxScript::Reset();
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  main->FindAction("actAdvancedSetup")->Execute();
  main->FindAction("actAdvancedSetup")->Execute();
  const auto boxes = win::user::MessageBoxScript::Asked();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, u"Info");
  EXPECT_EQ(boxes[0].text, u"Advanced set-up: gain 3");
  EXPECT_EQ(boxes[1].text, std::u16string(4096, u'x'));
  Modules->Loader()->FreeAll();

  // Closing stores the placement and the preferences.
  main->Preferences().ShowGrid = 0;
  child->Release();
  Pump();
  main->Close();
  Pump();
  const std::string stored = Read("etc_gui/ref_user.ini");
  EXPECT_NE(stored.find("ShowGrid=0"), std::string::npos);
  EXPECT_NE(stored.find("WPS=0, 0, 0, 640, 480"), std::string::npos);
  EXPECT_TRUE(main->IsClosing());
  delete main;
}

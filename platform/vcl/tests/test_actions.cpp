// Actions and action lists: execution through the list, idle-time updates,
// short cut keys through the application's message filter, groups and
// AutoCheck, Assign, and the links that keep menu items in step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "standin/InputInjector.h"
#include "vcl/ActnList.h"
#include "vcl/Menus.h"
#include "vcl/TApplication.h"
#include "vcl/TForm.h"
#include "vcl/TGraphicControl.h"
#include "vcl_print.h"

using namespace vcl;
using win::user::InputInjector;

namespace {

std::vector<UINT>& WindowKeys()
{
  static std::vector<UINT> keys;
  return keys;
}

LRESULT CALLBACK KeyWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN)
    WindowKeys().push_back(static_cast<UINT>(wParam));
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A control with a check state of its own, as the checkable controls have.
class CheckProbe : public TGraphicControl {
public:
  using TGraphicControl::TGraphicControl;
  void SetActionChecked(bool Value) override { checked = Value; }
  bool checked = false;
};

// A fresh application (the one the lists register with) per test.
class ActionTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    saved = Application;
    app = std::make_unique<TApplication>(nullptr);
    app->Initialize();
    Application = app.get();
    owner = std::make_unique<TComponent>(nullptr);
  }
  void TearDown() override
  {
    owner.reset();
    Application = saved;
    app.reset();
  }
  // Runs the loop until the queue is empty and the idle updates ran once.
  void RunIdle()
  {
    int marker = 0;
    app->RegisterIdleUpdate(reinterpret_cast<TObject*>(&marker), [this] { app->Terminate(); });
    app->Run();
    app->UnregisterIdleUpdate(reinterpret_cast<TObject*>(&marker));
  }
  TAction* NewAction(TCustomActionList* list, const UnicodeString& caption)
  {
    auto* a = new TAction(owner.get());
    a->SetCaption(caption);
    a->SetActionList(list);
    return a;
  }
  TApplication* saved = nullptr;
  std::unique_ptr<TApplication> app;
  std::unique_ptr<TComponent> owner;
};

}  // namespace

TEST_F(ActionTest, ExecuteGoesThroughTheListThenTheAction)
{
  auto* list = new TActionList(owner.get());
  TAction* a = NewAction(list, u"A");
  std::vector<std::string> calls;
  a->OnExecute = [&](TObject* s) {
    EXPECT_EQ(s, a);
    calls.push_back("action");
  };
  bool listHandles = false;
  list->OnExecute = [&](TBasicAction* x, bool& handled) {
    EXPECT_EQ(x, a);
    calls.push_back("list");
    handled = listHandles;
  };
  EXPECT_TRUE(a->Execute());
  listHandles = true;
  EXPECT_TRUE(a->Execute());
  EXPECT_EQ(calls, (std::vector<std::string>{"list", "action", "list"}));

  calls.clear();
  list->OnExecute = nullptr;
  a->SetEnabled(false);
  EXPECT_FALSE(a->Execute());  // disabled: nothing runs
  a->SetEnabled(true);
  list->SetState(asSuspended);
  EXPECT_FALSE(a->Execute());
  list->SetState(asNormal);
  EXPECT_TRUE(calls.empty());
  a->OnExecute = nullptr;
  EXPECT_FALSE(a->Execute());  // no handler anywhere

  EXPECT_EQ(a->Index(), 0);
  TAction* b = NewAction(list, u"B");
  b->SetIndex(0);
  EXPECT_EQ(list->Actions(0), b);
  EXPECT_EQ(a->Index(), 1);
  delete b;
  EXPECT_EQ(list->ActionCount(), 1);
  delete list;
  EXPECT_EQ(a->ActionList(), nullptr);  // the action outlives its list
  EXPECT_THROW(TActionList(nullptr).Actions(0), EListError);
}

TEST_F(ActionTest, IdleUpdatesRunWhenTheQueueEmpties)
{
  auto* list = new TActionList(owner.get());
  TAction* a = NewAction(list, u"A");
  TAction* noHandler = NewAction(list, u"No handler");
  TAction* custom = NewAction(list, u"Custom");
  a->OnExecute = [](TObject*) {};
  custom->OnExecute = [](TObject*) {};
  bool allow = false;
  std::vector<std::string> events;
  a->OnUpdate = [&](TObject* s) {
    events.push_back("update");
    static_cast<TAction*>(s)->SetEnabled(allow);
  };
  int listUpdates = 0;
  list->OnUpdate = [&](TBasicAction* x, bool& handled) {
    if (x == custom) {
      ++listUpdates;
      handled = true;
    }
  };

  PostMessageW(app->Handle(), WM_NULL, 0, 0);
  RunIdle();
  EXPECT_EQ(events, (std::vector<std::string>{"update"}));
  EXPECT_FALSE(a->Enabled());
  EXPECT_FALSE(noHandler->Enabled());  // a TAction without a handler is disabled
  EXPECT_TRUE(custom->Enabled());      // the list's OnUpdate handled it
  EXPECT_EQ(listUpdates, 1);

  allow = true;
  RunIdle();
  EXPECT_TRUE(a->Enabled());
  // A suspended list is not updated.
  list->SetState(asSuspended);
  allow = false;
  RunIdle();
  EXPECT_TRUE(a->Enabled());
  list->SetState(asNormal);
  // A freed list is no longer called.
  delete list;
  RunIdle();
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(ActionTest, ShortCutKeysRunEnabledActionsOnly)
{
  WNDCLASSW wc{};
  wc.lpfnWndProc = KeyWindowProc;
  wc.lpszClassName = u"VclActionKeyWindow";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, u"VclActionKeyWindow", u"keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  SetActiveWindow(window);
  SetFocus(window);
  app->ProcessMessages();
  WindowKeys().clear();

  auto* list = new TActionList(owner.get());
  std::vector<UnicodeString> runs;
  auto record = [&](TObject* s) { runs.push_back(static_cast<TAction*>(s)->Caption()); };
  TAction* save = NewAction(list, u"Save");
  save->SetShortCut(TextToShortCut(u"Ctrl+S"));
  TAction* mode = NewAction(list, u"Mode P");
  mode->SetShortCut(TextToShortCut(u"P"));
  TAction* hidden = NewAction(list, u"Hidden");
  hidden->SetShortCut(TextToShortCut(u"Ctrl+Alt+Z"));
  hidden->SetVisible(false);
  for (TAction* a : {save, mode, hidden})
    a->OnExecute = record;
  bool modeAllowed = false;
  mode->OnUpdate = [&](TObject*) { mode->SetEnabled(modeAllowed); };

  InputInjector in;
  in.Chord({VK_CONTROL}, 'S');
  app->ProcessMessages();
  EXPECT_EQ(runs, (std::vector<UnicodeString>{u"Save"}));
  EXPECT_EQ(WindowKeys(), (std::vector<UINT>{VK_CONTROL}));  // the S went to the action

  // The update before the short cut disables it: the key goes on to the window.
  WindowKeys().clear();
  in.Key('P');
  app->ProcessMessages();
  EXPECT_EQ(runs.size(), 1u);
  EXPECT_EQ(WindowKeys(), (std::vector<UINT>{'P'}));
  modeAllowed = true;
  in.Key('P');
  app->ProcessMessages();
  EXPECT_EQ(runs.back(), u"Mode P");

  // A hidden action keeps its key; a plain S is no Ctrl+S.
  in.Chord({VK_CONTROL, VK_MENU}, 'Z');
  app->ProcessMessages();
  EXPECT_EQ(runs.back(), u"Hidden");
  WindowKeys().clear();
  in.Key('S');
  app->ProcessMessages();
  EXPECT_EQ(runs.size(), 3u);
  EXPECT_EQ(WindowKeys(), (std::vector<UINT>{'S'}));

  // A freed list takes no more keys.
  delete list;
  in.Chord({VK_CONTROL}, 'S');
  app->ProcessMessages();
  EXPECT_EQ(runs.size(), 3u);
  DestroyWindow(window);
}

TEST_F(ActionTest, GroupsAndAutoCheck)
{
  auto* list = new TActionList(owner.get());
  std::vector<TAction*> actions;
  std::vector<bool> states;
  for (int i = 0; i < 4; ++i) {
    TAction* a = NewAction(list, UnicodeString(u"A") + UnicodeString(i));
    a->SetAutoCheck(true);
    a->SetGroupIndex(i < 3 ? 5 : 0);
    std::vector<bool>* seen = &states;
    a->OnExecute = [seen](TObject* s) { seen->push_back(static_cast<TAction*>(s)->Checked()); };
    actions.push_back(a);
  }
  auto checked = [&] {
    std::u16string s;
    for (TAction* a : actions)
      s += a->Checked() ? u'1' : u'0';
    return s;
  };
  actions[0]->Execute();
  EXPECT_EQ(checked(), u"1000");
  actions[1]->Execute();
  EXPECT_EQ(checked(), u"0100");
  actions[1]->Execute();  // a checked action of a group stays checked
  EXPECT_EQ(checked(), u"0100");
  actions[3]->Execute();  // no group: toggles
  actions[3]->Execute();
  EXPECT_EQ(checked(), u"0100");
  // The handler sees the new state.
  EXPECT_EQ(states, (std::vector<bool>{true, true, true, true, false}));
  actions[2]->SetChecked(true);
  EXPECT_EQ(checked(), u"0010");
  // Joining a group that has a checked action gives way to it.
  actions[3]->SetChecked(true);
  actions[3]->SetGroupIndex(5);
  EXPECT_EQ(checked(), u"0010");
  // Actions of another list are of another group.
  auto* other = new TActionList(owner.get());
  TAction* foreign = NewAction(other, u"Foreign");
  foreign->SetGroupIndex(5);
  foreign->SetChecked(true);
  EXPECT_EQ(checked(), u"0010");
  EXPECT_TRUE(foreign->Checked());
}

TEST_F(ActionTest, AssignTakesPropertiesAndEvents)
{
  TAction source(nullptr);
  int runs = 0;
  source.SetCaption(u"Start (Average)");
  source.SetHint(u"Starts an averaged measurement");
  source.SetShortCut(TextToShortCut(u"Ctrl+M"));
  source.SetEnabled(false);
  source.SetChecked(true);
  source.SetVisible(false);
  source.SetAutoCheck(true);
  source.SetGroupIndex(3);
  source.SetImageIndex(7);
  source.SetHelpContext(200);
  source.SetCategory(u"Meas");
  source.OnExecute = [&](TObject*) { ++runs; };
  TAction copy(nullptr);
  copy.Assign(&source);
  EXPECT_EQ(copy.Caption(), u"Start (Average)");
  EXPECT_EQ(copy.Hint(), u"Starts an averaged measurement");
  EXPECT_EQ(ShortCutToText(copy.ShortCut()), u"Ctrl+M");
  EXPECT_FALSE(copy.Enabled());
  EXPECT_TRUE(copy.Checked());
  EXPECT_FALSE(copy.Visible());
  EXPECT_TRUE(copy.AutoCheck());
  EXPECT_EQ(copy.GroupIndex(), 3);
  EXPECT_EQ(copy.ImageIndex(), 7);
  EXPECT_EQ(copy.HelpContext(), 200);
  EXPECT_EQ(copy.Category(), u"Meas");
  copy.SetEnabled(true);
  EXPECT_TRUE(copy.Execute());
  EXPECT_EQ(runs, 1);
  TMenuItem unrelated(nullptr);
  EXPECT_THROW(copy.Assign(&unrelated), EConvertError);
}

TEST_F(ActionTest, LinkedMenuItemFollowsItsAction)
{
  auto* list = new TActionList(owner.get());
  TAction* a = NewAction(list, u"&Delete");
  a->SetShortCut(TextToShortCut(u"Ctrl+Del"));
  a->SetHint(u"Deletes the trace");
  TComponent* clicked = nullptr;
  a->OnExecute = [&](TObject* s) { clicked = static_cast<TAction*>(s)->ActionComponent(); };
  auto* menu = new TPopupMenu(owner.get());
  auto* item = new TMenuItem(owner.get());
  menu->Items()->Add(item);
  item->SetAction(a);
  EXPECT_EQ(item->Action(), a);
  EXPECT_EQ(item->Caption(), u"&Delete");
  EXPECT_EQ(item->Hint(), u"Deletes the trace");
  HMENU h = menu->Handle();
  char16_t text[64] = {};
  GetMenuStringW(h, 0, text, 64, MF_BYPOSITION);
  EXPECT_EQ(UnicodeString(text), u"&Delete\tCtrl+Del");

  a->SetCaption(u"&Remove");
  a->SetEnabled(false);
  a->SetChecked(true);
  EXPECT_EQ(item->Caption(), u"&Remove");
  EXPECT_FALSE(item->Enabled());
  EXPECT_TRUE(item->Checked());
  GetMenuStringW(h, 0, text, 64, MF_BYPOSITION);
  EXPECT_EQ(UnicodeString(text), u"&Remove\tCtrl+Del");
  EXPECT_EQ(GetMenuState(h, 0, MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED), static_cast<UINT>(MF_GRAYED | MF_CHECKED));
  a->SetVisible(false);
  EXPECT_EQ(GetMenuItemCount(h), 0);
  a->SetVisible(true);
  a->SetEnabled(true);

  // A click runs the action with the item as its component.
  EXPECT_TRUE(menu->DispatchCommand(item->Command()));
  EXPECT_EQ(clicked, item);
  EXPECT_EQ(a->ActionComponent(), nullptr);

  // Opening the menu updates the items' actions.
  a->OnUpdate = [&](TObject*) { a->SetCaption(u"Updated"); };
  EXPECT_TRUE(menu->DispatchPopup(h));
  EXPECT_EQ(item->Caption(), u"Updated");

  // A freed action leaves the item as it was, without an action.
  delete a;
  EXPECT_EQ(item->Action(), nullptr);
  EXPECT_EQ(item->Caption(), u"Updated");
  item->Click();  // no action, no OnClick: nothing
  // A freed item leaves its action's clients.
  TAction* b = NewAction(list, u"B");
  item->SetAction(b);
  EXPECT_EQ(b->ClientCount(), 1);
  delete item;
  EXPECT_EQ(b->ClientCount(), 0);

  // An AutoCheck action toggles once per click of its item.
  TAction* grid = NewAction(list, u"Grid");
  grid->SetAutoCheck(true);
  grid->OnExecute = [](TObject*) {};
  auto* gridItem = new TMenuItem(owner.get());
  menu->Items()->Add(gridItem);
  gridItem->SetAction(grid);
  EXPECT_TRUE(gridItem->AutoCheck());
  gridItem->Click();
  EXPECT_TRUE(grid->Checked());
  EXPECT_TRUE(gridItem->Checked());
  gridItem->Click();
  EXPECT_FALSE(grid->Checked());
  EXPECT_FALSE(gridItem->Checked());

  // An action may free the item that runs it (a menu rebuilt on a click).
  TAction* rebuild = NewAction(list, u"Rebuild");
  auto* first = new TMenuItem(owner.get());
  auto* second = new TMenuItem(owner.get());
  menu->Items()->Add(first);
  menu->Items()->Add(second);
  first->SetAction(rebuild);
  second->SetAction(rebuild);
  rebuild->OnExecute = [&](TObject*) { menu->Items()->Clear(); };
  EXPECT_TRUE(menu->DispatchCommand(first->Command()));
  EXPECT_EQ(menu->Items()->Count(), 0);
  EXPECT_EQ(GetMenuItemCount(h), 0);
  EXPECT_EQ(rebuild->ClientCount(), 0);
  EXPECT_EQ(rebuild->ActionComponent(), nullptr);
}

TEST_F(ActionTest, SetActionWithCheckDefaultsKeepsWhatTheItemAlreadyHas)
{
  TAction a(nullptr);
  a.SetCaption(u"Action caption");
  a.SetHint(u"Action hint");
  a.SetImageIndex(4);
  TMenuItem item(nullptr);
  item.SetCaption(u"Own caption");
  // While the action is being loaded only what the item left at its default
  // is taken.
  item.ActionChange(&a, true);
  EXPECT_EQ(item.Caption(), u"Own caption");
  EXPECT_EQ(item.Hint(), u"Action hint");
  EXPECT_EQ(item.ImageIndex(), 4);
  item.ActionChange(&a, false);
  EXPECT_EQ(item.Caption(), u"Action caption");
}

TEST_F(ActionTest, LinkedControlFollowsItsActionAndClickRunsIt)
{
  auto* list = new TActionList(owner.get());
  TAction* a = NewAction(list, u"Filter");
  a->SetHint(u"Smooths the trace");
  a->SetChecked(true);
  TComponent* ranFor = nullptr;
  int clicks = 0;
  a->OnExecute = [&](TObject* s) { ranFor = static_cast<TAction*>(s)->ActionComponent(); };
  auto* control = new CheckProbe(owner.get());
  control->OnClick = [&](TObject*) { ++clicks; };
  control->SetAction(a);
  EXPECT_EQ(control->Action(), a);
  EXPECT_EQ(control->Caption(), u"Filter");
  EXPECT_EQ(control->Hint(), u"Smooths the trace");
  EXPECT_TRUE(control->checked);

  a->SetCaption(u"Filter on");
  a->SetEnabled(false);
  a->SetChecked(false);
  a->SetVisible(false);
  EXPECT_EQ(control->Caption(), u"Filter on");
  EXPECT_FALSE(control->Enabled());
  EXPECT_FALSE(control->checked);
  EXPECT_FALSE(control->Visible());
  a->SetEnabled(true);
  a->SetVisible(true);
  EXPECT_TRUE(control->Enabled());

  // A click runs the action (for the control), not OnClick.
  control->Click();
  EXPECT_EQ(ranFor, control);
  EXPECT_EQ(clicks, 0);
  delete a;
  EXPECT_EQ(control->Action(), nullptr);
  control->Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(control->Caption(), u"Filter on");
}

TEST_F(ActionTest, AFormsListTakesOnlyItsWindowsKeysAndNoneUnderAModalDialog)
{
  auto* formA = new TForm(owner.get());
  auto* formB = new TForm(owner.get());
  formA->Show();
  formB->Show();
  auto* list = new TActionList(formA);
  TAction* save = NewAction(list, u"Save");
  save->SetShortCut(TextToShortCut(u"Ctrl+S"));
  int runs = 0;
  save->OnExecute = [&](TObject*) { ++runs; };
  InputInjector in;
  auto press = [&](HWND focus) {
    SetActiveWindow(GetAncestor(focus, GA_ROOT));
    SetFocus(focus);
    app->ProcessMessages();
    in.Chord({VK_CONTROL}, 'S');
    app->ProcessMessages();
  };
  press(formB->Handle());
  EXPECT_EQ(runs, 0);  // another form's key
  press(formA->Handle());
  EXPECT_EQ(runs, 1);
  // A modal dialog disables the form: its keys are the dialog's.
  EnableWindow(formA->Handle(), FALSE);
  in.Chord({VK_CONTROL}, 'S');
  app->ProcessMessages();
  EXPECT_EQ(runs, 1);
  EnableWindow(formA->Handle(), TRUE);
  press(formA->Handle());
  EXPECT_EQ(runs, 2);
}

// Forms: modal showing and its result, closing with its queries and
// actions, releasing, the main form ending the program, MDI frames and
// children (z order, activation, arranging, the frame's close query),
// placement, dialog keys, the main menu's commands, the form events,
// scroll boxes and frames, and a picture of a form with controls.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "standin/InputInjector.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/TApplication.h"
#include "vcl/TMainMenu.h"
#include "vcl/TMenuItem.h"
#include "vcl/TScreen.h"
#include "win/user/Screen.h"

using namespace vcl;
using win::user::InputInjector;

namespace {

// A plain block of colour that serves as click target and key probe. A nonzero DialogCode makes it
// answer WM_GETDLGCODE itself, and a DialogKeys list makes it record the dialog keys offered to
// it. With the defaults both messages go to the base class.
class TBox : public TCustomControl {
public:
  explicit TBox(TComponent* AOwner) : TCustomControl(AOwner) { SetDefaultColor(clWhite); }
  TColor Fill = clRed;
  UINT DialogCode = 0;
  std::vector<WORD>* DialogKeys = nullptr;
  WORD AnswersKey = 0;

  void WndProc(TMessage& Message) override
  {
    if (Message.Msg == WM_GETDLGCODE && DialogCode) {
      Message.Result = DialogCode;
      return;
    }
    if (Message.Msg == CM_DIALOGKEY && DialogKeys) {
      DialogKeys->push_back(static_cast<WORD>(Message.WParam));
      // Every offered key is recorded, but only AnswersKey is marked as handled. For the others
      // the result stays as it came in, so the key can travel on.
      if (Message.WParam == AnswersKey)
        Message.Result = 1;
      return;
    }
    TCustomControl::WndProc(Message);
  }

protected:
  void Paint() override
  {
    Canvas()->Brush()->SetColor(Fill);
    Canvas()->FillRect(ClientRect());
  }
};

// A graphic control has no window of its own and is drawn as part of its parent. Its canvas starts
// at its own corner, so the ellipse runs from 0, 0 wherever the dot is placed.
class TDot : public TGraphicControl {
public:
  explicit TDot(TComponent* AOwner) : TGraphicControl(AOwner) {}
  TColor Fill = clBlue;

protected:
  void Paint() override
  {
    Canvas()->Brush()->SetColor(Fill);
    Canvas()->Ellipse(0, 0, Width(), Height());
  }
};

// A form that tells when it is freed.
class TProbeForm : public TForm {
public:
  explicit TProbeForm(TComponent* AOwner, bool* gone = nullptr) : TForm(AOwner), gone_(gone)
  {
    // Keeps the form where SetBounds puts it. Tests of the other placements set their own position
    // before showing.
    SetPosition(poDesigned);
  }
  ~TProbeForm() override
  {
    if (gone_)
      *gone_ = true;
  }

private:
  // Not owned and may be null. When given, the flag has to outlive the form, because the
  // destructor writes to it.
  bool* gone_;
};

// Each test runs with an application object of its own (main form,
// terminate) and takes it away again.
class FormTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    win::user::SetCrossProcessWindows(false);
    // Pump and MainForm work through the global Application, so it has to point at the test's own
    // object before a test body starts. The earlier one is kept for TearDown.
    saved = Application;
    app = std::make_unique<TApplication>(nullptr);
    Application = app.get();
    app->Initialize();
  }
  void TearDown() override
  {
    // The forms go while the global still points at their application. Only then is the earlier
    // one put back, and the last Pump handles messages left in the queue so the next test starts
    // without them.
    app.reset();  // with the forms it owns
    Application = saved;
    ReleaseCapture();
    Pump();
  }
  static void Pump() { Application->ProcessMessages(); }
  // Turns a point in a control into screen coordinates, which the injected clicks use.
  static POINT At(TControl* c, int x, int y)
  {
    TPoint p = c->ClientToScreen(TPoint(x, y));
    return POINT{p.X, p.Y};
  }
  template <class T = TProbeForm>
  T* MainForm()
  {
    T* f = nullptr;
    // The form class comes from the type of the pointer, which CreateForm fills in. The first form
    // created this way becomes the application's main form.
    Application->CreateForm(f);
    f->SetBounds(50, 50, 400, 300);
    return f;
  }
  TApplication* saved = nullptr;
  std::unique_ptr<TApplication> app;
  InputInjector input;
};

TEST_F(FormTest, ShowModalRunsUntilAResultAndDisablesTheOtherForms)
{
  TProbeForm* main = MainForm();
  main->Show();
  auto* dialog = new TProbeForm(main);
  dialog->SetBounds(100, 100, 200, 150);
  auto* ok = new TBox(dialog);
  ok->SetParent(dialog);
  ok->SetBounds(10, 10, 60, 30);
  // Starts as true, so the test also fails when the click never arrives.
  bool mainEnabledInside = true;
  ok->OnClick = [&](TObject*) {
    // Asked inside the handler, because the main form is enabled again by the time ShowModal
    // returns.
    mainEnabledInside = IsWindowEnabled(main->Handle()) != FALSE;
    dialog->SetModalResult(mrOk);
  };
  std::vector<std::string> log;
  dialog->OnShow = [&](TObject*) {
    log.push_back("show");
    // Clicked once the window is on the screen.
    PostMessageW(ok->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(ok->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  };
  dialog->OnCloseQuery = [&](TObject*, bool&) { log.push_back("query"); };
  dialog->OnClose = [&](TObject*, TCloseAction& a) { log.push_back("close " + std::to_string(a)); };
  dialog->OnHide = [&](TObject*) { log.push_back("hide"); };
  // This call blocks until a result is set, so the click that ends it has to be queued beforehand
  // by OnShow.
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_FALSE(mainEnabledInside);
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
  EXPECT_FALSE(dialog->Visible());
  EXPECT_FALSE(IsWindowVisible(dialog->Handle()));
  // Setting a result does not skip the closing steps: the query comes first, then OnClose, then
  // the hiding. The 1 is caHide, the default action.
  EXPECT_EQ(log, (std::vector<std::string>{"show", "query", "close 1", "hide"}));
  // A shown form cannot be made modal.
  dialog->Show();
  EXPECT_THROW(dialog->ShowModal(), EInvalidOperation);
}

TEST_F(FormTest, ClosingAModalFormGivesCancelUnlessTheQueryRefuses)
{
  TProbeForm* main = MainForm();
  main->Show();
  auto* dialog = new TProbeForm(main);
  int queries = 0;
  dialog->OnShow = [&](TObject*) { PostMessageW(dialog->Handle(), WM_CLOSE, 0, 0); };
  dialog->OnCloseQuery = [&](TObject*, bool& can) {
    // The first close is refused; the dialog stays and is closed again.
    can = ++queries > 1;
    // Without a second WM_CLOSE the modal loop would wait forever. The first query counts to 1 and
    // refuses, the second counts to 2 and agrees.
    if (!can)
      PostMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
  };
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(queries, 2);
  // OnClose with caNone keeps it open as well.
  int closes = 0;
  dialog->OnCloseQuery = nullptr;
  dialog->OnShow = [&](TObject*) { PostMessageW(dialog->Handle(), WM_CLOSE, 0, 0); };
  dialog->OnClose = [&](TObject*, TCloseAction& a) {
    // The first close is turned down, its result is cleared and another WM_CLOSE is queued. The
    // second keeps the default action and ends the loop with mrCancel.
    if (++closes == 1) {
      a = caNone;
      dialog->SetModalResult(mrNone);
      PostMessageW(dialog->Handle(), WM_APP, 0, 0);
      PostMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
    }
  };
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(closes, 2);
}

// One close action and what it should do. The visible and minimized columns are compared right
// after Close and only for forms that stay; freed is compared once the messages have been handled.
struct CloseCase {
  const char* name;
  TCloseAction action;
  bool visibleAfter;
  bool minimizedAfter;
  bool freed;
};

TEST_F(FormTest, TheCloseActionDecidesWhatHappensToTheForm)
{
  const CloseCase cases[] = {
      {"hide", caHide, false, false, false},
      {"none", caNone, true, false, false},
      {"minimize", caMinimize, true, true, false},
      {"free", caFree, false, false, true},
  };
  MainForm()->Show();
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    bool gone = false;
    int destroys = 0;
    // No owner, so nothing else frees the form: either caFree does it or the delete at the end of
    // the round.
    auto* f = new TProbeForm(nullptr, &gone);
    f->SetBounds(10, 10, 200, 100);
    f->OnClose = [&](TObject*, TCloseAction& a) {
      EXPECT_EQ(a, caHide);  // the default of a plain form
      a = c.action;
    };
    f->OnDestroy = [&](TObject*) { ++destroys; };
    f->Show();
    Pump();
    f->Close();
    // A freed form lives until the message being handled is done.
    EXPECT_FALSE(gone);
    if (!c.freed) {
      EXPECT_EQ(f->Visible(), c.visibleAfter);
      EXPECT_EQ(f->WindowState() == wsMinimized, c.minimizedAfter);
    }
    // Handling the waiting messages carries out the delayed freeing. The other three actions must
    // leave the form alive here.
    Pump();
    EXPECT_EQ(gone, c.freed);
    EXPECT_EQ(destroys, c.freed ? 1 : 0);
    if (!gone)
      delete f;
  }
}

TEST_F(FormTest, ClosingTheMainFormEndsTheProgramAndOnCreateRunsOnce)
{
  TProbeForm* main = MainForm();
  int creates = 0;
  // Attached after CreateForm has returned and still called, so OnCreate fires later than the
  // constructor. Showing the form again below must not repeat it.
  main->OnCreate = [&](TObject*) { ++creates; };
  EXPECT_EQ(Application->MainForm(), main);
  app->ShowMainForm = true;
  PostMessageW(app->Handle(), WM_NULL, 0, 0);
  // Run does not return while the main form is open, so the close is queued as soon as the form
  // shows.
  main->OnShow = [&](TObject*) { PostMessageW(main->Handle(), WM_CLOSE, 0, 0); };
  app->Run();  // shows the main form; its close ends the loop
  EXPECT_TRUE(app->Terminated());
  EXPECT_EQ(creates, 1);
  main->Hide();
  main->Show();
  EXPECT_EQ(creates, 1);
}

TEST_F(FormTest, ReleaseFreesTheFormAfterTheCurrentMessage)
{
  bool gone = false;
  auto* f = new TProbeForm(nullptr, &gone);
  auto* box = new TBox(f);
  box->SetParent(f);
  box->SetBounds(0, 0, 50, 50);
  box->OnClick = [&](TObject*) {
    // Deleting the form here would destroy the box whose click handler is still running. Release
    // puts that off until the message is done.
    f->Release();
    // Still usable inside the handler.
    EXPECT_FALSE(gone);
    EXPECT_EQ(box->Parent(), f);
  };
  f->Show();
  Pump();
  input.Click(At(box, 5, 5));
  Pump();
  EXPECT_TRUE(gone);
}

// Gives each test a shown MDI frame of 640 by 480 with a tool bar 30 high at the top. Tests add
// children through Child, and the one shown last is the active one.
class MdiFormTest : public FormTest {
protected:
  void SetUp() override
  {
    // The base class has to run first, since MainForm needs the test's own application.
    FormTest::SetUp();
    frame = MainForm();
    frame->SetFormStyle(fsMDIForm);
    frame->SetBounds(0, 0, 640, 480);
    toolbar = new TBox(frame);
    toolbar->SetParent(frame);
    toolbar->SetHeight(30);
    toolbar->SetAlign(alTop);
    frame->Show();
    Pump();
  }
  // Makes a child and shows it, which also activates it. The handlers keep the log pointer, so the
  // list has to outlive the child. The fixture's own log does, because TearDown frees the frame
  // and its children before the fixture is destroyed.
  TProbeForm* Child(const char16_t* name, std::vector<std::string>* log = nullptr)
  {
    auto* c = new TProbeForm(frame);
    c->SetName(name);
    c->SetFormStyle(fsMDIChild);
    c->SetBounds(0, 0, 200, 150);
    std::string n;
    // Narrows one character at a time, which is right only for plain ASCII names such as "A".
    for (const char16_t* p = name; *p; ++p)
      n += static_cast<char>(*p);
    if (log) {
      c->OnActivate = [log, n](TObject*) { log->push_back("activate " + n); };
      c->OnDeactivate = [log, n](TObject*) { log->push_back("deactivate " + n); };
    }
    c->Show();
    Pump();
    return c;
  }
  TProbeForm* frame = nullptr;
  TBox* toolbar = nullptr;
  std::vector<std::string> log;
};

TEST_F(MdiFormTest, ChildrenLiveInTheClientInZOrderWithTheActiveOneFirst)
{
  ASSERT_NE(frame->ClientHandle(), nullptr);
  // The client fills what the tool bar leaves.
  RECT cr{};
  GetWindowRect(frame->ClientHandle(), &cr);
  // GetWindowRect answers in screen coordinates. Mapped into the frame's client area, the top edge
  // can be compared directly with the tool bar's height of 30.
  MapWindowPoints(nullptr, frame->Handle(), reinterpret_cast<POINT*>(&cr), 2);
  EXPECT_EQ(cr.top, 30);
  EXPECT_EQ(cr.bottom, frame->ClientHeight());

  TProbeForm* a = Child(u"A", &log);
  TProbeForm* b = Child(u"B", &log);
  TProbeForm* c = Child(u"C", &log);
  EXPECT_EQ(GetParent(a->Handle()), frame->ClientHandle());
  EXPECT_EQ(frame->MDIChildCount(), 3);
  // Showing a child puts it in front, so the list runs C, B, A, the reverse of the order of
  // creation.
  EXPECT_EQ(frame->MDIChildren(0), c);
  EXPECT_EQ(frame->MDIChildren(2), a);
  EXPECT_THROW(frame->MDIChildren(3), EListError);
  EXPECT_EQ(frame->ActiveMDIChild(), c);
  // On each switch the child that loses the focus hears of it before the new one is activated.
  EXPECT_EQ(log, (std::vector<std::string>{"activate A", "deactivate A", "activate B", "deactivate B", "activate C"}));
  log.clear();
  frame->Next();
  EXPECT_EQ(frame->ActiveMDIChild(), b);
  EXPECT_EQ(log, (std::vector<std::string>{"deactivate C", "activate B"}));
  frame->Previous();
  EXPECT_EQ(frame->ActiveMDIChild(), c);
  // A click on a child, or on a control in it, activates it.
  a->BringToFront();
  // The children overlap at the same place, so a has to lie in front for the click to land on it.
  input.Click(At(a, 5, 5));
  Pump();
  EXPECT_EQ(frame->ActiveMDIChild(), a);
  EXPECT_EQ(frame->MDIChildren(0), a);
  auto* inB = new TBox(b);
  inB->SetParent(b);
  inB->SetBounds(0, 0, 40, 40);
  b->BringToFront();
  Pump();
  input.Click(At(inB, 5, 5));
  Pump();
  EXPECT_EQ(frame->ActiveMDIChild(), b);
}

// The MDI keys work the children from the main form's message loop:
// Ctrl+F6 goes to the next child, Ctrl+Shift+F6 back.
TEST_F(MdiFormTest, CtrlF6SwitchesTheChildren)
{
  TProbeForm* a = Child(u"A");
  TProbeForm* b = Child(u"B");
  TProbeForm* c = Child(u"C");
  ASSERT_EQ(frame->ActiveMDIChild(), c);
  SetFocus(c->Handle());
  Pump();
  // From C, B, A each step sends the child it leaves to the back: B, A, C, then A, C, B, then C,
  // B, A again. Were C only one place behind B, the second press would return to C instead of
  // reaching A.
  const TProbeForm* order[] = {b, a, c};
  for (const TProbeForm* expected : order) {
    input.Chord({VK_CONTROL}, VK_F6);
    Pump();
    EXPECT_EQ(frame->ActiveMDIChild(), expected);
  }
  input.Chord({VK_CONTROL, VK_SHIFT}, VK_F6);
  Pump();
  EXPECT_EQ(frame->ActiveMDIChild(), a);
}

TEST_F(MdiFormTest, CascadeAndTileArrangeTheChildren)
{
  TProbeForm* a = Child(u"A");
  TProbeForm* b = Child(u"B");
  frame->Cascade();
  // Each cascaded child moves right and down by one caption and one frame, so the caption of the
  // child behind stays visible.
  int d = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  EXPECT_EQ(a->Left(), 0);
  EXPECT_EQ(a->Top(), 0);
  EXPECT_EQ(b->Left(), d);
  EXPECT_EQ(b->Top(), d);
  RECT client{};
  GetClientRect(frame->ClientHandle(), &client);
  EXPECT_EQ(b->Left() + b->Width(), client.right);
  frame->TileMode = tbVertical;
  frame->Tile();
  // Two children tiled vertically share the width in halves at full height. B was shown last and
  // takes the left half.
  EXPECT_EQ(b->Left(), 0);  // the active one first
  EXPECT_EQ(a->Left(), client.right / 2);
  EXPECT_EQ(a->Height(), client.bottom);
}

TEST_F(MdiFormTest, TheFrameAsksEveryChildInZOrderAndStopsAtARefusal)
{
  TProbeForm* a = Child(u"A");
  TProbeForm* b = Child(u"B");
  bool bAgrees = false;
  // Leaves the flag alone, so A agrees: a query is accepted unless a handler refuses it.
  a->OnCloseQuery = [&](TObject*, bool&) { log.push_back("A"); };
  b->OnCloseQuery = [&](TObject*, bool& can) {
    log.push_back("B");
    can = bAgrees;
  };
  frame->OnCloseQuery = [&](TObject*, bool&) { log.push_back("frame"); };
  EXPECT_FALSE(frame->CloseQuery());
  // B lies in front and is asked first. Its refusal ends the round, so neither A nor the frame's
  // own handler is called.
  EXPECT_EQ(log, (std::vector<std::string>{"B"}));
  log.clear();
  bAgrees = true;
  EXPECT_TRUE(frame->CloseQuery());
  EXPECT_EQ(log, (std::vector<std::string>{"B", "A", "frame"}));
  // Through Close: a refusal keeps the program running.
  bAgrees = false;
  // The frame is the main form, so a close that went through would end the application.
  frame->Close();
  Pump();
  EXPECT_FALSE(app->Terminated());
}

TEST_F(MdiFormTest, AClosedChildMinimisesByDefaultOrIsFreed)
{
  TProbeForm* a = Child(u"A");
  bool bGone = false;
  // Made by hand instead of through Child, because this one needs the flag that tells when it is
  // freed.
  auto* b = new TProbeForm(frame, &bGone);
  b->SetFormStyle(fsMDIChild);
  b->Show();
  Pump();
  b->OnClose = [](TObject*, TCloseAction& act) {
    // The default for an MDI child is to minimize, where a plain form starts with caHide.
    EXPECT_EQ(act, caMinimize);
    act = caFree;
  };
  b->Close();
  Pump();
  EXPECT_TRUE(bGone);
  EXPECT_EQ(frame->MDIChildCount(), 1);
  EXPECT_EQ(frame->ActiveMDIChild(), a);
  a->Close();
  EXPECT_EQ(a->WindowState(), wsMinimized);
  // MDI children cannot be hidden.
  EXPECT_THROW(a->Hide(), EInvalidOperation);
}

TEST_F(FormTest, PositionCentresOnTheScreenTheMainFormOrTheOwner)
{
  TProbeForm* main = MainForm();
  main->SetBounds(40, 60, 400, 300);
  main->Show();
  auto* screenCentred = new TProbeForm(main);
  // Starts at 0, 0, so a placement that did nothing would show. The size stays as set and only the
  // corner moves.
  screenCentred->SetBounds(0, 0, 200, 100);
  screenCentred->SetPosition(poScreenCenter);
  screenCentred->Show();
  EXPECT_EQ(screenCentred->Left(), (Screen->Width() - 200) / 2);
  EXPECT_EQ(screenCentred->Top(), (Screen->Height() - 100) / 2);
  auto* mainCentred = new TProbeForm(main);
  mainCentred->SetBounds(0, 0, 200, 100);
  mainCentred->SetPosition(poMainFormCenter);
  mainCentred->Show();
  // Half of the spare room on each side: 40 + 100 = 140 across, and 60 + 100 = 160 down on the
  // next line.
  EXPECT_EQ(mainCentred->Left(), 40 + (400 - 200) / 2);
  EXPECT_EQ(mainCentred->Top(), 60 + (300 - 100) / 2);
  auto* owner = new TProbeForm(main);
  owner->SetBounds(300, 200, 300, 300);
  owner->Show();
  auto* ownerCentred = new TProbeForm(owner);
  ownerCentred->SetBounds(0, 0, 100, 100);
  ownerCentred->SetPosition(poOwnerFormCenter);
  ownerCentred->Show();
  // Centred on its owner and not on the main form: 300 + (300 - 100) / 2 = 400 across and 200 +
  // 100 = 300 down.
  EXPECT_EQ(ownerCentred->Left(), 400);
  EXPECT_EQ(ownerCentred->Top(), 300);
}

TEST_F(FormTest, EnterAndEscapeGoToTheControlsUnlessTheFocusedOneWantsThem)
{
  TProbeForm* f = MainForm();
  std::vector<WORD> keys;
  auto* focused = new TBox(f);
  focused->SetParent(f);
  focused->SetBounds(0, 0, 50, 50);
  focused->SetTabStop(true);
  auto* defaultButton = new TBox(f);
  defaultButton->SetParent(f);
  defaultButton->SetBounds(60, 0, 50, 50);
  // This box never has the focus. It sees Enter and Escape only because dialog keys are offered to
  // the form's controls before the focused one gets them.
  defaultButton->DialogKeys = &keys;
  defaultButton->AnswersKey = VK_RETURN;
  std::vector<WORD> ownKeys;
  focused->OnKeyDown = [&](TObject*, WORD& k, TShiftState) { ownKeys.push_back(k); };
  f->Show();
  Pump();
  focused->SetFocus();
  input.Key(VK_RETURN);
  input.Key(VK_ESCAPE);
  Pump();
  EXPECT_EQ(keys, (std::vector<WORD>{VK_RETURN, VK_ESCAPE}));
  // Answered (Enter) the key is done; unanswered (Escape) the control
  // gets it.
  EXPECT_EQ(ownKeys, (std::vector<WORD>{VK_ESCAPE}));
  keys.clear();
  ownKeys.clear();
  // The focused control now claims all keys, so Enter reaches it directly and the other box is not
  // asked, although it would answer.
  focused->DialogCode = DLGC_WANTALLKEYS;
  input.Key(VK_RETURN);
  Pump();
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(ownKeys, (std::vector<WORD>{VK_RETURN}));
}

TEST_F(FormTest, TheMainMenuGetsItsCommandsAndShortCuts)
{
  TProbeForm* f = MainForm();
  auto* menu = new TMainMenu(f);
  auto* file = new TMenuItem(menu);
  file->SetCaption(u"&File");
  menu->Items()->Add(file);
  auto* open = new TMenuItem(menu);
  open->SetCaption(u"&Open");
  open->SetShortCut(ShortCut('O', TShiftState{ssCtrl}));
  file->Add(open);
  int opens = 0;
  open->OnClick = [&](TObject*) { ++opens; };
  f->SetMenu(menu);
  f->Show();
  Pump();
  EXPECT_EQ(GetMenu(f->Handle()), menu->Handle());
  // The message Windows sends for a menu choice: the command id in the low word and 0 in the high
  // word. The chord below reaches the same handler through the message loop.
  SendMessageW(f->Handle(), WM_COMMAND, MAKEWPARAM(open->Command(), 0), 0);
  EXPECT_EQ(opens, 1);
  input.Chord({VK_CONTROL}, 'O');
  Pump();
  EXPECT_EQ(opens, 2);
  // The form's window goes before the menu: the menu keeps its handle.
  HMENU kept = menu->Handle();
  // Windows destroys a menu together with the window it is attached to, so the menu has to be
  // detached for its handle to live on.
  f->SetMenu(nullptr);
  EXPECT_EQ(GetMenu(f->Handle()), nullptr);
  EXPECT_TRUE(IsMenu(kept));
}

TEST_F(FormTest, ActivationMovesBetweenFormsWithTheirEvents)
{
  TProbeForm* one = MainForm();
  auto* two = new TProbeForm(one);
  two->SetBounds(300, 300, 200, 100);
  std::vector<std::string> log;
  one->OnActivate = [&](TObject*) { log.push_back("activate one"); };
  one->OnDeactivate = [&](TObject*) { log.push_back("deactivate one"); };
  two->OnActivate = [&](TObject*) { log.push_back("activate two"); };
  one->Show();
  Pump();
  EXPECT_EQ(Screen->ActiveForm(), one);
  two->Show();
  Pump();
  EXPECT_EQ(Screen->ActiveForm(), two);
  EXPECT_TRUE(two->Active());
  EXPECT_FALSE(one->Active());
  // The first form is told it lost the activation before the second hears that it gained it.
  EXPECT_EQ(log, (std::vector<std::string>{"activate one", "deactivate one", "activate two"}));
}

TEST_F(FormTest, AScrollBoxScrollsOverItsChildren)
{
  TProbeForm* f = MainForm();
  auto* box = new TScrollBox(f);
  box->SetParent(f);
  box->SetBounds(0, 0, 200, 150);
  auto* far = new TBox(f);
  // The form owns the control, but the scroll box is its parent, and it is the parent that moves
  // it.
  far->SetParent(box);
  far->SetBounds(300, 400, 50, 50);
  f->Show();
  Pump();
  int clientH = box->ClientHeight();
  // The range reaches the far edge of the furthest child: 300 + 50 = 350 across and 400 + 50 = 450
  // down. Both exceed the box of 200 by 150.
  EXPECT_EQ(box->HorzScrollBar()->Range(), 350);
  EXPECT_EQ(box->VertScrollBar()->Range(), 450);
  EXPECT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
  box->VertScrollBar()->SetPosition(100);
  // Scrolling moves the child itself: 400 - 100 = 300.
  EXPECT_EQ(far->Top(), 300);
  // Past the end it stops at the last position.
  box->VertScrollBar()->SetPosition(10000);
  // At the last position the end of the range meets the bottom of the client area, so the client
  // height is taken off the 450.
  EXPECT_EQ(box->VertScrollBar()->Position(), 450 - clientH);
  box->VertScrollBar()->SetPosition(0);
  box->ScrollInView(far);
  EXPECT_GE(far->Top(), 0);
  EXPECT_LE(far->Top() + far->Height(), clientH);
  EXPECT_LE(far->Left() + far->Width(), box->ClientWidth());
  // The bar's own messages scroll too.
  int before = far->Top();
  SendMessageW(box->Handle(), WM_VSCROLL, SB_LINEUP, 0);
  // A line up lowers the position by one increment, so the child moves down by the same amount.
  EXPECT_EQ(far->Top(), before + box->VertScrollBar()->Increment);
}

TEST_F(FormTest, AFrameHoldsItsControlsOnAForm)
{
  TProbeForm* f = MainForm();
  // Sets the client area and not the outer size, so the rectangles below do not depend on borders
  // or caption.
  f->SetClientWidth(300);
  f->SetClientHeight(200);
  auto* frameCtl = new TFrame(f);
  frameCtl->SetParent(f);
  frameCtl->SetAlign(alClient);
  auto* inner = new TBox(frameCtl);
  inner->SetParent(frameCtl);
  inner->SetAlign(alBottom);
  inner->SetHeight(20);
  f->Show();
  Pump();
  EXPECT_EQ(frameCtl->BoundsRect(), Rect(0, 0, 300, 200));
  // The bottom 20 of the frame's 200 rows, so it starts at 180.
  EXPECT_EQ(inner->BoundsRect(), Rect(0, 180, 300, 200));
  EXPECT_EQ(GetParentForm(inner), f);
  // The frame was given no colour of its own and shows the one of the form it lies on.
  EXPECT_EQ(frameCtl->Color(), f->Color());
}

TEST_F(FormTest, APictureOfAFormWithControls)
{
  TProbeForm* f = MainForm();
  f->SetBorderStyle(bsSingle);
  f->SetText(u"Controls");
  f->SetClientWidth(320);
  f->SetClientHeight(200);
  f->SetColor(clSilver);
  auto* top = new TBox(f);
  top->SetParent(f);
  top->SetHeight(30);
  top->SetAlign(alTop);
  top->Fill = clNavy;
  auto* left = new TBox(f);
  left->SetParent(f);
  left->SetWidth(60);
  left->SetAlign(alLeft);
  left->Fill = clTeal;
  auto* dot = new TDot(f);
  dot->SetParent(f);
  dot->SetBounds(120, 80, 60, 60);
  dot->Fill = clYellow;
  f->OnPaint = [&](TObject*) {
    // A clear brush draws the text without filling the background behind it.
    f->Canvas()->Brush()->SetStyle(bsClear);
    f->Canvas()->TextOut(80, 160, u"form text");
  };
  f->Show();
  Pump();
  f->Repaint();
  // The picture goes below the build folder when the variable is set, otherwise below the current
  // folder.
  const char* bin = std::getenv("PROJECT_BINARY_DIR");
  std::filesystem::path dir = std::filesystem::path(bin ? bin : ".") / "artifacts";
  std::filesystem::create_directories(dir);
  std::filesystem::path png = dir / "vcl_form.png";
  ASSERT_TRUE(win::user::SaveWindowToPng(f->Handle(), png.string().c_str()));
  EXPECT_GT(std::filesystem::file_size(png), 500u);
  // The composed window: the form with its child windows over it.
  HBITMAP shot = win::user::ComposeWindow(f->Handle());
  ASSERT_NE(shot, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, shot);
  RECT wr{};
  GetWindowRect(f->Handle(), &wr);
  TPoint origin = f->ClientOrigin();
  // The bitmap covers the whole window with border and caption. Adding the distance from the
  // window's corner to the client origin lets the checks use client coordinates.
  auto pixel = [&](int x, int y) { return GetPixel(dc, origin.X - wr.left + x, origin.Y - wr.top + y); };
  EXPECT_EQ(pixel(100, 10), RGB(0, 0, 128));     // the top box
  EXPECT_EQ(pixel(10, 100), RGB(0, 128, 128));   // the left box
  // The dot is 60 wide and high from 120, 80, so its middle is at 150, 110.
  EXPECT_EQ(pixel(150, 110), RGB(255, 255, 0));  // the dot's middle
  // No control or text reaches this point, so the form's own silver shows.
  EXPECT_EQ(pixel(300, 190), RGB(192, 192, 192));
  // A bitmap cannot be deleted while it is selected into a device context, so the old object goes
  // back first.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(shot);
}

}  // namespace

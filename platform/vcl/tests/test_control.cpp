// The control tree: owners and parents, windows made on demand over the
// library's and the system's classes, reflected notifications, alignment
// and anchors, mouse and key events through real input, focus and tab
// order, graphic controls painted and hit-tested by their parent, fonts
// and colours from the parent, hints, cursors, pop-up menus and actions.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "standin/InputInjector.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/TAction.h"
#include "vcl/TApplication.h"
#include "vcl/TPopupMenu.h"
#include "vcl/TScreen.h"
#include "win/user/Screen.h"

using namespace vcl;
using win::user::InputInjector;

namespace {

// UnicodeString counts its characters from 1, so the loop runs from 1 to Length() inclusive. Each
// character is cut to one byte, so only ASCII text comes through intact, which suffices for the
// control names the tests log.
std::string Narrow(const UnicodeString& s)
{
  std::string out;
  for (int i = 1; i <= s.Length(); ++i)
    out += static_cast<char>(s[i]);
  return out;
}

// A windowed control of the library's own class that paints itself.
class TBox : public TCustomControl {
public:
  explicit TBox(TComponent* AOwner) : TCustomControl(AOwner) { SetDefaultColor(clWhite); }
  TColor Fill = clRed;
  int Paints = 0;
  // The log belongs to the test and several boxes can share one, so the order of focus changes
  // across controls can be checked. Null means nothing is logged.
  std::vector<std::string>* Events = nullptr;
  // Set by the destructor, so a test can tell that the object has gone without touching the dead
  // pointer.
  bool* Gone = nullptr;
  ~TBox() override
  {
    if (Gone)
      *Gone = true;
  }

protected:
  void Paint() override
  {
    ++Paints;
    Canvas()->Brush()->SetColor(Fill);
    Canvas()->FillRect(ClientRect());
  }
  // The entry is written before the inherited call, so the log keeps the order in which controls
  // were notified, whatever the inherited handler sets off.
  void DoEnter() override
  {
    if (Events)
      Events->push_back("enter " + Narrow(Name()));
    TCustomControl::DoEnter();
  }
  void DoExit() override
  {
    if (Events)
      Events->push_back("exit " + Narrow(Name()));
    TCustomControl::DoExit();
  }
};

// A control without a window.
class TDot : public TGraphicControl {
public:
  explicit TDot(TComponent* AOwner) : TGraphicControl(AOwner) {}
  TColor Fill = clBlue;
  bool* Gone = nullptr;
  ~TDot() override
  {
    if (Gone)
      *Gone = true;
  }

protected:
  void Paint() override
  {
    Canvas()->Brush()->SetColor(Fill);
    // The canvas starts at the control's own corner, not the parent's, so the rectangle begins at
    // 0,0 wherever the control lies. A dot placed at 20,20 colours the form from 20,20 on.
    Canvas()->FillRect(TRect(0, 0, Width(), Height()));
  }
};

// A control over the system's button class; it records what is reflected
// to it.
class TSysButton : public TWinControl {
public:
  explicit TSysButton(TComponent* AOwner) : TWinControl(AOwner)
  {
    // With csClickEvents left in, releasing the mouse would raise a click by itself, and
    // BN_CLICKED would raise a second one in WndProc. Taking it out leaves the notification as the
    // one source of clicks.
    SetControlStyle(ControlStyle() >> csClickEvents);
    SetTabStop(true);
  }
  std::vector<UINT> Reflected;
  // Notification codes from the high word of WParam, one for each CN_COMMAND, in the order they
  // came.
  std::vector<WORD> Codes;

  // Notes each reflected message and handles the command notifications itself.
  void WndProc(TMessage& Message) override
  {
    // A reflected message has the number of the original plus CN_BASE, so the system's messages,
    // which lie below WM_USER, land in this range.
    if (Message.Msg >= CN_BASE && Message.Msg < CN_BASE + WM_USER) {
      Reflected.push_back(Message.Msg);
      if (Message.Msg == CN_COMMAND) {
        Codes.push_back(HIWORD(Message.WParam));
        if (HIWORD(Message.WParam) == BN_CLICKED)
          Click();
        // A command ends here and does not reach the inherited handler. Other reflected messages
        // are only noted and go on, which is how CN_CTLCOLORBTN still gets its default answer, the
        // brush.
        return;
      }
    }
    TWinControl::WndProc(Message);
  }

protected:
  // The inherited call has to come first, because it fills Params. CreateSubClass then bases the
  // window class on the system's BUTTON, and the style bit is added to those already there.
  void CreateParams(TCreateParams& Params) override
  {
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, u"BUTTON");
    Params.Style |= BS_PUSHBUTTON;
  }
};

// Gives each test a fresh, still hidden form with no window yet, and an injector for mouse and
// keyboard input. Tests that need real input call ShowForm first, inject, then Pump before they
// check.
class ControlTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    win::user::SetCrossProcessWindows(false);
    // The form has no owner, so TearDown has to delete it.
    form = new TForm(nullptr);
    // With poDesigned the form stays at the bounds set below instead of being placed elsewhere
    // when it is shown.
    form->SetPosition(poDesigned);
    form->SetBorderStyle(bsSingle);
    form->SetBounds(100, 80, 420, 320);
  }
  // Deleting the form takes its windows and controls along. Pumping afterwards empties the queue,
  // so messages left over from one test do not run in the next.
  void TearDown() override
  {
    delete form;
    ReleaseCapture();
    Pump();
    if (Application) {
      // The handler may refer to locals of a test body that has already ended, so it is dropped
      // before SetHint, which could otherwise call it.
      Application->OnHint = nullptr;
      Application->SetHint(u"");
    }
  }
  // Injected input and posted messages take effect when they are processed, so the tests call this
  // between an action and its check.
  static void Pump() { Application->ProcessMessages(); }
  void ShowForm()
  {
    form->Show();
    Pump();
  }
  // Turns a point in the control's own coordinates into the screen position the injector needs. It
  // takes a TControl, so it serves controls without a window as well.
  static POINT At(TControl* c, int x, int y)
  {
    TPoint p = c->ClientToScreen(TPoint(x, y));
    return POINT{p.X, p.Y};
  }
  TForm* form = nullptr;
  InputInjector input;
};

// Sets ownership and parentage apart: four controls hang on the panel or the form by different
// ties, and deleting the panel must reach all of them.
TEST_F(ControlTest, ParentsFreeTheirChildrenAndOwnersWhatTheyOwn)
{
  bool panelGone = false, childGone = false, ownedGone = false;
  auto* panel = new TBox(form);  // owned by the form
  panel->Gone = &panelGone;
  panel->SetParent(form);
  auto* child = new TDot(nullptr);  // owned by nobody, parented by the panel
  child->Gone = &childGone;
  child->SetParent(panel);
  auto* owned = new TBox(panel);  // owned by the panel, parented by the form
  owned->Gone = &ownedGone;
  owned->SetParent(form);
  bool subGone = false;
  auto* sub = new TBox(nullptr);
  sub->Gone = &subGone;
  sub->SetParent(panel);
  // ControlCount counts by parent, not by owner: the form holds panel and owned, the panel holds
  // child and sub.
  EXPECT_EQ(form->ControlCount(), 2);
  EXPECT_EQ(panel->ControlCount(), 2);
  EXPECT_EQ(panel->Controls(0), child);
  // The indexes run from 0 to 1 here, so 2 is the first one past the end.
  EXPECT_THROW(panel->Controls(2), EListError);
  // A control may not go below its own child.
  EXPECT_THROW(panel->SetParent(sub), EInvalidOperation);
  // The refused SetParent must leave the old parent in place.
  EXPECT_EQ(panel->Parent(), form);

  // child and sub go because the panel is their parent, though nobody owns them. owned goes
  // because the panel owns it, though its parent is the form.
  delete panel;
  // The children went with their parent, the owned control with its owner;
  // all left their lists.
  EXPECT_TRUE(panelGone);
  EXPECT_TRUE(childGone);
  EXPECT_TRUE(subGone);
  EXPECT_TRUE(ownedGone);
  EXPECT_EQ(form->ControlCount(), 0);
  // The panel was the form's one component, and it must take itself off the owner's list when it
  // is deleted directly.
  EXPECT_EQ(form->ComponentCount(), 0);
}

TEST_F(ControlTest, WindowsAreMadeOnDemandParentsFirstAndGoWithTheirObjects)
{
  auto* panel = new TBox(form);
  panel->SetParent(form);
  panel->SetBounds(10, 10, 100, 50);
  auto* inner = new TBox(form);
  inner->SetParent(panel);
  // Setting parents and bounds makes no window yet.
  EXPECT_FALSE(form->HandleAllocated());
  // Asking the innermost control for its handle forces the chain: a child window needs its
  // parent's window, so the form's and the panel's are made first.
  HWND h = inner->Handle();
  EXPECT_TRUE(form->HandleAllocated());
  EXPECT_TRUE(panel->HandleAllocated());
  EXPECT_EQ(GetParent(h), panel->Handle());
  EXPECT_EQ(TWinControl::FindControl(h), inner);
  EXPECT_EQ(TWinControl::FindControl(form->Handle()), form);
  WCHAR cls[64] = {};
  GetClassNameW(h, cls, 64);
  EXPECT_EQ(std::u16string(cls), u"TBox");
  // The text lives in the window while there is one, and stays after.
  inner->SetText(u"inside");
  // Read through the system call rather than the control, to show that the text really reached the
  // window.
  WCHAR text[64] = {};
  GetWindowTextW(h, text, 64);
  EXPECT_EQ(std::u16string(text), u"inside");
  // inner is owned by the form but parented by the panel, so it goes here too. Its window must be
  // destroyed and its handle must no longer lead to an object.
  delete panel;
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(TWinControl::FindControl(h), nullptr);
  // A control with no parent window cannot have a window.
  TBox loose(nullptr);
  EXPECT_THROW(loose.Handle(), EInvalidOperation);
}

// Follows a notification full circle: the system's button tells its parent window, and the form
// hands the message back to the control object that owns the button's window.
TEST_F(ControlTest, SystemClassNotificationsComeBackToTheControlObject)
{
  auto* button = new TSysButton(form);
  button->SetParent(form);
  button->SetBounds(20, 20, 90, 30);
  button->SetText(u"Press");
  int clicks = 0;
  button->OnClick = [&](TObject* s) {
    EXPECT_EQ(s, button);
    ++clicks;
  };
  ShowForm();
  WCHAR cls[64] = {};
  GetClassNameW(button->Handle(), cls, 64);
  // The window behaves as a BUTTON but is registered under the name of the control's own type.
  EXPECT_EQ(std::u16string(cls), u"TSysButton");
  // The button window answers the click with WM_COMMAND to the form, the form returns it as
  // CN_COMMAND, and WndProc then calls Click once.
  input.Click(At(button, 10, 10));
  Pump();
  EXPECT_EQ(clicks, 1);
  ASSERT_FALSE(button->Codes.empty());
  EXPECT_EQ(button->Codes.back(), BN_CLICKED);
  // WM_CTLCOLOR* reach the control as CN_CTLCOLOR*; by default the answer
  // is the control's brush.
  HDC dc = GetDC(button->Handle());
  // Sent to the form, because that is where a system button asks for its colours. The result has
  // to travel back from the control through the form to the sender.
  LRESULT brush = SendMessageW(form->Handle(), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(button->Handle()));
  ReleaseDC(button->Handle(), dc);
  EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), button->Brush()->Handle());
  EXPECT_NE(std::find(button->Reflected.begin(), button->Reflected.end(), CN_CTLCOLORBTN), button->Reflected.end());
  // A child window the library did not make gets the default handling.
  HWND foreign = CreateWindowExW(0, u"BUTTON", u"x", WS_CHILD | WS_VISIBLE, 200, 20, 50, 20, form->Handle(),
                                 reinterpret_cast<HMENU>(77), nullptr, nullptr);
  size_t before = button->Reflected.size();
  // LParam names a window that has no control object, so the form has nobody to reflect the
  // message to and the count of the library's button must not change.
  SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(77, BN_CLICKED), reinterpret_cast<LPARAM>(foreign));
  EXPECT_EQ(button->Reflected.size(), before);
  DestroyWindow(foreign);
}

// The three vectors run in parallel: entry i of each belongs to the i-th control created.
struct AlignCase {
  const char* name;
  std::vector<TAlign> aligns;
  std::vector<TRect> start;  // designed bounds
  std::vector<TRect> expected;
};

// Tops and bottoms take their strips first, then lefts and rights, and the client control gets
// what is left. In the first case 20 and 30 go from the height, 50 and 60 from the width, which
// leaves 50,20 to 340,270. Among controls of the same kind the designed position decides, not the
// order of creation: the top designed at y 10 comes above the one at y 50.
TEST_F(ControlTest, AlignedControlsFillTheClientAreaInOrder)
{
  const AlignCase cases[] = {
      {"one of each",
       {alTop, alBottom, alLeft, alRight, alClient},
       {Bounds(0, 0, 10, 20), Bounds(0, 0, 10, 30), Bounds(0, 0, 50, 10), Bounds(0, 0, 60, 10), Bounds(0, 0, 5, 5)},
       {Rect(0, 0, 400, 20), Rect(0, 270, 400, 300), Rect(0, 20, 50, 270), Rect(340, 20, 400, 270),
        Rect(50, 20, 340, 270)}},
      {"two tops by their place",
       {alTop, alTop},
       {Bounds(0, 50, 10, 20), Bounds(0, 10, 10, 25)},
       {Rect(0, 25, 400, 45), Rect(0, 0, 400, 25)}},
      {"two lefts and a client",
       {alLeft, alClient, alLeft},
       {Bounds(100, 0, 30, 10), Bounds(0, 0, 1, 1), Bounds(5, 0, 40, 10)},
       {Rect(40, 0, 70, 300), Rect(70, 0, 400, 300), Rect(0, 0, 40, 300)}},
      {"rights from the far side",
       {alRight, alRight},
       {Bounds(300, 0, 30, 10), Bounds(350, 0, 20, 10)},
       {Rect(350, 0, 380, 300), Rect(380, 0, 400, 300)}},
  };
  form->SetClientWidth(400);
  form->SetClientHeight(300);
  // The expected rectangles are all worked out for this client size, so the cases would mean
  // nothing without it.
  ASSERT_EQ(form->ClientWidth(), 400);
  for (const AlignCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TBox*> boxes;
    // Holds alignment back until all controls are in place. Otherwise the first one would be moved
    // as soon as it was aligned, and its designed position would no longer decide the order.
    form->DisableAlign();
    for (size_t i = 0; i < c.aligns.size(); ++i) {
      auto* b = new TBox(nullptr);
      b->SetBoundsRect(c.start[i]);
      b->SetParent(form);
      b->SetAlign(c.aligns[i]);
      boxes.push_back(b);
    }
    form->EnableAlign();
    for (size_t i = 0; i < boxes.size(); ++i)
      EXPECT_EQ(boxes[i]->BoundsRect(), c.expected[i]) << i;
    // These boxes have no owner, and the next case needs an empty form, since leftovers would take
    // up space.
    for (TBox* b : boxes)
      delete b;
  }
}

TEST_F(ControlTest, AlignmentFollowsResizeVisibilityAndConstraints)
{
  form->SetClientWidth(400);
  form->SetClientHeight(300);
  auto* top = new TBox(form);
  top->SetParent(form);
  top->SetHeight(40);
  top->SetAlign(alTop);
  auto* client = new TBox(form);
  client->SetParent(form);
  client->SetAlign(alClient);
  // The client control starts below the 40 pixels of the top one.
  EXPECT_EQ(client->BoundsRect(), Rect(0, 40, 400, 300));
  top->Hide();
  // A hidden control gives up its strip, and the client control takes the whole area at once.
  EXPECT_EQ(client->BoundsRect(), Rect(0, 0, 400, 300));
  top->Show();
  // The limit cuts the present height from 40 to 25 straight away and realigns the neighbours,
  // without any resize from outside.
  top->Constraints()->SetMaxHeight(25);
  EXPECT_EQ(top->Height(), 25);
  EXPECT_EQ(client->BoundsRect(), Rect(0, 25, 400, 300));
  form->SetClientWidth(500);
  EXPECT_EQ(top->Width(), 500);
  EXPECT_EQ(client->Width(), 500);
}

struct AnchorCase {
  const char* name;
  TAnchors anchors;
  TRect expected;  // after the client area grows from 400x300 to 500x360
};

// The client area grows by 100 across and 60 down. A control tied to one side keeps its size and
// its distance from that side, while one tied to both opposite sides stretches. With right only, x
// goes from 100 to 200; with left and right, the width goes from 80 to 180; with top and bottom,
// the height goes from 40 to 100.
TEST_F(ControlTest, AnchorsKeepDistancesWhenTheParentIsResized)
{
  const AnchorCase cases[] = {
      {"left top", TAnchors{akLeft, akTop}, Bounds(100, 50, 80, 40)},
      {"right top", TAnchors{akRight, akTop}, Bounds(200, 50, 80, 40)},
      {"left right", TAnchors{akLeft, akTop, akRight}, Bounds(100, 50, 180, 40)},
      {"all four", TAnchors{akLeft, akTop, akRight, akBottom}, Bounds(100, 50, 180, 100)},
      {"right bottom", TAnchors{akRight, akBottom}, Bounds(200, 110, 80, 40)},
      // Without either side the centre keeps its proportion:
      // 140*500/400-40 and 70*360/300-20.
      {"none", TAnchors{}, Bounds(135, 64, 80, 40)},
  };
  for (const AnchorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The first size must be in force before the box is parented, because the expected distances
    // are measured from it.
    form->SetClientWidth(400);
    form->SetClientHeight(300);
    auto* b = new TBox(nullptr);
    b->SetBounds(100, 50, 80, 40);
    b->SetAnchors(c.anchors);
    b->SetParent(form);
    form->SetClientWidth(500);
    form->SetClientHeight(360);
    EXPECT_EQ(b->BoundsRect(), c.expected);
    // Back to the first size: back to the first place.
    form->SetClientWidth(400);
    form->SetClientHeight(300);
    // Width and height change in separate steps, so this also shows that the steps in between
    // leave no rounding or drift behind.
    EXPECT_EQ(b->BoundsRect(), Bounds(100, 50, 80, 40));
    delete b;
  }
}

TEST_F(ControlTest, MouseEventsCarryButtonsShiftAndClientPositions)
{
  auto* box = new TBox(form);
  box->SetParent(form);
  box->SetBounds(30, 40, 120, 80);
  std::vector<std::string> log;
  // Entries hold the button's number, 0 for left and 1 for right, and the position in the box's
  // own coordinates, followed by the shift states of interest.
  box->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    log.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y) +
                  (s.Contains(ssDouble) ? " double" : "") + (s.Contains(ssShift) ? " shift" : ""));
  };
  box->OnMouseUp = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
    log.push_back("up " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
  };
  box->OnClick = [&](TObject*) { log.push_back("click"); };
  box->OnDblClick = [&](TObject*) { log.push_back("dblclick"); };
  ShowForm();

  input.Click(At(box, 5, 6));
  Pump();
  // As the class library does it: the click comes before the release event.
  EXPECT_EQ(log, (std::vector<std::string>{"down 0 5,6", "click", "up 0 5,6"}));
  log.clear();
  input.KeyDown(VK_SHIFT);
  // The right button gives a press and a release but no click. Shift is held during both, but only
  // the press handler logs it.
  input.Click(At(box, 7, 8), InputInjector::Button::Right);
  input.KeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"down 1 7,8 shift", "up 1 7,8"}));
  log.clear();
  // The first press and release give the usual three entries. The second press gives dblclick and
  // then a down marked as double.
  input.DoubleClick(At(box, 9, 9));
  Pump();
  // The second press is the double click, and its release no click.
  EXPECT_EQ(log,
            (std::vector<std::string>{"down 0 9,9", "click", "up 0 9,9", "dblclick", "down 0 9,9 double", "up 0 9,9"}));
}

TEST_F(ControlTest, TheMouseIsCapturedWhileTheButtonIsDown)
{
  auto* box = new TBox(form);
  box->SetParent(form);
  box->SetBounds(30, 40, 120, 80);
  std::vector<std::string> log;
  box->OnMouseMove = [&](TObject*, TShiftState s, int x, int y) {
    // Moves without the left button are left out, so the move that brings the mouse to 10,10
    // before the press does not appear in the log.
    if (s.Contains(ssLeft))
      log.push_back("drag " + std::to_string(x) + "," + std::to_string(y));
  };
  box->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  box->OnClick = [&](TObject*) { log.push_back("click"); };
  ShowForm();
  input.MouseMove(At(box, 10, 10));
  input.MouseDown();
  Pump();
  EXPECT_TRUE(box->MouseCapture());
  // The box is only 120 wide, so x 200 lies over the form. Capture still sends the move to the
  // box, in the box's coordinates.
  input.MouseMove(At(box, 200, 10));  // outside the box
  input.MouseUp();
  Pump();
  EXPECT_FALSE(box->MouseCapture());
  // Released outside: the up comes to the box, but it is no click.
  EXPECT_EQ(log, (std::vector<std::string>{"drag 200,10", "up 200,10"}));
}

TEST_F(ControlTest, TheWheelGoesToTheFocusedControlAndThenItsParent)
{
  auto* box = new TBox(form);
  box->SetParent(form);
  box->SetBounds(10, 10, 50, 50);
  box->SetTabStop(true);
  int boxDelta = 0, formDelta = 0;
  bool boxHandles = true;
  // The handler's answer decides where the wheel goes next: handled set to true stops it at the
  // box, false passes it on to the parent.
  box->OnMouseWheel = [&](TObject*, TShiftState, int d, TPoint, bool& handled) {
    boxDelta += d;
    handled = boxHandles;
  };
  form->OnMouseWheel = [&](TObject*, TShiftState, int d, TPoint, bool& handled) {
    formDelta += d;
    handled = true;
  };
  ShowForm();
  box->SetFocus();
  input.Wheel(-120);
  Pump();
  EXPECT_EQ(boxDelta, -120);
  // The box took this turn, so the form must not have heard of it.
  EXPECT_EQ(formDelta, 0);
  boxHandles = false;
  input.Wheel(240);
  Pump();
  // The box still sees the second turn before passing it on, so its sum is -120 + 240 = 120, while
  // the form gets the full 240.
  EXPECT_EQ(boxDelta, 120);
  EXPECT_EQ(formDelta, 240);
}

TEST_F(ControlTest, KeysReachTheFocusedControlAndKeyPreviewSeesThemFirst)
{
  auto* box = new TBox(form);
  box->SetParent(form);
  box->SetBounds(10, 10, 50, 50);
  box->SetTabStop(true);
  std::vector<std::string> log;
  box->OnKeyDown = [&](TObject*, WORD& k, TShiftState s) {
    // Key codes are logged as numbers, so A is 65, B is 66, Q is 81 and the Control key itself is
    // 17.
    log.push_back("box down " + std::to_string(k) + (s.Contains(ssCtrl) ? " ctrl" : ""));
  };
  box->OnKeyPress = [&](TObject*, WCHAR& ch) {
    log.push_back(std::string("box char ") + static_cast<char>(ch));
    if (ch == u'x')
      ch = 0;
  };
  form->OnKeyDown = [&](TObject*, WORD& k, TShiftState) {
    log.push_back("form down " + std::to_string(k));
    if (k == 'Q')
      k = 0;  // taken by the form
  };
  ShowForm();
  box->SetFocus();
  ASSERT_TRUE(box->Focused());
  input.Key('A');
  Pump();
  // KeyPreview is still off, so the form's handler logs nothing. The key code is that of the
  // capital letter, while the character is small because Shift is up.
  EXPECT_EQ(log, (std::vector<std::string>{"box down 65", "box char a"}));
  log.clear();
  form->SetKeyPreview(true);
  // Control is a key press of its own and passes through form and box before B does. Ctrl+B then
  // makes the control character 2, not a letter.
  input.Chord({VK_CONTROL}, 'B');
  input.Key('Q');
  Pump();
  // A key the form took (Key = 0) does not reach the control; its
  // character was made before and still comes.
  EXPECT_EQ(log, (std::vector<std::string>{"form down 17", "box down 17 ctrl", "form down 66", "box down 66 ctrl",
                                           "box char \x02", "form down 81", "box char q"}));
}

TEST_F(ControlTest, TabMovesTheFocusInTabOrderWithEnterAndExit)
{
  std::vector<std::string> log;
  // Makes a focusable box that logs under its name. The tab order follows the order of creation
  // until SetTabOrder changes it.
  auto make = [&](const char16_t* name, int x) {
    auto* b = new TBox(form);
    b->SetName(name);
    b->SetParent(form);
    b->SetBounds(x, 10, 40, 40);
    b->SetTabStop(true);
    b->Events = &log;
    return b;
  };
  TBox* a = make(u"A", 10);
  TBox* b = make(u"B", 60);
  TBox* c = make(u"C", 110);
  auto* off = new TBox(form);  // no tab stop: skipped
  off->SetParent(form);
  off->SetBounds(160, 10, 40, 40);
  // Moving C to the front pushes the others back by one: A goes from 0 to 1 and B from 1 to 2.
  c->SetTabOrder(0);  // C, A, B
  EXPECT_EQ(c->TabOrder(), 0);
  EXPECT_EQ(a->TabOrder(), 1);
  ShowForm();
  c->SetFocus();
  Pump();
  // Drops what showing the form and the first SetFocus logged, so the list below starts with the
  // first Tab.
  log.clear();
  input.Key(VK_TAB);
  Pump();
  EXPECT_TRUE(a->Focused());
  input.Key(VK_TAB);
  Pump();
  EXPECT_TRUE(b->Focused());
  // From B the next in order is the box without a tab stop, so the focus passes over it and wraps
  // round to C.
  input.Key(VK_TAB);
  Pump();
  EXPECT_TRUE(c->Focused());
  // Backwards from C wraps to the end of the order, passes over the same box and reaches B.
  input.Chord({VK_SHIFT}, VK_TAB);
  Pump();
  EXPECT_TRUE(b->Focused());
  EXPECT_EQ(form->ActiveControl(), b);
  EXPECT_EQ(log, (std::vector<std::string>{"exit C", "enter A", "exit A", "enter B", "exit B", "enter C", "exit C",
                                           "enter B"}));
  // A disabled or hidden control cannot take the focus.
  a->SetEnabled(false);
  EXPECT_FALSE(a->CanFocus());
  EXPECT_THROW(a->SetFocus(), EInvalidOperation);
}

TEST_F(ControlTest, EnterAndExitGoThroughTheContainersBetween)
{
  std::vector<std::string> log;
  auto* left = new TBox(form);
  left->SetName(u"Left");
  left->SetParent(form);
  left->SetBounds(0, 0, 150, 150);
  auto* right = new TBox(form);
  right->SetName(u"Right");
  right->SetParent(form);
  right->SetBounds(200, 0, 150, 150);
  auto* l1 = new TBox(form);
  l1->SetName(u"L1");
  l1->SetParent(left);
  l1->SetBounds(5, 5, 30, 30);
  auto* r1 = new TBox(form);
  r1->SetName(u"R1");
  r1->SetParent(right);
  r1->SetBounds(5, 5, 30, 30);
  for (TBox* b : {left, right, l1, r1}) {
    b->Events = &log;
    b->SetTabStop(true);
  }
  ShowForm();
  l1->SetFocus();
  Pump();
  // A container is entered before the control inside it.
  EXPECT_EQ(log, (std::vector<std::string>{"enter Left", "enter L1"}));
  log.clear();
  r1->SetFocus();
  Pump();
  // Leaving runs from the inside out and entering from the outside in. The form contains both
  // sides, so it is not left on the way.
  EXPECT_EQ(log, (std::vector<std::string>{"exit L1", "exit Left", "enter Right", "enter R1"}));
  // Every control of the form, nested ones too, hears of the change.
  std::vector<LPARAM> heard;
  // Replacing WindowProc lets the test listen in on a single control. The message still goes on to
  // WndProc, or the control would stop working.
  l1->WindowProc = [&, l1](TMessage& m) {
    if (m.Msg == CM_FOCUSCHANGED)
      heard.push_back(m.LParam);
    l1->WndProc(m);
  };
  // r1 already has the focus, so this call changes nothing and must send no notice. Only the move
  // to left is heard.
  r1->SetFocus();
  left->SetFocus();
  Pump();
  // The pointer is cast to TControl first, so that the address compared is that of the TControl
  // part, as carried in LParam.
  EXPECT_EQ(heard, (std::vector<LPARAM>{reinterpret_cast<LPARAM>(static_cast<TControl*>(left))}));
  // The listener holds a reference to the local list, so it is replaced before the control can
  // outlive that list.
  l1->WindowProc = [l1](TMessage& m) { l1->WndProc(m); };
  // A control freed while focused is no longer the active control.
  r1->SetFocus();
  Pump();
  // r1 has the focus and goes with its parent, although the form owns it, so the form has to
  // forget it.
  delete right;
  EXPECT_EQ(form->ActiveControl(), nullptr);
}

// The two dots share the square from 50,50 to 80,80, so 60,60 tests which is on top, 25,25 hits
// only the lower one and 150,150 hits neither.
TEST_F(ControlTest, GraphicControlsArePaintedAndHitTestedByTheirParentInZOrder)
{
  form->SetColor(clWhite);
  auto* under = new TDot(form);
  under->SetParent(form);
  under->SetBounds(20, 20, 60, 60);
  under->Fill = clBlue;
  auto* over = new TDot(form);
  over->SetParent(form);
  over->SetBounds(50, 50, 60, 60);
  over->Fill = clRed;
  std::vector<std::string> clicks;
  under->OnClick = [&](TObject*) { clicks.push_back("under"); };
  over->OnClick = [&](TObject*) { clicks.push_back("over"); };
  int formClicks = 0;
  form->OnClick = [&](TObject*) { ++formClicks; };
  ShowForm();
  // Paints at once, so the pixels read below are up to date.
  form->Repaint();
  HDC dc = GetDC(form->Handle());
  EXPECT_EQ(GetPixel(dc, 25, 25), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 60, 60), RGB(255, 0, 0));  // the later one is on top
  EXPECT_EQ(GetPixel(dc, 150, 150), RGB(255, 255, 255));
  ReleaseDC(form->Handle(), dc);

  // The dots have no windows, so all three clicks arrive at the form's window. The form finds the
  // dot under the point, or takes the click itself when there is none.
  input.Click(At(form, 60, 60));
  input.Click(At(form, 25, 25));
  input.Click(At(form, 200, 200));
  Pump();
  EXPECT_EQ(clicks, (std::vector<std::string>{"over", "under"}));
  EXPECT_EQ(formClicks, 1);
  // Brought to the front, the lower one is painted and hit on top.
  under->BringToFront();
  form->Repaint();
  dc = GetDC(form->Handle());
  EXPECT_EQ(GetPixel(dc, 60, 60), RGB(0, 0, 255));
  ReleaseDC(form->Handle(), dc);
  // Hidden or disabled ones are not hit.
  under->SetEnabled(false);
  clicks.clear();
  input.Click(At(form, 60, 60));
  Pump();
  EXPECT_EQ(clicks, (std::vector<std::string>{"over"}));
  over->Hide();
  input.Click(At(form, 60, 60));
  Pump();
  // Now over is hidden and under is disabled, so neither takes the click and the list stays as it
  // was.
  EXPECT_EQ(clicks, (std::vector<std::string>{"over"}));
  // With true as the second argument the search also finds disabled controls, so it returns the
  // dot that the mouse passes over.
  EXPECT_EQ(form->ControlAtPos(TPoint(60, 60), true), under);
}

TEST_F(ControlTest, FontAndColourComeFromTheParentUntilSetOnTheControl)
{
  auto* panel = new TBox(form);
  panel->SetParent(form);
  auto* inner = new TBox(form);
  inner->SetParentColor(true);
  inner->SetParent(panel);
  form->Font()->SetName(u"DejaVu Sans");
  form->Font()->SetSize(12);
  EXPECT_EQ(panel->Font()->Name(), u"DejaVu Sans");
  EXPECT_EQ(inner->Font()->Size(), 12);
  EXPECT_TRUE(inner->ParentFont());
  // Changing any part of the control's own font cuts the tie to the parent. The values inherited
  // so far stay, so the size is still 12.
  inner->Font()->SetStyle(TFontStyles() << fsBold);
  EXPECT_FALSE(inner->ParentFont());
  form->Font()->SetSize(14);
  // The panel still follows the form, while inner keeps its own font although its parent changed.
  EXPECT_EQ(panel->Font()->Size(), 14);
  EXPECT_EQ(inner->Font()->Size(), 12);
  // Tying the font to the parent again takes over the parent's font at once, not at its next
  // change.
  inner->SetParentFont(true);
  EXPECT_EQ(inner->Font()->Size(), 14);

  panel->SetColor(clYellow);
  EXPECT_EQ(inner->Color(), clYellow);
  // The brush has to follow an inherited colour as well, since it is what the background is
  // painted with.
  EXPECT_EQ(inner->Brush()->Color(), clYellow);
  inner->SetColor(clLime);
  EXPECT_FALSE(inner->ParentColor());
  panel->SetColor(clAqua);
  EXPECT_EQ(inner->Color(), clLime);
}

TEST_F(ControlTest, TheHintUnderTheMouseBecomesTheApplicationsHint)
{
  auto* box = new TBox(form);
  box->SetParent(form);
  box->SetBounds(10, 10, 50, 50);
  // The bar splits the text: the part before it is the short hint, the part after it the long one
  // that goes to the application.
  box->SetHint(u"Short|The long text");
  auto* plain = new TBox(form);
  plain->SetParent(form);
  plain->SetBounds(100, 10, 50, 50);
  form->SetHint(u"Form hint");
  std::vector<std::u16string> hints;
  Application->OnHint = [&](TObject*) { hints.push_back(Application->Hint().c_str()); };
  int enters = 0, leaves = 0;
  box->OnMouseEnter = [&](TObject*) { ++enters; };
  box->OnMouseLeave = [&](TObject*) { ++leaves; };
  ShowForm();
  input.MouseMove(At(box, 5, 5));
  Pump();
  // A move inside the same control must bring neither a second hint nor a second enter event.
  input.MouseMove(At(box, 8, 5));
  Pump();
  // This box has no hint of its own, so its parent's is used.
  input.MouseMove(At(plain, 5, 5));
  Pump();
  EXPECT_EQ(hints, (std::vector<std::u16string>{u"The long text", u"Form hint"}));
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(leaves, 1);
  EXPECT_EQ(GetShortHint(u"Short|Long"), u"Short");
  // Without a bar the whole text serves as the long hint.
  EXPECT_EQ(GetLongHint(u"Only"), u"Only");
}

TEST_F(ControlTest, TheCursorOfTheControlUnderTheMouseIsShown)
{
  auto* box = new TBox(form);
  box->SetParent(form);
  box->SetBounds(10, 10, 50, 50);
  box->SetCursor(crHandPoint);
  auto* dot = new TDot(form);
  dot->SetParent(form);
  dot->SetBounds(100, 10, 50, 50);
  dot->SetCursor(crCross);
  ShowForm();
  input.MouseMove(At(box, 5, 5));
  Pump();
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint));
  // The dot has no window, so the form's window has to look up the dot under the mouse and show
  // its cursor.
  input.MouseMove(At(dot, 5, 5));
  Pump();
  EXPECT_EQ(GetCursor(), Screen->Cursors(crCross));
  // The screen's cursor wins while set.
  Screen->SetCursor(crHourGlass);
  input.MouseMove(At(box, 6, 6));
  Pump();
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHourGlass));
  // Screen is shared by all tests, so the hourglass must not stay set for the next ones.
  Screen->SetCursor(crDefault);
}

// A pop-up menu that records where it was asked to show.
class TRecordingPopup : public TPopupMenu {
public:
  using TPopupMenu::TPopupMenu;
  std::vector<TPoint> Shown;
  // The inherited method is not called, so no real menu opens and waits for a choice while the
  // test runs.
  void Popup(int X, int Y) override { Shown.push_back(TPoint(X, Y)); }
};

TEST_F(ControlTest, TheContextMenuMessageShowsThePopupMenuOfTheControlUnderTheMouse)
{
  auto* box = new TBox(form);
  box->SetParent(form);
  box->SetBounds(10, 10, 50, 50);
  auto* dot = new TDot(form);
  dot->SetParent(form);
  dot->SetBounds(100, 10, 50, 50);
  auto* boxMenu = new TRecordingPopup(form);
  auto* dotMenu = new TRecordingPopup(form);
  box->SetPopupMenu(boxMenu);
  dot->SetPopupMenu(dotMenu);
  ShowForm();
  // Releasing the right button brings the context menu message. The dot has no window, so its menu
  // has to be found through the form.
  input.Click(At(box, 5, 5), InputInjector::Button::Right);
  input.Click(At(dot, 5, 5), InputInjector::Button::Right);
  Pump();
  ASSERT_EQ(boxMenu->Shown.size(), 1u);
  // The menu is asked for in screen coordinates, while the click was given in the box's own.
  EXPECT_EQ(boxMenu->Shown[0], box->ClientToScreen(TPoint(5, 5)));
  EXPECT_EQ(boxMenu->PopupComponent, box);
  ASSERT_EQ(dotMenu->Shown.size(), 1u);
  EXPECT_EQ(dotMenu->PopupComponent, dot);
  // Freed, the menu is no longer the control's.
  delete boxMenu;
  EXPECT_EQ(box->PopupMenu(), nullptr);
  // With AutoPopup off the right click must not show the menu, so the count stays at the one from
  // before.
  dotMenu->AutoPopup = false;
  input.Click(At(dot, 5, 5), InputInjector::Button::Right);
  Pump();
  EXPECT_EQ(dotMenu->Shown.size(), 1u);
}

TEST_F(ControlTest, AnActionGivesTheControlItsStateAndRunsOnClick)
{
  auto* action = new TAction(form);
  action->SetCaption(u"Do it");
  action->SetHint(u"Does it");
  int runs = 0;
  action->OnExecute = [&](TObject*) { ++runs; };
  auto* box = new TBox(form);
  box->SetParent(form);
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  box->SetAction(action);
  EXPECT_EQ(box->Action(), action);
  EXPECT_EQ(box->Caption(), u"Do it");
  EXPECT_EQ(box->Hint(), u"Does it");
  // The link stays live after SetAction, so a later change of the action reaches the control. It
  // is enabled again before the click below.
  action->SetEnabled(false);
  EXPECT_FALSE(box->Enabled());
  action->SetEnabled(true);
  box->Click();
  EXPECT_EQ(runs, 1);
  // While an action is linked, the click runs the action and not the control's own handler.
  EXPECT_EQ(clicks, 0);
  delete action;
  // Deleting the action has to clear the control's link. The handler set earlier is still there
  // and gets the next click.
  EXPECT_EQ(box->Action(), nullptr);
  box->Click();
  EXPECT_EQ(clicks, 1);
}

}  // namespace

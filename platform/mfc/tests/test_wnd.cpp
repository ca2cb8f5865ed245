// Windows of the class library: message maps, the handle map, subclassing,
// reflected notifications, the PreTranslateMessage walk and messages to
// descendants.
#include <afxcmn.h>
#include <afxwin.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "standin/clock.h"

#include "user_fixture.h"

namespace {

using usertest::Pump;

constexpr UINT WM_PROBE = WM_APP + 1;
// The derived class has no entry for this message, so an answer to it proves that the search went
// on to the base map.
constexpr UINT WM_BASEONLY = WM_APP + 2;

// One list shared by the windows of a test shows the order of calls across different objects. It
// outlives each test, so WndTest::SetUp empties it.
std::vector<std::string>& Trace()
{
  static std::vector<std::string> trace;
  return trace;
}

class CBaseProbe : public CWnd {
public:
  // The handler is not virtual. Which OnProbe runs is decided by the message map that is searched
  // first, not by C++ overriding.
  LRESULT OnProbe(WPARAM, LPARAM)
  {
    Trace().push_back("base probe");
    return 1;
  }
  LRESULT OnBaseOnly(WPARAM w, LPARAM)
  {
    Trace().push_back("base only");
    return static_cast<LRESULT>(w) * 2;
  }
  DECLARE_MESSAGE_MAP()
};

// The second name tells where the search goes on when this map has no entry, so it must be the
// direct base with a map.
BEGIN_MESSAGE_MAP(CBaseProbe, CWnd)
ON_MESSAGE(WM_PROBE, &CBaseProbe::OnProbe)
ON_MESSAGE(WM_BASEONLY, &CBaseProbe::OnBaseOnly)
END_MESSAGE_MAP()

class CProbeWnd : public CBaseProbe {
public:
  int sizeCalls = 0;
  int lastCx = 0;
  std::vector<UINT> commands;
  int destroyed = 0;
  int postNcDestroy = 0;

  LRESULT OnProbe(WPARAM w, LPARAM l)
  {
    Trace().push_back("derived probe");
    return static_cast<LRESULT>(w + l);
  }
  void OnOne() { commands.push_back(100); }
  void OnRange(UINT id) { commands.push_back(id); }
  // Records 150 if it ever runs, so its absence from commands shows that the command was stopped.
  void OnDisabledCommand() { commands.push_back(150); }
  // Runs before the command is carried out; disabling the item here makes the library drop the
  // command.
  void OnUpdateDisabled(CCmdUI* ui) { ui->Enable(FALSE); }
  void OnSize(UINT type, int cx, int cy)
  {
    ++sizeCalls;
    lastCx = cx;
    CWnd::OnSize(type, cx, cy);
  }
  void OnDestroy()
  {
    ++destroyed;
    CWnd::OnDestroy();
  }
  // The last call for a destroyed window. A heap-allocated window could delete itself here, but
  // these objects live on the stack, so it just counts.
  void PostNcDestroy() override { ++postNcDestroy; }
  DECLARE_MESSAGE_MAP()
};

// The entry for WM_PROBE hides the one in the base map. The command range includes both ends, so
// 209 still belongs to it and 210 does not.
BEGIN_MESSAGE_MAP(CProbeWnd, CBaseProbe)
ON_MESSAGE(WM_PROBE, &CProbeWnd::OnProbe)
ON_COMMAND(100, &CProbeWnd::OnOne)
ON_COMMAND_RANGE(200, 209, &CProbeWnd::OnRange)
ON_COMMAND(150, &CProbeWnd::OnDisabledCommand)
ON_UPDATE_COMMAND_UI(150, &CProbeWnd::OnUpdateDisabled)
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

class WndTest : public usertest::UserTest {
protected:
  void SetUp() override
  {
    UserTest::SetUp();
    Trace().clear();
  }
  void TearDown() override
  {
    // Temporary objects made by FromHandle stay in the map until freed, so they are dropped before
    // the base fixture cleans up.
    CWnd::DeleteTempMap();
    UserTest::TearDown();
  }
};

TEST_F(WndTest, MessageMapRunsTheMostDerivedEntryAndChainsToTheBase)
{
  CProbeWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"probe", WS_OVERLAPPED | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr));
  EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
  // Creation already went through the map (WM_SIZE with the client width).
  EXPECT_GE(wnd.sizeCalls, 1);

  // The sum 3 + 4 comes from the derived handler; the base one would have returned 1.
  EXPECT_EQ(wnd.SendMessage(WM_PROBE, 3, 4), 7);
  EXPECT_EQ(wnd.SendMessage(WM_BASEONLY, 21), 42);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"derived probe", "base only"}));

  // Posted commands wait in the queue, so nothing is recorded until Pump, and then in the order of
  // posting.
  wnd.PostMessage(WM_COMMAND, 100);
  wnd.PostMessage(WM_COMMAND, 205);
  wnd.PostMessage(WM_COMMAND, 210);  // out of the range: nobody
  wnd.PostMessage(WM_COMMAND, 150);  // its update handler disables it
  Pump();
  EXPECT_EQ(wnd.commands, (std::vector<UINT>{100, 205}));

  wnd.MoveWindow(0, 0, 300, 120);
  RECT client;
  wnd.GetClientRect(&client);
  // WM_SIZE carries the client width, which can be less than the 300 given for the whole window,
  // so the client rectangle is the measure.
  EXPECT_EQ(wnd.lastCx, client.right);

  // Destroying the window clears m_hWnd, so the handle is kept for the lookup afterwards.
  HWND h = wnd.m_hWnd;
  EXPECT_TRUE(wnd.DestroyWindow());
  EXPECT_EQ(wnd.destroyed, 1);
  EXPECT_EQ(wnd.postNcDestroy, 1);
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST_F(WndTest, TemporaryObjectsStandForWindowsWithoutOne)
{
  HWND raw = usertest::MakeTop(u"raw");
  CWnd* a = CWnd::FromHandle(raw);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_hWnd, raw);
  // The second lookup returns the same temporary object and does not make another.
  EXPECT_EQ(CWnd::FromHandle(raw), a);
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
  CString title;
  a->GetWindowText(title);
  EXPECT_EQ(title, u"raw");

  // An object attached later is the window's; freeing the temporaries
  // leaves the window alone.
  CWnd owner;
  ASSERT_TRUE(owner.Attach(raw));
  // The permanent object takes precedence over the temporary one made earlier. Once DeleteTempMap
  // has run, a dangles and must not be used.
  EXPECT_EQ(CWnd::FromHandle(raw), &owner);
  CWnd::DeleteTempMap();
  EXPECT_TRUE(IsWindow(raw));
  CWnd other;
  EXPECT_FALSE(other.Attach(raw));  // one object per window
  // Detach separates the two without destroying the window. Otherwise the destructor of owner
  // would take the window with it.
  EXPECT_EQ(owner.Detach(), raw);
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
  EXPECT_TRUE(IsWindow(raw));
  DestroyWindow(raw);
}

TEST_F(WndTest, ObjectGoneTakesItsWindow)
{
  HWND h;
  {
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"short", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    // The handle is copied out because the object is gone by the time it is checked.
    h = wnd.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

class CSubclassedButton : public CButton {
public:
  std::vector<std::string> order;
  // Called while the old window procedure is still installed. The comparison records which
  // procedure was in place, so a change of order would show as "presubclass after".
  void PreSubclassWindow() override
  {
    // Still the button's own procedure here.
    order.push_back(GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(AfxGetAfxWndProc())
                        ? "presubclass after"
                        : "presubclass before");
  }
  LRESULT OnProbe(WPARAM, LPARAM)
  {
    order.push_back("probe");
    return 5;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSubclassedButton, CButton)
ON_MESSAGE(WM_PROBE, &CSubclassedButton::OnProbe)
END_MESSAGE_MAP()

TEST_F(WndTest, SubclassingKeepsTheControlsOwnBehaviour)
{
  HWND top = usertest::MakeTop();
  // For a child window the menu parameter carries the control id, here 7, by which SubclassDlgItem
  // finds it.
  HWND check = CreateWindowExW(0, WC_BUTTONW, u"check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 5, 5, 80, 20, top,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(7)), nullptr, nullptr);
  // Kept from before the subclassing, to check that UnsubclassWindow puts back the same procedure.
  auto original = GetWindowLongPtrW(check, GWLP_WNDPROC);
  CSubclassedButton button;
  CWnd parent;
  ASSERT_TRUE(parent.Attach(top));
  ASSERT_TRUE(button.SubclassDlgItem(7, &parent));
  EXPECT_EQ(button.order, (std::vector<std::string>{"presubclass before"}));
  EXPECT_EQ(GetWindowLongPtrW(check, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(AfxGetAfxWndProc()));

  EXPECT_EQ(button.SendMessage(WM_PROBE), 5);
  // The class has no handler for the check messages, so they must pass through to the control's
  // original procedure for the state to change.
  button.SetCheck(BST_CHECKED);
  EXPECT_EQ(button.GetCheck(), BST_CHECKED);
  EXPECT_TRUE(button.IsKindOf(RUNTIME_CLASS(CButton)));
  EXPECT_TRUE(button.IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_FALSE(button.IsKindOf(RUNTIME_CLASS(CEdit)));

  EXPECT_EQ(button.UnsubclassWindow(), check);
  EXPECT_EQ(GetWindowLongPtrW(check, GWLP_WNDPROC), original);
  // With the map out of the way, the button does not know this message and answers 0 instead of 5.
  EXPECT_EQ(SendMessageW(check, WM_PROBE, 0, 0), 0);
  EXPECT_FALSE(button.SubclassDlgItem(99, &parent));  // no such item
  // Without this the destructor of parent would destroy a window that it did not create.
  parent.Detach();
}

// ------------------------------------------------------------ reflection
constexpr UINT NOTE_CHILD = 1;     // the control handles it alone
constexpr UINT NOTE_BOTH = 2;      // the control looks, then the parent
constexpr UINT NOTE_PARENT = 3;    // only the parent
constexpr UINT NOTE_DECLINED = 4;  // the control declines, nobody else has it

class CReflectingCtrl : public CWnd {
public:
  // The offsets keep three kinds of events apart in one list: notification codes are stored as
  // they are, commands from 1000 and colour requests from 2000. CTLCOLOR_EDIT, which is 1, is
  // stored as 2001.
  std::vector<UINT> seen;
  HBRUSH brush = nullptr;
  // A plain reflected entry returns nothing and counts as handled, so the parent does not see the
  // code. The result 42 marks the control as the one that answered.
  void OnChild(NMHDR* h, LRESULT* r)
  {
    seen.push_back(h->code);
    *r = 42;
  }
  BOOL OnBoth(NMHDR* h, LRESULT*)
  {
    seen.push_back(h->code);
    // FALSE from an extended entry means not handled, so the parent gets its turn after the
    // control has looked.
    return FALSE;
  }
  BOOL OnDeclined(NMHDR* h, LRESULT*)
  {
    seen.push_back(h->code);
    return FALSE;
  }
  void OnClicked() { seen.push_back(1000 + BN_CLICKED); }
  HBRUSH CtlColor(CDC*, UINT nCtlColor)
  {
    seen.push_back(2000 + nCtlColor);
    // A null brush means that the control has no answer, and the choice goes on to the default
    // colours.
    return brush;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectingCtrl, CWnd)
ON_NOTIFY_REFLECT(NOTE_CHILD, &CReflectingCtrl::OnChild)
ON_NOTIFY_REFLECT_EX(NOTE_BOTH, &CReflectingCtrl::OnBoth)
ON_NOTIFY_REFLECT_EX(NOTE_DECLINED, &CReflectingCtrl::OnDeclined)
ON_CONTROL_REFLECT(BN_CLICKED, &CReflectingCtrl::OnClicked)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CNotifiedParent : public CWnd {
public:
  std::vector<UINT> seen;
  // The result 7 tells the parent's answer from the control's 42.
  void OnNote(NMHDR* h, LRESULT* r)
  {
    seen.push_back(h->code);
    *r = 7;
  }
  void OnClicked() { seen.push_back(1000 + BN_CLICKED); }
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
  {
    // The control's answer (or the default colours) through the base.
    HBRUSH own = CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    // Recorded after the base call, which asks the control first. The brush it brings back is
    // passed on unchanged.
    seen.push_back(2000 + nCtlColor);
    return own;
  }
  DECLARE_MESSAGE_MAP()
};

// The number 12 must match the id given to the control when it is created. NOTE_CHILD is listed
// although the control takes it, so an empty parent list proves that it was stopped on the way.
BEGIN_MESSAGE_MAP(CNotifiedParent, CWnd)
ON_NOTIFY(NOTE_CHILD, 12, &CNotifiedParent::OnNote)
ON_NOTIFY(NOTE_BOTH, 12, &CNotifiedParent::OnNote)
ON_NOTIFY(NOTE_PARENT, 12, &CNotifiedParent::OnNote)
ON_BN_CLICKED(12, &CNotifiedParent::OnClicked)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST_F(WndTest, NotificationsAreOfferedToTheControlFirst)
{
  CNotifiedParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr));
  // Declared after parent, so it is destroyed first, while its parent window still exists.
  CReflectingCtrl ctrl;
  ASSERT_TRUE(ctrl.Create(nullptr, nullptr, WS_VISIBLE, CRect(10, 10, 60, 40), &parent, 12));

  auto notify = [&](UINT code) {
    // SendMessage returns only after handling, so a header on the stack is enough.
    NMHDR h{ctrl.m_hWnd, 12, code};
    return parent.SendMessage(WM_NOTIFY, 12, reinterpret_cast<LPARAM>(&h));
  };
  // Gives, for one code, the expected answer and what each side should have recorded.
  struct Case {
    UINT code;
    LRESULT result;
    std::vector<UINT> child;
    std::vector<UINT> parent;
  };
  const Case cases[] = {
      {NOTE_CHILD, 42, {NOTE_CHILD}, {}},
      {NOTE_BOTH, 7, {NOTE_BOTH}, {NOTE_BOTH}},
      {NOTE_PARENT, 7, {}, {NOTE_PARENT}},
      // Declined once, it is not offered again by the default processing.
      {NOTE_DECLINED, 0, {NOTE_DECLINED}, {}},
  };
  for (const Case& c : cases) {
    // Both lists are emptied for each case, so the comparison also catches a second delivery of
    // the same code.
    ctrl.seen.clear();
    parent.seen.clear();
    EXPECT_EQ(notify(c.code), c.result) << c.code;
    EXPECT_EQ(ctrl.seen, c.child) << c.code;
    EXPECT_EQ(parent.seen, c.parent) << c.code;
  }

  // A command from the control: the control's reflected entry takes it.
  ctrl.seen.clear();
  parent.seen.clear();
  // The low word is the control id and the high word the notification. The handle in the second
  // parameter tells the parent which control to offer the command to.
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(12, BN_CLICKED), reinterpret_cast<LPARAM>(ctrl.m_hWnd));
  EXPECT_EQ(ctrl.seen, std::vector<UINT>{1000 + BN_CLICKED});
  EXPECT_TRUE(parent.seen.empty());
}

TEST_F(WndTest, ReflectedControlColourWinsOverTheParents)
{
  CNotifiedParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr));
  CReflectingCtrl ctrl;
  ASSERT_TRUE(ctrl.Create(nullptr, nullptr, WS_VISIBLE, CRect(10, 10, 60, 40), &parent, 12));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // The colour messages carry a device context, so a memory one stands in for the control's.
  HDC dc = CreateCompatibleDC(nullptr);

  ctrl.brush = red;
  LRESULT r =
      parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(ctrl.m_hWnd));
  EXPECT_EQ(reinterpret_cast<HBRUSH>(r), red);
  EXPECT_EQ(ctrl.seen, std::vector<UINT>{2000 + CTLCOLOR_STATIC});

  // A control without a brush of its own gets the default colours, and is
  // asked only once.
  ctrl.brush = nullptr;
  ctrl.seen.clear();
  parent.seen.clear();
  r = parent.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(ctrl.m_hWnd));
  // The default brush is not known here, so the test asks only that there is one and that it is
  // not the red one.
  EXPECT_NE(reinterpret_cast<HBRUSH>(r), nullptr);
  EXPECT_NE(reinterpret_cast<HBRUSH>(r), red);
  EXPECT_EQ(ctrl.seen, std::vector<UINT>{2000 + CTLCOLOR_EDIT});
  EXPECT_EQ(parent.seen, std::vector<UINT>{2000 + CTLCOLOR_EDIT});

  DeleteDC(dc);
  // The control merely returned the brush and does not own it, so the test deletes it.
  DeleteObject(red);
}

// A control whose parent has no object: the window system's own reflection
// reaches the control's map.
TEST_F(WndTest, ControlOfAPlainParentStillGetsItsNotifications)
{
  HWND top = usertest::MakeTop();
  CReflectingCtrl ctrl;
  // No permanent object exists for this window, so FromHandle supplies a temporary one, which has
  // no map entries of its own.
  CWnd* parent = CWnd::FromHandle(top);
  ASSERT_TRUE(ctrl.Create(nullptr, nullptr, WS_VISIBLE, CRect(10, 10, 60, 40), parent, 12));
  NMHDR h{ctrl.m_hWnd, 12, NOTE_CHILD};
  EXPECT_EQ(SendMessageW(top, WM_NOTIFY, 12, reinterpret_cast<LPARAM>(&h)), 42);
  EXPECT_EQ(ctrl.seen, std::vector<UINT>{NOTE_CHILD});
}

// ------------------------------------------------------- PreTranslateMessage
class CFilterWnd : public CWnd {
public:
  std::string name;
  bool take = false;
  BOOL PreTranslateMessage(MSG* pMsg) override
  {
    Trace().push_back(name);
    // Returning TRUE claims the message and ends the walk. The name is recorded before the
    // decision, so a window that takes the message is also listed.
    return take && pMsg->message == WM_KEYDOWN;
  }
};

TEST_F(WndTest, PreTranslateWalksFromTheTargetUpToTheStopWindow)
{
  CFilterWnd top, middle, leaf;
  top.name = "top";
  middle.name = "middle";
  leaf.name = "leaf";
  ASSERT_TRUE(top.CreateEx(0, nullptr, u"top", WS_OVERLAPPED, 0, 0, 200, 150, nullptr, nullptr));
  ASSERT_TRUE(middle.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 100, 100), &top, 1));
  ASSERT_TRUE(leaf.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 50, 50), &middle, 2));
  // A window without an object in between is passed over.
  HWND plain =
      CreateWindowExW(0, usertest::kClass, u"plain", WS_CHILD, 0, 0, 10, 10, leaf.m_hWnd, nullptr, nullptr, nullptr);
  // The message is aimed at the window without an object, so the walk starts there and reaches
  // leaf as the first that can be asked.
  MSG msg{plain, WM_KEYDOWN, VK_F9, 0, 0, {0, 0}};

  // The stop window is itself asked before the walk ends, so "top" is in the list.
  EXPECT_FALSE(CWnd::WalkPreTranslateTree(top.m_hWnd, &msg));
  EXPECT_EQ(Trace(), (std::vector<std::string>{"leaf", "middle", "top"}));

  Trace().clear();
  // Stopping at middle leaves top out, although it is an ancestor.
  EXPECT_FALSE(CWnd::WalkPreTranslateTree(middle.m_hWnd, &msg));
  EXPECT_EQ(Trace(), (std::vector<std::string>{"leaf", "middle"}));

  Trace().clear();
  // The walk now ends early at middle because the message was taken, not because the stop window
  // was reached.
  middle.take = true;
  EXPECT_TRUE(CWnd::WalkPreTranslateTree(top.m_hWnd, &msg));
  EXPECT_EQ(Trace(), (std::vector<std::string>{"leaf", "middle"}));
}

class CCounterWnd : public CWnd {
public:
  // Counts deliveries over the whole test and is not reset, so the expected values below add up
  // from call to call.
  int got = 0;
  LRESULT OnProbe(WPARAM, LPARAM)
  {
    ++got;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCounterWnd, CWnd)
ON_MESSAGE(WM_PROBE, &CCounterWnd::OnProbe)
END_MESSAGE_MAP()

TEST_F(WndTest, MessagesReachEveryDescendant)
{
  CCounterWnd top, child, grandchild;
  ASSERT_TRUE(top.CreateEx(0, nullptr, u"top", WS_OVERLAPPED, 0, 0, 200, 150, nullptr, nullptr));
  ASSERT_TRUE(child.Create(nullptr, nullptr, 0, CRect(0, 0, 100, 100), &top, 1));
  ASSERT_TRUE(grandchild.Create(nullptr, nullptr, 0, CRect(0, 0, 50, 50), &child, 2));
  // Has no C++ object, so its deliveries are read from the fixture's message log.
  HWND plain = usertest::MakeChild(top.m_hWnd, 3, RECT{0, 0, 10, 10});

  usertest::ClearLog();
  // The defaults go down through all levels and include windows without objects.
  top.SendMessageToDescendants(WM_PROBE);
  EXPECT_EQ(child.got, 1);
  EXPECT_EQ(grandchild.got, 1);
  EXPECT_EQ(usertest::Messages(plain, {WM_PROBE}).size(), 1u);

  // FALSE limits the call to direct children: child rises to 2 while grandchild stays at 1.
  top.SendMessageToDescendants(WM_PROBE, 0, 0, FALSE);
  EXPECT_EQ(child.got, 2);
  EXPECT_EQ(grandchild.got, 1);

  // Only windows with objects: the plain one is left out.
  usertest::ClearLog();
  top.SendMessageToDescendants(WM_PROBE, 0, 0, TRUE, TRUE);
  EXPECT_EQ(grandchild.got, 2);
  EXPECT_TRUE(usertest::Messages(plain, {WM_PROBE}).empty());

  // The search goes below the direct children: id 2 belongs to a child of child.
  EXPECT_EQ(top.GetDescendantWindow(2), &grandchild);
  // TRUE accepts only permanent objects. The window with id 3 exists but has none, so the result
  // is null.
  EXPECT_EQ(top.GetDescendantWindow(3, TRUE), nullptr);
}

class CTimedWnd : public CWnd {
public:
  std::vector<UINT_PTR> ticks;
  void OnTimer(UINT_PTR nIDEvent)
  {
    ticks.push_back(nIDEvent);
    // A timer may be removed from inside its own handler. The other timer must keep running
    // undisturbed.
    if (nIDEvent == 2)
      KillTimer(2);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTimedWnd, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(WndTest, TimersReachOnTimerUntilKilled)
{
  // Time moves only when the test advances it, so the ticks can be counted exactly and without
  // waiting. The clock is installed before the timers are set.
  auto clock = std::make_shared<win::ManualClock>();
  win::SetClock(clock);
  CTimedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"timed", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  EXPECT_EQ(wnd.SetTimer(1, 100), 1u);
  EXPECT_EQ(wnd.SetTimer(2, 100), 2u);
  for (int i = 0; i < 3; ++i) {
    // Each turn moves one full period and then pumps, because ticks arrive as queued messages.
    clock->Advance(100);
    Pump();
  }
  // Timer 2 killed itself at its first tick; timer 1 ran on.
  EXPECT_EQ(std::count(wnd.ticks.begin(), wnd.ticks.end(), 2u), 1);
  EXPECT_EQ(std::count(wnd.ticks.begin(), wnd.ticks.end(), 1u), 3);
  EXPECT_TRUE(wnd.KillTimer(1));
  clock->Advance(500);
  Pump();
  // Three ticks of timer 1 and one of timer 2 make four. The further 500 ms add none, since both
  // are gone.
  EXPECT_EQ(wnd.ticks.size(), 4u);
  // The clock setting is global, so the manual clock is taken out before other tests run.
  win::SetClock(nullptr);
}

// Every window-message entry calls its handler with the message's
// parameters unpacked.
class CAllHandlers : public CWnd {
public:
  std::vector<std::string> got;
  void Note(const char* what) { got.push_back(what); }
  void OnPaint()
  {
    Note("paint");
    // Nothing else marks the area as painted. While it stayed invalid, the window would go on
    // asking for WM_PAINT.
    ValidateRect(nullptr);
  }
  BOOL OnEraseBkgnd(CDC* pDC)
  {
    Note(pDC != nullptr ? "erase dc" : "erase");
    return TRUE;
  }
  // The base handler is not called, since it would destroy the window and the cases after WM_CLOSE
  // could not run.
  void OnClose() { Note("close"); }
  void OnShowWindow(BOOL bShow, UINT) { Note(bShow ? "show" : "hide"); }
  void OnSetFocus(CWnd*) { Note("setfocus"); }
  void OnKillFocus(CWnd*) { Note("killfocus"); }
  // The handlers put the check of their parameters into the recorded text, so a badly unpacked
  // value appears as the shorter label and fails the comparison.
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT) { Note(nChar == VK_F9 && nRepCnt == 1 ? "keydown F9" : "keydown"); }
  void OnKeyUp(UINT nChar, UINT, UINT) { Note(nChar == VK_F9 ? "keyup F9" : "keyup"); }
  void OnChar(UINT nChar, UINT, UINT) { Note(nChar == 'a' ? "char a" : "char"); }
  // The negative y checks that coordinates are read as signed 16-bit values: -3 travels as 0xFFFD
  // and must not become 65533.
  void OnLButtonDown(UINT, CPoint p) { Note(p.x == 5 && p.y == -3 ? "ldown 5,-3" : "ldown"); }
  void OnLButtonUp(UINT, CPoint) { Note("lup"); }
  void OnLButtonDblClk(UINT, CPoint) { Note("ldbl"); }
  void OnMouseMove(UINT nFlags, CPoint) { Note(nFlags == MK_LBUTTON ? "move pressed" : "move"); }
  void OnWindowPosChanged(WINDOWPOS* wp) { Note(wp != nullptr ? "poschanged" : "poschanged null"); }
  void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT) { Note(nIDCtl == 4 ? "measure 4" : "measure"); }
  void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT) { Note(nIDCtl == 4 ? "draw 4" : "draw"); }
  void OnDestroy() { Note("destroy"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAllHandlers, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_CLOSE()
ON_WM_SHOWWINDOW()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_WINDOWPOSCHANGED()
ON_WM_MEASUREITEM()
ON_WM_DRAWITEM()
ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST_F(WndTest, WindowMessageEntriesUnpackTheirParameters)
{
  CAllHandlers wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"all", WS_POPUP, 0, 0, 80, 60, nullptr, nullptr));
  HDC dc = CreateCompatibleDC(nullptr);
  // The control id 4 is here and in the message's first parameter; the handler receives it as
  // nIDCtl.
  MEASUREITEMSTRUCT mis{ODT_BUTTON, 4, 0, 0, 0, 0};
  DRAWITEMSTRUCT dis{ODT_BUTTON, 4, 0, ODA_DRAWENTIRE, 0, nullptr, dc, RECT{0, 0, 1, 1}, 0};
  WINDOWPOS pos{wnd.m_hWnd, nullptr, 0, 0, 80, 60, 0};
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const char* expected;
  };
  // The first parameter of WM_KEYUP is the key. In the second, the low word is the repeat count of
  // 1 and the two top bits mark a key that was down and is being released.
  const Case cases[] = {
      {WM_PAINT, 0, 0, "paint"},
      {WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0, "erase dc"},
      {WM_CLOSE, 0, 0, "close"},
      {WM_SHOWWINDOW, TRUE, 0, "show"},
      {WM_SETFOCUS, 0, 0, "setfocus"},
      {WM_KILLFOCUS, 0, 0, "killfocus"},
      {WM_KEYDOWN, VK_F9, 1, "keydown F9"},
      {WM_KEYUP, VK_F9, static_cast<LPARAM>(0xC0000001u), "keyup F9"},
      {WM_CHAR, 'a', 1, "char a"},
      {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, -3), "ldown 5,-3"},
      {WM_LBUTTONUP, 0, 0, "lup"},
      {WM_LBUTTONDBLCLK, MK_LBUTTON, 0, "ldbl"},
      {WM_MOUSEMOVE, MK_LBUTTON, 0, "move pressed"},
      {WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos), "poschanged"},
      {WM_MEASUREITEM, 4, reinterpret_cast<LPARAM>(&mis), "measure 4"},
      {WM_DRAWITEM, 4, reinterpret_cast<LPARAM>(&dis), "draw 4"},
  };
  for (const Case& c : cases) {
    // Also removes what creating the window recorded, so the first case starts from an empty list.
    wnd.got.clear();
    wnd.SendMessage(c.message, c.wParam, c.lParam);
    EXPECT_EQ(wnd.got, std::vector<std::string>{c.expected}) << c.expected;
  }
  DeleteDC(dc);
  wnd.got.clear();
  // Sent last, as the window is gone afterwards. The exact comparison shows that destroying this
  // hidden window reaches no other handler here.
  wnd.DestroyWindow();
  EXPECT_EQ(wnd.got, std::vector<std::string>{"destroy"});
}

// Owner-drawn menu items are drawn and measured by their menu's object.
class CDrawnMenu : public CMenu {
public:
  std::vector<UINT> drawn;
  std::vector<UINT> measured;
  void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->itemID); }
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override
  {
    measured.push_back(mis->itemID);
    // The size is returned through the structure itself, so the sender of the message finds 40 in
    // it afterwards.
    mis->itemWidth = 40;
    mis->itemHeight = 12;
  }
};

TEST_F(WndTest, OwnerDrawnMenuItemsGoToTheirMenuObject)
{
  CWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"menus", WS_OVERLAPPED, 0, 0, 200, 150, nullptr, nullptr));
  CMenu bar;
  CDrawnMenu popup;
  ASSERT_TRUE(bar.CreateMenu());
  ASSERT_TRUE(popup.CreatePopupMenu());
  ASSERT_TRUE(popup.AppendMenu(MF_OWNERDRAW, 31));
  // For a pop-up entry the id parameter carries the submenu's handle.
  ASSERT_TRUE(bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.m_hMenu), u"Trace"));
  // The menu must be on the window before the messages are sent, because a measure request names
  // an item but no menu, and the search starts from the window's menu.
  ASSERT_TRUE(wnd.SetMenu(&bar));

  // The item is found by its id, 31, inside the pop-up; the structure has no field for the menu.
  MEASUREITEMSTRUCT mis{ODT_MENU, 0, 31, 0, 0, 0};
  wnd.SendMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
  EXPECT_EQ(popup.measured, std::vector<UINT>{31});
  EXPECT_EQ(mis.itemWidth, 40u);

  // For menus the window field holds the menu handle, so a draw request can go straight to the
  // object of that menu.
  DRAWITEMSTRUCT dis{ODT_MENU,           0, 31, ODA_DRAWENTIRE, 0, reinterpret_cast<HWND>(popup.m_hMenu), nullptr,
                     RECT{0, 0, 40, 12}, 0};
  wnd.SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
  EXPECT_EQ(popup.drawn, std::vector<UINT>{31});

  // A window destroys the menu that is still set on it, so the menu is taken off first and left to
  // its object.
  wnd.SetMenu(nullptr);
  // The pop-up's object owns its menu: the bar lets go of it first.
  ::RemoveMenu(bar.m_hMenu, 0, MF_BYPOSITION);
  wnd.DestroyWindow();
}

}  // namespace

// The multiple-document client: making and destroying children, the
// active child and its activation messages, next/previous, cascading and
// tiling, maximising, the frame's and the children's default procedures
// and the MDI keys.
#include <gtest/gtest.h>

#include <vector>

#include "standin/InputInjector.h"
#include "user_fixture.h"
#include "win/mdi.h"

using namespace usertest;

namespace {

// Children get their control ids upward from this value: the first is 0xFF00, the second 0xFF01.
constexpr UINT kFirstChild = 0xFF00;

// Builds a frame with an MDI client in it. Children are made and driven by messages to the client,
// as a program would do it, and the tests read the result back from window state and the message
// log.
class MdiTest : public UserTest {
protected:
  void SetUp() override
  {
    UserTest::SetUp();
    frame = MakeTop(u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 640, 480});
    // The handler reads the client field at each call, so until CreateWindowExW below has returned
    // it passes a null client on to DefFrameProcW.
    SetHandler(frame, [this](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT& r) {
      r = DefFrameProcW(h, client, m, w, l);
      return true;
    });
    CLIENTCREATESTRUCT ccs{nullptr, kFirstChild};
    // The 100 by 100 size is provisional, as the WM_SIZE sent below lays the client out.
    client = CreateWindowExW(0, u"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, 100, frame,
                             nullptr, nullptr, &ccs);
    ASSERT_NE(client, nullptr);
    // The frame's WM_SIZE fills its client area with the MDI client.
    SendMessageW(frame, WM_SIZE, SIZE_RESTORED, 0);
  }

  // Leaving out the position and size lets the client choose them. Returns null when the client
  // makes no child.
  HWND NewChild(const char16_t* title, int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT,
                int cy = CW_USEDEFAULT)
  {
    MDICREATESTRUCTW mcs{kClass, title, nullptr, x, y, cx, cy, 0, 0};
    HWND h = reinterpret_cast<HWND>(SendMessageW(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    // The handler can be set only once the window exists, so messages sent during WM_MDICREATE do
    // not pass through it.
    if (h)
      SetHandler(h, [](HWND hh, UINT m, WPARAM w, LPARAM l, LRESULT& r) {
        r = DefMDIChildProcW(hh, m, w, l);
        return true;
      });
    return h;
  }

  // Null when the client has no active child.
  HWND Active() { return reinterpret_cast<HWND>(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)); }

  // GW_CHILD gives the topmost child and GW_HWNDNEXT goes down from there, so the front of the
  // vector is the top of the stack.
  std::vector<HWND> ZOrder()
  {
    std::vector<HWND> out;
    for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
      out.push_back(h);
    return out;
  }

  RECT RectInClient(HWND h)
  {
    RECT r{};
    GetWindowRect(h, &r);
    // A null source window means screen coordinates. A RECT is mapped as two points, hence the
    // count of 2.
    MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  HWND frame = nullptr;
  HWND client = nullptr;
};

TEST_F(MdiTest, TheClientFillsTheFrameAndNewChildrenAreVisibleActiveAndOnTop)
{
  RECT fc{}, cr{};
  GetClientRect(frame, &fc);
  GetClientRect(client, &cr);
  EXPECT_EQ(cr.right, fc.right);
  EXPECT_EQ(cr.bottom, fc.bottom);

  HWND a = NewChild(u"a");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(GetWindowLongPtrW(a, GWL_EXSTYLE) & WS_EX_MDICHILD);
  EXPECT_EQ(GetParent(a), client);
  EXPECT_EQ(GetDlgCtrlID(a), static_cast<int>(kFirstChild));
  HWND b = NewChild(u"b");
  EXPECT_EQ(GetDlgCtrlID(b), static_cast<int>(kFirstChild + 1));
  EXPECT_TRUE(IsWindowVisible(b));
  EXPECT_EQ(Active(), b);
  // The newest child comes first, since creating it also put it on top.
  EXPECT_EQ(ZOrder(), (std::vector<HWND>{b, a}));
  // Default places cascade.
  RECT ra = RectInClient(a), rb = RectInClient(b);
  EXPECT_GT(rb.left, ra.left);
  EXPECT_GT(rb.top, ra.top);
}

TEST_F(MdiTest, ActivationTellsTheChildLosingAndTheChildGaining)
{
  HWND a = NewChild(u"a");
  HWND b = NewChild(u"b");
  // Creating the children already logged activations, and these must not be counted below.
  ClearLog();
  SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_EQ(Active(), a);
  EXPECT_EQ(ZOrder().front(), a);
  auto acts = Entries(WM_MDIACTIVATE);
  std::vector<Logged> toChildren;
  // The request to the client has the same message number as the notices to the children, so only
  // entries for the two children are kept.
  for (auto& e : acts)
    if (e.hwnd == a || e.hwnd == b)
      toChildren.push_back(e);
  ASSERT_EQ(toChildren.size(), 2u);
  // The one losing first, then the one gaining; both with (losing, gaining).
  EXPECT_EQ(toChildren[0].hwnd, b);
  EXPECT_EQ(toChildren[1].hwnd, a);
  for (auto& e : toChildren) {
    EXPECT_EQ(reinterpret_cast<HWND>(e.wParam), b);
    EXPECT_EQ(reinterpret_cast<HWND>(e.lParam), a);
  }
}

TEST_F(MdiTest, NextGoesThroughTheChildrenAndPreviousTakesTheBottomOne)
{
  HWND a = NewChild(u"a");
  HWND b = NewChild(u"b");
  HWND c = NewChild(u"c");
  ASSERT_EQ(ZOrder(), (std::vector<HWND>{c, b, a}));
  // A null wParam starts from the active child, and a zero lParam asks for the next one.
  SendMessageW(client, WM_MDINEXT, 0, 0);
  EXPECT_EQ(Active(), b);
  // The child left goes to the bottom.
  EXPECT_EQ(ZOrder(), (std::vector<HWND>{b, a, c}));
  // A nonzero lParam asks for the previous child. That is c, which the step before sent to the
  // bottom.
  SendMessageW(client, WM_MDINEXT, 0, 1);
  EXPECT_EQ(Active(), c);
}

TEST_F(MdiTest, DestroyingTheActiveChildActivatesTheNextAndCloseDestroys)
{
  HWND a = NewChild(u"a");
  HWND b = NewChild(u"b");
  SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(b), 0);
  EXPECT_FALSE(IsWindow(b));
  EXPECT_EQ(Active(), a);
  // WM_CLOSE through the child's default goes the same way.
  SendMessageW(a, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(a));
  // With the last child gone there is nothing left to activate.
  EXPECT_EQ(Active(), nullptr);
}

TEST_F(MdiTest, CascadeStacksTheChildrenWithTheTopmostMostOffset)
{
  // The starting places are scattered on purpose, so the positions checked below can come only
  // from the cascade.
  HWND a = NewChild(u"a", 50, 60, 100, 80);
  HWND b = NewChild(u"b", 10, 300, 100, 80);
  HWND c = NewChild(u"c", 200, 20, 100, 80);
  EXPECT_EQ(SendMessageW(client, WM_MDICASCADE, 0, 0), 3);
  // One cascade step is a caption plus a sizing frame, which leaves the title of the child behind
  // in view.
  int d = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  RECT ra = RectInClient(a), rb = RectInClient(b), rc = RectInClient(c);
  EXPECT_EQ(ra.left, 0);
  EXPECT_EQ(ra.top, 0);
  EXPECT_EQ(rb.left, d);
  EXPECT_EQ(rb.top, d);
  EXPECT_EQ(rc.left, 2 * d);
  EXPECT_EQ(rc.top, 2 * d);
  RECT cr{};
  GetClientRect(client, &cr);
  // The last child starts at 2 * d and still ends at the client's edge, so the cascade sets sizes
  // as well as positions.
  EXPECT_EQ(rc.right, cr.right);
  EXPECT_EQ(rc.bottom, cr.bottom);
  EXPECT_EQ(ZOrder(), (std::vector<HWND>{c, b, a}));
}

TEST_F(MdiTest, TileSharesTheClientArea)
{
  HWND a = NewChild(u"a", 5, 5, 50, 50);
  HWND b = NewChild(u"b", 9, 9, 50, 50);
  RECT cr{};
  GetClientRect(client, &cr);
  // Horizontal tiling stacks full-width rows: in a client 400 high, b would take 0 to 200 and a
  // 200 to 400.
  SendMessageW(client, WM_MDITILE, MDITILE_HORIZONTAL, 0);
  RECT ra = RectInClient(a), rb = RectInClient(b);
  // The topmost (b) takes the first place.
  EXPECT_EQ(rb.top, 0);
  EXPECT_EQ(rb.bottom, cr.bottom / 2);
  EXPECT_EQ(ra.top, cr.bottom / 2);
  EXPECT_EQ(ra.right - ra.left, cr.right);
  // Vertical tiling puts the children side by side, each with the full height.
  SendMessageW(client, WM_MDITILE, MDITILE_VERTICAL, 0);
  ra = RectInClient(a);
  rb = RectInClient(b);
  EXPECT_EQ(rb.left, 0);
  EXPECT_EQ(ra.left, cr.right / 2);
  EXPECT_EQ(ra.bottom - ra.top, cr.bottom);
}

TEST_F(MdiTest, AMaximisedChildFillsTheClientAndTheNextOneActivatedIsMaximisedToo)
{
  HWND a = NewChild(u"a", 10, 10, 100, 100);
  HWND b = NewChild(u"b", 20, 20, 100, 100);
  SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
  BOOL maximized = FALSE;
  // The optional lParam points to a BOOL that receives whether the active child is maximised.
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized))), b);
  EXPECT_TRUE(maximized);
  RECT cr{};
  GetClientRect(client, &cr);
  RECT rb = RectInClient(b);
  EXPECT_EQ(rb.right - rb.left, cr.right);
  // The maximised state moves with the activation: a takes it over and b is restored.
  SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_TRUE(IsZoomed(a));
  EXPECT_FALSE(IsZoomed(b));
  SendMessageW(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_FALSE(IsZoomed(a));
  RECT ra = RectInClient(a);
  // Restoring brings back the left edge given at creation, so being maximised did not overwrite
  // it.
  EXPECT_EQ(ra.left, 10);
}

TEST_F(MdiTest, FrameDefaultActivatesAChildByItsWindowMenuCommand)
{
  HWND a = NewChild(u"a");
  HWND b = NewChild(u"b");
  ASSERT_EQ(Active(), b);
  // The low word of wParam is the id of child a, and DefFrameProcW turns that id into an
  // activation.
  SendMessageW(frame, WM_COMMAND, MAKEWPARAM(kFirstChild, 0), 0);
  EXPECT_EQ(Active(), a);
}

TEST_F(MdiTest, ControlF6MovesToTheNextChildAndControlF4ClosesTheActiveOne)
{
  HWND a = NewChild(u"a");
  HWND b = NewChild(u"b");
  win::user::InputInjector input;
  // The keys must reach this thread's windows, so the frame is brought to the foreground first.
  SetForegroundWindow(frame);
  input.KeyDown(VK_CONTROL);
  input.KeyDown(VK_F6);
  MSG msg{};
  bool translated = false;
  // Pump is not enough here: each message has to be offered to the MDI accelerator before it is
  // dispatched. Ctrl stays down until both keys have been handled, because the accelerator depends
  // on it.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_F6)
      translated = TranslateMDISysAccel(client, &msg) != FALSE;
    // Once F6 is translated, key-down messages are no longer dispatched, while other messages
    // still are.
    if (!translated || msg.message != WM_KEYDOWN)
      DispatchMessageW(&msg);
  }
  // This key-up waits in the queue, and the second loop takes it out.
  input.KeyUp(VK_F6);
  EXPECT_TRUE(translated);
  EXPECT_EQ(Active(), a);
  input.KeyDown(VK_F4);
  translated = false;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_F4) {
      translated = TranslateMDISysAccel(client, &msg) != FALSE;
      // F4 is consumed here whether or not it was translated, so it never reaches a window
      // procedure.
      continue;
    }
    DispatchMessageW(&msg);
  }
  input.KeyUp(VK_F4);
  input.KeyUp(VK_CONTROL);
  // Drains the key-ups, so Ctrl counts as released for the last check.
  Pump();
  EXPECT_TRUE(translated);
  EXPECT_FALSE(IsWindow(a));
  EXPECT_TRUE(IsWindow(b));
  // Without Ctrl the keys are left alone.
  MSG plain{frame, WM_KEYDOWN, VK_F6, 0, 0, {0, 0}};
  EXPECT_FALSE(TranslateMDISysAccel(client, &plain));
}

}  // namespace

// Windows: classes, creation and destruction order, the tree, longs and
// subclassing, properties, texts, geometry, z-order and search.
#include <thread>

#include "user_fixture.h"
#include "win/thread.h"

using namespace usertest;

namespace {

// Gives the position of the first matching entry. A message that was not logged gives the largest
// size_t, which is above every real index, so an EXPECT_LT with it on the left fails.
size_t IndexOf(const std::vector<Logged>& log, HWND h, UINT msg)
{
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i].hwnd == h && log[i].msg == msg)
      return i;
  return static_cast<size_t>(-1);
}

// Copies the log under its lock, so that a test can compare several positions in one fixed list,
// without holding the lock and without later messages shifting anything.
std::vector<Logged> Snapshot()
{
  std::lock_guard g(LogLock());
  return Log();
}

class WindowTest : public UserTest {};

TEST_F(WindowTest, CreationSendsItsMessagesInOrder)
{
  HWND top = MakeTop();
  ASSERT_TRUE(top);
  auto seq = Messages(top, {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW});
  std::vector<UINT> expected{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW};
  // More messages than seven may pass, since showing the window can repeat some of them. Only the
  // first seven are compared, and this check must stop the test first when begin() + 7 would run
  // past the end.
  ASSERT_GE(seq.size(), expected.size());
  EXPECT_EQ(std::vector<UINT>(seq.begin(), seq.begin() + 7), expected);
  // Drops the messages of the parent's own creation, so the single WM_PARENTNOTIFY counted below
  // comes from the child.
  ClearLog();
  HWND child = MakeChild(top, 5, {1, 2, 31, 22});
  auto notes = Entries(WM_PARENTNOTIFY);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].hwnd, top);
  // The low word of wParam is the event and the high word is the child's id, here the 5 given to
  // MakeChild. lParam carries the child's handle.
  EXPECT_EQ(LOWORD(notes[0].wParam), WM_CREATE);
  EXPECT_EQ(HIWORD(notes[0].wParam), 5);
  EXPECT_EQ(reinterpret_cast<HWND>(notes[0].lParam), child);
  // A child gets no WM_GETMINMAXINFO.
  EXPECT_TRUE(Messages(child, {WM_GETMINMAXINFO}).empty());
}

// The tree is top with the children a and b, and a1 inside a. Two passes are checked: WM_DESTROY
// goes down from top to a to a1, and WM_NCDESTROY comes back up from a1 to a to top. The order
// between the siblings a and b is left open.
TEST_F(WindowTest, DestructionGoesParentFirstThenChildrenFirst)
{
  HWND top = MakeTop();
  HWND a = MakeChild(top, 1, {0, 0, 10, 10});
  HWND b = MakeChild(top, 2, {20, 0, 30, 10});
  HWND a1 = MakeChild(a, 3, {0, 0, 5, 5});
  ClearLog();
  ASSERT_TRUE(DestroyWindow(top));
  auto log = Snapshot();
  // WM_DESTROY: the window, then its children.
  EXPECT_LT(IndexOf(log, top, WM_DESTROY), IndexOf(log, a, WM_DESTROY));
  EXPECT_LT(IndexOf(log, a, WM_DESTROY), IndexOf(log, a1, WM_DESTROY));
  EXPECT_LT(IndexOf(log, top, WM_DESTROY), IndexOf(log, b, WM_DESTROY));
  // WM_NCDESTROY: children before their parents, the window last.
  EXPECT_LT(IndexOf(log, a1, WM_NCDESTROY), IndexOf(log, a, WM_NCDESTROY));
  EXPECT_LT(IndexOf(log, a, WM_NCDESTROY), IndexOf(log, top, WM_NCDESTROY));
  EXPECT_LT(IndexOf(log, b, WM_NCDESTROY), IndexOf(log, top, WM_NCDESTROY));
  // The last entry of the whole log is top's WM_NCDESTROY, so no window of the class may get a
  // message after it.
  EXPECT_EQ(log.back().hwnd, top);
  EXPECT_EQ(log.back().msg, WM_NCDESTROY);
  for (HWND h : {top, a, b, a1})
    EXPECT_FALSE(IsWindow(h));
  // Zero can also be a real style value, so the result alone proves nothing. Clearing the error
  // first makes sure that the code read below was set by this call.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(a, GWL_STYLE), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, OwnedWindowsGoBeforeTheirOwner)
{
  HWND owner = MakeTop(u"owner");
  HWND popup = MakeTop(u"popup", WS_POPUP | WS_VISIBLE, {50, 50, 100, 100}, owner);
  HWND overlapped = MakeTop(u"owned", WS_OVERLAPPED | WS_VISIBLE, {60, 60, 120, 120}, owner);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
  EXPECT_EQ(GetParent(popup), owner);         // a popup's parent is its owner
  EXPECT_EQ(GetParent(overlapped), nullptr);  // an overlapped window has none
  // GA_PARENT disregards ownership and gives the desktop for a top-level window, while
  // GA_ROOTOWNER follows the owner links, so the two give different answers for the same popup.
  EXPECT_EQ(GetAncestor(popup, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetAncestor(popup, GA_ROOTOWNER), owner);
  ClearLog();
  DestroyWindow(owner);
  auto log = Snapshot();
  // The owned window's last message comes before the owner's first destruction message. Owned
  // windows are thus completely gone when the owner handles WM_DESTROY, unlike children, which are
  // still there at that point.
  EXPECT_LT(IndexOf(log, popup, WM_NCDESTROY), IndexOf(log, owner, WM_DESTROY));
  EXPECT_LT(IndexOf(log, overlapped, WM_NCDESTROY), IndexOf(log, owner, WM_DESTROY));
  EXPECT_FALSE(IsWindow(popup));
}

// Refuses creation at the step chosen by the desktop's "refuse" property: 1 answers WM_NCCREATE
// with FALSE, 2 answers WM_CREATE with -1. The choice sits on the desktop because the new window's
// handle is not known to the test beforehand. RecordingProc runs first so that the refused message
// is in the log too.
LRESULT CALLBACK RefusingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  RecordingProc(hwnd, msg, wParam, lParam);
  if (msg == WM_NCCREATE && GetPropW(GetDesktopWindow(), u"refuse") == reinterpret_cast<HANDLE>(1))
    return FALSE;
  if (msg == WM_CREATE && GetPropW(GetDesktopWindow(), u"refuse") == reinterpret_cast<HANDLE>(2))
    return -1;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, RefusedCreationDestroysTheWindow)
{
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = RefusingProc;
  wc.lpszClassName = u"RefusingClass";
  RegisterClassExW(&wc);
  struct Case {
    intptr_t how;
    std::vector<UINT> last;
  };
  // A window refused at WM_NCCREATE gets only WM_NCDESTROY, without WM_DESTROY. One refused at
  // WM_CREATE has passed the first step and gets both.
  const Case cases[] = {{1, {WM_NCCREATE, WM_NCDESTROY}}, {2, {WM_CREATE, WM_DESTROY, WM_NCDESTROY}}};
  for (const auto& c : cases) {
    ClearLog();
    SetPropW(GetDesktopWindow(), u"refuse", reinterpret_cast<HANDLE>(c.how));
    HWND h = CreateWindowExW(0, u"RefusingClass", u"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(h, nullptr) << c.how;
    // CreateWindowExW returned null, so there is no handle to filter by. The messages of all
    // windows are taken instead, which works because the log was cleared at the start of this
    // round.
    auto all = Messages(nullptr, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY});
    ASSERT_GE(all.size(), c.last.size());
    // Compares only the tail, as long as the case's own list. In case 2 the log also holds
    // WM_NCCREATE before the three expected messages. The size check above keeps the iterator from
    // going before the beginning.
    EXPECT_EQ(std::vector<UINT>(all.end() - static_cast<std::ptrdiff_t>(c.last.size()), all.end()), c.last);
  }
  // The desktop window is not among those that TearDown destroys, and TearDown removes no
  // properties, so this one has to be taken away here.
  RemovePropW(GetDesktopWindow(), u"refuse");
}

TEST_F(WindowTest, ClassesRegisterOnceAndAreFoundByNameOrAtom)
{
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"AtomClass";
  ATOM atom = RegisterClassExW(&wc);
  ASSERT_NE(atom, 0);
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  HWND byAtom = CreateWindowExW(0, MAKEINTATOM(atom), u"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  // Class names are looked up without regard to case, so this finds AtomClass. GetClassNameW below
  // still gives the spelling used at registration, and its result of 9 leaves out the terminator.
  HWND byName = CreateWindowExW(0, u"atomCLASS", u"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(byAtom && byName);
  WCHAR name[32];
  EXPECT_EQ(GetClassNameW(byName, name, 32), 9);
  EXPECT_EQ(std::u16string(name), u"AtomClass");
  char narrow[4];
  EXPECT_EQ(GetClassNameA(byName, narrow, 4), 3);  // truncated, terminated
  EXPECT_STREQ(narrow, "Ato");
  EXPECT_FALSE(UnregisterClassW(u"AtomClass", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  // Both windows must go before the class can be unregistered. With either one alive the call
  // would fail again with ERROR_CLASS_HAS_WINDOWS.
  DestroyWindow(byAtom);
  DestroyWindow(byName);
  EXPECT_TRUE(UnregisterClassW(u"AtomClass", nullptr));
  EXPECT_EQ(CreateWindowExW(0, u"AtomClass", u"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

// Kept outside the test because a window procedure is a plain function and cannot capture a local
// variable.
std::vector<UINT> subclassSeen;

// Passes each message on to the procedure kept in the window's "old" property. That property must
// be set before the next message arrives, since until then there is nothing to forward to. Adding
// 1000 to one result shows that the answer of the inner procedure comes back through this one.
LRESULT CALLBACK Subclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  auto old = reinterpret_cast<WNDPROC>(GetPropW(hwnd, u"old"));
  if (msg == WM_USER + 7) {
    subclassSeen.push_back(msg);
    return 1000 + CallWindowProcW(old, hwnd, msg, wParam, lParam);
  }
  return CallWindowProcW(old, hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, SubclassingChainsToThePreviousProcedure)
{
  HWND top = MakeTop();
  // The handler belongs to RecordingProc, the inner procedure, and answers 5. Through the subclass
  // the sender sees 1000 + 5 = 1005, and after the old procedure is put back it sees plain 5.
  SetHandler(top, [](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
    if (msg != WM_USER + 7)
      return false;
    r = 5;
    return true;
  });
  auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
  EXPECT_EQ(old, RecordingProc);
  SetPropW(top, u"old", reinterpret_cast<HANDLE>(old));
  EXPECT_EQ(SendMessageW(top, WM_USER + 7, 0, 0), 1005);
  EXPECT_EQ(subclassSeen.size(), 1u);
  EXPECT_EQ(GetWindowLongPtrW(top, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Subclass));
  SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  EXPECT_EQ(SendMessageW(top, WM_USER + 7, 0, 0), 5);
}

TEST_F(WindowTest, WindowLongsAndExtraBytes)
{
  HWND top = MakeTop();
  // The setter returns the previous value, which is 0 for a slot that was never written.
  EXPECT_EQ(SetWindowLongPtrW(top, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(top, GWLP_USERDATA), 1234);
  // The class has 16 extra bytes: two pointer-sized slots.
  EXPECT_EQ(SetWindowLongPtrW(top, 8, 77), 0);
  EXPECT_EQ(GetWindowLongPtrW(top, 8), 77);
  SetLastError(0);
  // A pointer-sized read at offset 9 would need bytes 9 to 16, but the 16 extra bytes end at 15.
  // Offset 8 was the last one that fits. The error was cleared first because 0 is also a valid
  // content.
  EXPECT_EQ(GetWindowLongPtrW(top, 9), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  // A four-byte long at offset 12 fills bytes 12 to 15, just inside the limit. It is the upper
  // half of the slot at 8, which is still 0 after storing the small number 77, so the previous
  // value is 0.
  EXPECT_EQ(SetWindowLongW(top, 12, 9), 0);
  EXPECT_EQ(GetWindowLongW(top, 12), 9);
  HWND child = MakeChild(top, 42, {0, 0, 5, 5});
  EXPECT_EQ(GetDlgCtrlID(child), 42);
  EXPECT_EQ(GetDlgItem(top, 42), child);
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(top));
  // Style changes are announced.
  ClearLog();
  LONG style = GetWindowLongW(child, GWL_STYLE);
  // The old style is read and combined with the new bit because the call replaces the whole value.
  // Passing WS_BORDER alone would drop WS_CHILD, which is checked below.
  SetWindowLongW(child, GWL_STYLE, style | WS_BORDER);
  EXPECT_EQ(Messages(child, {WM_STYLECHANGING, WM_STYLECHANGED}),
            (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_BORDER);
  EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_CHILD);
}

TEST_F(WindowTest, PropertiesByNameAndAtom)
{
  HWND top = MakeTop();
  EXPECT_TRUE(SetPropW(top, u"Alpha", reinterpret_cast<HANDLE>(1)));
  EXPECT_TRUE(SetPropW(top, u"alpha", reinterpret_cast<HANDLE>(2)));  // the same name
  EXPECT_TRUE(SetPropW(top, MAKEINTATOM(300), reinterpret_cast<HANDLE>(3)));
  EXPECT_EQ(GetPropW(top, u"ALPHA"), reinterpret_cast<HANDLE>(2));
  EXPECT_EQ(GetPropA(top, "alpha"), reinterpret_cast<HANDLE>(2));
  EXPECT_EQ(GetPropW(top, MAKEINTATOM(300)), reinterpret_cast<HANDLE>(3));
  int count = 0;
  // The callback of EnumPropsW gets no user parameter here and a lambda without captures is
  // needed, so the counter's address travels as a property of the desktop. It is stored there, not
  // on top, to keep it out of the properties being counted.
  SetPropW(GetDesktopWindow(), u"count", &count);
  EnumPropsW(top, [](HWND, LPCWSTR, HANDLE) -> BOOL {
    ++*static_cast<int*>(GetPropW(GetDesktopWindow(), u"count"));
    return TRUE;
  });
  // Must happen before the test returns, or the desktop would keep a pointer to a local variable
  // that no longer exists.
  RemovePropW(GetDesktopWindow(), u"count");
  // Three calls made two entries: "Alpha" and "alpha" are one name whose value went from 1 to 2,
  // and atom 300 is the other.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(RemovePropW(top, u"Alpha"), reinterpret_cast<HANDLE>(2));
  EXPECT_EQ(GetPropW(top, u"Alpha"), nullptr);
  DestroyWindow(top);
  EXPECT_EQ(GetPropW(top, MAKEINTATOM(300)), nullptr);
}

TEST_F(WindowTest, TextsWideNarrowAndTruncated)
{
  HWND top = MakeTop(u"Caption");
  WCHAR buf[4];
  // The buffer size includes the terminator, so four characters hold "Cap" and a zero. The
  // returned 3 counts the copied text only, while GetWindowTextLengthW reports the full 7 of
  // "Caption".
  EXPECT_EQ(GetWindowTextW(top, buf, 4), 3);
  EXPECT_EQ(std::u16string(buf), u"Cap");
  EXPECT_EQ(GetWindowTextLengthW(top), 7);
  EXPECT_TRUE(SetWindowTextW(top, u"Трасса 1"));
  char narrow[32];
  // Eight characters give eight bytes, because the narrow code page uses one byte for each
  // Cyrillic letter. UTF-8 would need two for each of the six letters, 14 in all.
  EXPECT_EQ(GetWindowTextA(top, narrow, 32), 8);
  EXPECT_EQ(std::string(narrow), "\xD2\xF0\xE0\xF1\xF1\xE0 1");  // code page 1251
  EXPECT_TRUE(SetWindowTextA(top, "\xCA\xE0\xE1\xE5\xEB\xFC"));
  WCHAR wide[32];
  GetWindowTextW(top, wide, 32);
  EXPECT_EQ(std::u16string(wide), u"Кабель");
  // With a size of 0 there is no room even for the terminator, so nothing is counted as copied.
  EXPECT_EQ(GetWindowTextW(top, wide, 0), 0);
}

TEST_F(WindowTest, FramesClientAreasAndMapping)
{
  DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  HWND top = MakeTop(u"t", style, {100, 50, 400, 350});
  RECT client, window;
  GetClientRect(top, &client);
  GetWindowRect(top, &window);
  EXPECT_EQ(window.left, 100);
  EXPECT_EQ(window.bottom, 350);
  // Goes the opposite way from creation: the client area is grown by the frame and must give the
  // outer size again, 400 - 100 = 300 wide and 350 - 50 = 300 high. The extended style is read
  // back from the window so that both calculations use the same frame.
  RECT adjusted = client;
  AdjustWindowRectEx(&adjusted, style, FALSE, static_cast<DWORD>(GetWindowLongW(top, GWL_EXSTYLE)));
  EXPECT_EQ(adjusted.right - adjusted.left, 300);
  EXPECT_EQ(adjusted.bottom - adjusted.top, 300);
  // Written with + 1 to allow equality: the client height is at most 300 less the caption.
  EXPECT_LT(client.bottom, 300 - GetSystemMetrics(SM_CYCAPTION) + 1);
  HWND child = MakeChild(top, 1, {10, 20, 60, 70}, WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE);
  RECT cc;
  GetClientRect(child, &cc);
  // The child is 60 - 10 = 50 wide outside, and the client edge takes its width from both the left
  // and the right side.
  EXPECT_EQ(cc.right, 50 - 2 * GetSystemMetrics(SM_CXEDGE));
  POINT p{0, 0};
  ClientToScreen(child, &p);
  POINT topOrigin{0, 0};
  ClientToScreen(top, &topOrigin);
  // The child's client origin lies at its position in the parent's client area, 10 and 20, plus
  // one edge, because only the left and top edges come before it.
  EXPECT_EQ(p.x, topOrigin.x + 10 + GetSystemMetrics(SM_CXEDGE));
  EXPECT_EQ(p.y, topOrigin.y + 20 + GetSystemMetrics(SM_CYEDGE));
  ScreenToClient(child, &p);
  EXPECT_EQ(p.x, 0);
  POINT pts[2] = {{0, 0}, {5, 5}};
  // Moves the points in place from the child's client area to top's, and returns the shift with x
  // in the low word and y in the high word. The word is cast to SHORT because a shift can be
  // negative. For the second point x becomes 5 + 10 + one edge.
  int offset = MapWindowPoints(child, top, pts, 2);
  EXPECT_EQ(pts[1].x, 5 + 10 + GetSystemMetrics(SM_CXEDGE));
  EXPECT_EQ(static_cast<SHORT>(LOWORD(offset)), 10 + GetSystemMetrics(SM_CXEDGE));
}

TEST_F(WindowTest, MovingAndSizingSendTheirMessages)
{
  HWND top = MakeTop();
  HWND child = MakeChild(top, 1, {0, 0, 20, 20});
  ClearLog();
  ASSERT_TRUE(MoveWindow(child, 5, 6, 40, 30, TRUE));
  auto seq = Messages(child, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE});
  EXPECT_EQ(seq, (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
  auto sizes = Entries(WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  // lParam carries the client size. This child has no border, so it equals the requested window
  // size of 40 by 30.
  EXPECT_EQ(LOWORD(sizes[0].lParam), 40);
  EXPECT_EQ(HIWORD(sizes[0].lParam), 30);
  // Only moving: no WM_SIZE, no WM_NCCALCSIZE.
  ClearLog();
  // The size arguments of 0 are disregarded because of SWP_NOSIZE, and the null insert-after
  // handle because of SWP_NOZORDER.
  SetWindowPos(child, nullptr, 9, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(Messages(child, {WM_NCCALCSIZE, WM_MOVE, WM_SIZE}), std::vector<UINT>{WM_MOVE});
  RECT r;
  GetWindowRect(child, &r);
  POINT o{0, 0};
  ClientToScreen(top, &o);
  EXPECT_EQ(r.left, o.x + 9);
  // WM_WINDOWPOSCHANGING may change the place.
  SetHandler(child, [](HWND, UINT msg, WPARAM, LPARAM l, LRESULT&) {
    if (msg == WM_WINDOWPOSCHANGING)
      reinterpret_cast<WINDOWPOS*>(l)->cx = 11;
    return false;
  });
  MoveWindow(child, 0, 0, 99, 99, FALSE);
  GetWindowRect(child, &r);
  EXPECT_EQ(r.right - r.left, 11);
}

TEST_F(WindowTest, ZOrderEnumerationAndSearch)
{
  HWND top = MakeTop(u"searched");
  // In top's client area a covers 0 to 50 and b covers 25 to 75 on both axes. The point (30, 30)
  // used below lies in both, so the z-order and the state of the windows decide which one is
  // found.
  HWND a = MakeChild(top, 1, {0, 0, 50, 50});
  HWND b = MakeChild(top, 2, {25, 25, 75, 75});
  HWND a1 = MakeChild(a, 3, {0, 0, 5, 5});
  SetWindowTextW(b, u"second");
  // The newest child is on top.
  EXPECT_EQ(GetWindow(top, GW_CHILD), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDPREV), b);
  POINT overlap{30, 30};
  ClientToScreen(top, &overlap);
  EXPECT_EQ(WindowFromPoint(overlap), b);
  // With b at the bottom a becomes the first child, and the same screen point now gives a.
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(WindowFromPoint(overlap), a);
  // Hidden windows are skipped; disabled ones give their parent.
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(overlap), b);
  EnableWindow(b, FALSE);
  EXPECT_EQ(WindowFromPoint(overlap), top);
  // ChildWindowFromPoint sees them all.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{30, 30}), a);
  // By now a is hidden and b is disabled. Skipping invisible children leaves b, and skipping
  // disabled ones as well leaves no child, so the parent itself is returned.
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{30, 30}, CWP_SKIPINVISIBLE), b);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{30, 30}, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED), top);
  std::vector<HWND> all;
  EnumChildWindows(
      top,
      [](HWND h, LPARAM p) {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  // Each child is followed at once by its own descendants, so a1 comes before b. The siblings
  // follow the z-order, and a is first because b was moved to the bottom.
  EXPECT_EQ(all, (std::vector<HWND>{a, a1, b}));
  EXPECT_EQ(FindWindowW(kClass, u"SEARCHED"), top);
  EXPECT_EQ(FindWindowExW(top, nullptr, kClass, nullptr), a);
  // The search starts behind the given child in z-order and looks at direct children only. After a
  // comes b, not a1, and after b nothing is left.
  EXPECT_EQ(FindWindowExW(top, a, kClass, nullptr), b);
  // A null class name matches any class and a null title any title, so each of the two can be
  // searched for alone.
  EXPECT_EQ(FindWindowExW(top, nullptr, nullptr, u"second"), b);
  EXPECT_EQ(FindWindowExW(top, b, kClass, nullptr), nullptr);
  EXPECT_EQ(FindWindowA("UserTestWindow", "searched"), top);
}

TEST_F(WindowTest, ShowAndEnableReportTheirPreviousState)
{
  HWND top = MakeTop();
  HWND child = MakeChild(top, 1, {0, 0, 10, 10}, WS_CHILD);
  EXPECT_FALSE(IsWindowVisible(child));
  ClearLog();
  // The return value is the visibility before the call: false the first time, true the second. The
  // repeated call changes nothing and sends no second WM_SHOWWINDOW.
  EXPECT_FALSE(ShowWindow(child, SW_SHOW));
  EXPECT_TRUE(ShowWindow(child, SW_SHOW));
  EXPECT_EQ(Messages(child, {WM_SHOWWINDOW}).size(), 1u);
  ShowWindow(top, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden
  // Hiding the parent leaves the child's own WS_VISIBLE bit alone. IsWindowVisible also looks at
  // the ancestors, which is why the two answers differ.
  EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE);
  ClearLog();
  // The return value tells whether the window was disabled before, so the first disabling gives
  // FALSE and the repeated one TRUE.
  EXPECT_FALSE(EnableWindow(child, FALSE));
  EXPECT_TRUE(EnableWindow(child, FALSE));
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_TRUE(EnableWindow(child, TRUE));
  auto enables = Entries(WM_ENABLE);
  // Three calls give two messages, because the second disabling did not change the state.
  ASSERT_EQ(enables.size(), 2u);
  EXPECT_EQ(enables[0].wParam, static_cast<WPARAM>(FALSE));
  EXPECT_EQ(enables[1].wParam, static_cast<WPARAM>(TRUE));
}

TEST_F(WindowTest, TopmostWindowsStayOverActivatedOnes)
{
  HWND normal = MakeTop(u"normal");
  HWND topmost = CreateWindowExW(WS_EX_TOPMOST, kClass, u"tm", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
  HWND later = MakeTop(u"later");
  // Activation raises normal above later, but only to the top of the ordinary windows. The order
  // is then topmost, normal, later.
  SetActiveWindow(normal);
  EXPECT_EQ(GetTopWindow(nullptr), topmost);
  EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), normal);
  // Takes away the extended style bit and with it the place above the others, so activating later
  // can now bring it to the very top. SWP_NOACTIVATE keeps this step from changing the active
  // window.
  SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_FALSE(GetWindowLongW(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SetActiveWindow(later);
  EXPECT_EQ(GetTopWindow(nullptr), later);
}

// A box owned by a topmost window (a menu column) stands over it, also when
// another window is activated or the owner is raised again; it used to go
// below the topmost band, under its own owner.
TEST_F(WindowTest, AWindowOwnedByATopmostOneStaysOverIt)
{
  // The ownership chain is normal, then menu, then box. Only menu is created with WS_EX_TOPMOST,
  // so box has its place above it through its owner alone.
  HWND normal = MakeTop(u"normal");
  HWND menu = CreateWindowExW(WS_EX_TOPMOST, kClass, u"menu", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, normal, nullptr,
                              nullptr, nullptr);
  HWND box = CreateWindowExW(0, kClass, u"box", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, menu, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetTopWindow(nullptr), box);
  EXPECT_EQ(GetWindow(box, GW_HWNDNEXT), menu);
  SetActiveWindow(normal);
  EXPECT_EQ(GetTopWindow(nullptr), box);
  // Raising menu to the top of the topmost windows must carry box along, or the owner would cover
  // the window it owns.
  SetWindowPos(menu, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetTopWindow(nullptr), box);
  EXPECT_EQ(GetWindow(box, GW_HWNDNEXT), menu);
  // Another topmost window raised after them goes over both.
  HWND other = CreateWindowExW(WS_EX_TOPMOST, kClass, u"other", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
  EXPECT_EQ(GetTopWindow(nullptr), other);
  EXPECT_EQ(GetWindow(other, GW_HWNDNEXT), box);
}

TEST_F(WindowTest, WindowsOfAnEndedThreadAreGone)
{
  HWND made = nullptr;
  std::thread t([&] {
    RegisterTestClass();
    made = MakeTop(u"worker");
  });
  // The join ends the worker and makes its write to made visible here. The windows are expected to
  // go with the thread, although nothing destroys them explicitly.
  t.join();
  // Without this check a failed creation would look like a window that was cleaned up, as IsWindow
  // is false for null as well.
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(IsWindow(made));
  SetLastError(0);
  EXPECT_EQ(SendMessageW(made, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  // Another thread may not destroy a window.
  HWND mine = MakeTop();
  // Starts as TRUE so that the FALSE expected below can only come from the call in the other
  // thread.
  BOOL destroyed = TRUE;
  std::thread other([&] { destroyed = DestroyWindow(mine); });
  other.join();
  EXPECT_FALSE(destroyed);
  EXPECT_TRUE(IsWindow(mine));
}

}  // namespace

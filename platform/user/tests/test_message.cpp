// Messages: posting and filters, sending across threads while the target
// waits in nested loops, time-outs, reflection, hooks, WM_COPYDATA and the
// narrow forms.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "user_fixture.h"
#include "win/sync.h"
#include "win/thread.h"

using namespace usertest;

namespace {

// Adds nothing to the shared fixture. The hook tests keep their state in namespace variables
// instead, since a hook procedure is a plain function and cannot capture locals.
class MessageTest : public UserTest {};

TEST_F(MessageTest, PostedMessagesComeInOrderThroughTheFilters)
{
  HWND a = MakeTop(u"a");
  HWND b = MakeTop(u"b");
  HWND ac = MakeChild(a, 1, {0, 0, 5, 5});
  // Empties the queue of creation messages so that the four posts below are what the filters find.
  Pump();
  PostMessageW(a, WM_USER + 1, 1, 0);
  PostMessageW(b, WM_USER + 2, 2, 0);
  PostMessageW(ac, WM_USER + 3, 3, 0);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER + 4, 4, 0);
  MSG m;
  // A window filter takes its children's messages too.
  ASSERT_TRUE(PeekMessageW(&m, a, 0, 0, PM_NOREMOVE));
  // The peek does not remove the message, so it still appears in the order checked at the end.
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
  // Equal bounds select one message number; it is taken from behind the two posted earlier.
  ASSERT_TRUE(PeekMessageW(&m, a, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(m.hwnd, ac);
  // -1: only messages without a window.
  ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 4));
  EXPECT_EQ(m.hwnd, nullptr);
  // Messages for windows still wait here, but this filter must not report them.
  EXPECT_FALSE(PeekMessageW(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  std::vector<UINT> order;
  // The range keeps paint and other system messages out of the list. Numbers 3 and 4 are already
  // gone, so 1 and 2 remain in posting order.
  while (PeekMessageW(&m, nullptr, WM_USER, WM_USER + 100, PM_REMOVE))
    order.push_back(m.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  // A destroyed window as a filter is an error.
  DestroyWindow(b);
  // The result is -1, neither 0 nor a message, which is why the loops in these tests check for a
  // result above 0.
  EXPECT_EQ(GetMessageW(&m, b, 0, 0), -1);
}

TEST_F(MessageTest, QuitEndsGetMessageAfterThePostedMessages)
{
  HWND a = MakeTop();
  Pump();
  PostMessageW(a, WM_USER, 0, 0);
  // The quit request is held back until the posted messages have been taken: the first fetch
  // returns WM_USER, the second returns 0 with exit code 17 in wParam.
  PostQuitMessage(17);
  MSG m;
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 17u);
}

TEST_F(MessageTest, ThreadMessagesNeedTheThreadsQueue)
{
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> id{0};
  std::atomic<UINT> got{0};
  // A thread has no message queue until it first calls a message function. The worker stops once
  // before that point and once after it, so that both states can be tested.
  std::thread t([&] {
    id = GetCurrentThreadId();
    SetEvent(ready);
    WaitForSingleObject(go, INFINITE);
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
    SetEvent(ready);
    if (GetMessageW(&m, nullptr, 0, 0) > 0)
      got = m.message;
  });
  WaitForSingleObject(ready, INFINITE);
  // The event is manual-reset and serves twice. It must be cleared before the worker is let go, or
  // the second wait would return at once and the post could come before the queue exists.
  ResetEvent(ready);
  EXPECT_FALSE(PostThreadMessageW(id, WM_USER + 9, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  SetEvent(go);
  WaitForSingleObject(ready, INFINITE);
  EXPECT_TRUE(PostThreadMessageW(id, WM_USER + 9, 0, 0));
  t.join();
  EXPECT_EQ(got.load(), static_cast<UINT>(WM_USER + 9));
  CloseHandle(ready);
  CloseHandle(go);
}

// The receiving thread, asked something by a sent message, shows a question
// (a nested GetMessage loop, as a modal loop runs) while the sender waits.
// Meanwhile: the question asks the waiting sender itself (sent back to its
// thread), and a third thread's SendMessage is served by the nested loop.
TEST_F(MessageTest, CrossThreadSendIsServedWhileTheTargetRunsAModalLoop)
{
  constexpr UINT kAsk = WM_USER + 1, kAnswer = WM_USER + 2, kBack = WM_USER + 3, kPoke = WM_USER + 4;
  HWND mainWindow = MakeTop(u"main");
  DWORD mainThread = GetCurrentThreadId();
  std::atomic<DWORD> backThread{0};
  // Runs while the main thread is blocked in its own SendMessageW call, not from a message loop;
  // the recorded thread id proves where.
  SetHandler(mainWindow, [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
    if (msg != kBack)
      return false;
    backThread = GetCurrentThreadId();
    r = 6;  // "yes"
    return true;
  });
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE inQuestion = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> target{nullptr}, question{nullptr};
  std::atomic<bool> pokedInQuestion{false};
  std::atomic<LRESULT> backAnswer{0};
  std::thread receiver([&] {
    RegisterTestClass();
    HWND w = MakeTop(u"receiver");
    target = w;
    // True just while the nested loop runs, so the poke can tell whether it was served from there
    // or from the outer loop.
    std::atomic<bool> questionOpen{false};
    SetHandler(w, [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
      if (msg == kPoke) {
        pokedInQuestion = questionOpen.load();
        r = 99;
        return true;
      }
      if (msg != kAsk)
        return false;
      HWND q = MakeTop(u"question", WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}, w);
      question = q;
      // The main thread is waiting for the answer to kAsk at this moment. Unless its wait serves
      // incoming sends, both threads would block each other for good.
      backAnswer = SendMessageW(mainWindow, kBack, 0, 0);
      questionOpen = true;
      // Signalled after the question window and the flag are set, because the helper uses the
      // window as soon as it wakes.
      SetEvent(inQuestion);
      MSG m;
      bool answered = false;
      // Ends on the posted answer, or on WM_QUIT, in which case the handler returns -1 instead of
      // 42.
      while (!answered && GetMessageW(&m, nullptr, 0, 0) > 0) {
        if (m.hwnd == q && m.message == kAnswer)
          answered = true;
        DispatchMessageW(&m);
      }
      questionOpen = false;
      DestroyWindow(q);
      r = answered ? 42 : -1;
      return true;
    });
    // The handler is installed before this signal, so kAsk cannot reach a window that does not
    // know it.
    SetEvent(ready);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0)
      DispatchMessageW(&m);
    DestroyWindow(w);
  });
  WaitForSingleObject(ready, INFINITE);
  std::atomic<LRESULT> pokeResult{0};
  std::thread helper([&] {
    WaitForSingleObject(inQuestion, INFINITE);
    // The poke returns before the answer is posted, so the nested loop is still running when it is
    // served.
    pokeResult = SendMessageW(target, kPoke, 0, 0);
    PostMessageW(question, kAnswer, 0, 0);
  });
  // Blocks through the whole exchange: the receiver opens the question and gets 6 back from this
  // thread, the helper's poke gets 99, its posted answer ends the nested loop, and 42 comes back
  // here.
  LRESULT r = SendMessageW(target, kAsk, 0, 0);
  EXPECT_EQ(r, 42);
  helper.join();
  EXPECT_EQ(backAnswer.load(), 6);
  EXPECT_EQ(backThread.load(), mainThread);  // served on the waiting sender's thread
  EXPECT_EQ(pokeResult.load(), 99);
  EXPECT_TRUE(pokedInQuestion.load());
  // GetMessageW returns 0 for WM_QUIT, which ends the receiver's outer loop. The join must follow,
  // since the handlers refer to locals of this test.
  PostMessageW(target, WM_QUIT, 0, 0);
  receiver.join();
  CloseHandle(ready);
  CloseHandle(inQuestion);
}

TEST_F(MessageTest, SendMessageTimeoutGivesUpOnABusyThread)
{
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> target{nullptr};
  std::atomic<int> handled{0};
  std::thread busy([&] {
    RegisterTestClass();
    HWND w = MakeTop(u"busy");
    SetHandler(w, [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
      if (msg != WM_USER + 5)
        return false;
      ++handled;
      r = 1;
      return true;
    });
    target = w;
    SetEvent(ready);
    WaitForSingleObject(release, INFINITE);  // not pumping
    MSG m;
    // Peeking also serves sends from other threads, so the abandoned message is handled here
    // although nothing was posted.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&m);
    DestroyWindow(w);
  });
  WaitForSingleObject(ready, INFINITE);
  // A marker value: after a time-out the result must be left untouched, so 77 has to survive.
  DWORD_PTR result = 77;
  EXPECT_EQ(SendMessageTimeoutW(target, WM_USER + 5, 0, 0, SMTO_NORMAL, 50, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(result, 77u);
  SetEvent(release);
  // After the join the handler count is final and can be checked.
  busy.join();
  EXPECT_EQ(handled.load(), 1);  // it ran later; its answer went nowhere
  CloseHandle(ready);
  CloseHandle(release);
}

// Two threads that send again as soon as they are answered, each answer
// given only once the other's send stands queued: a fetch serves the sends
// queued when it began and returns; it never ran dry before and served on.
TEST_F(MessageTest, AFetchServesTheSendsQueuedWhenItBeganAndReturns)
{
  RegisterTestClass();
  HWND w = MakeTop(u"served");
  constexpr int kEnough = 300;
  std::atomic<int> handled{0};
  SetHandler(w, [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
    if (msg != WM_USER + 7)
      return false;
    // Each answer waits until another send is queued, so the queue does not run dry. From the
    // 300th on it answers at once, because the senders stop then and waiting for another send
    // could last for ever.
    if (++handled < kEnough) {
      while ((GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) == 0)
        std::this_thread::yield();
    }
    r = 1;
    return true;
  });
  // Counts the senders still at work. The main thread has to go on fetching until it reaches 0, as
  // joining a sender that waits for an answer would hang.
  std::atomic<int> running{2};
  std::vector<std::thread> senders;
  for (int s = 0; s < 2; ++s)
    senders.emplace_back([&] {
      while (handled < kEnough)
        SendMessageW(w, WM_USER + 7, 0, 0);
      --running;
    });
  // The measured fetch must begin with at least one send queued, otherwise it could return without
  // having served any.
  while ((GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) == 0)
    std::this_thread::yield();
  MSG m;
  PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
  // A sender has one send outstanding at a time, so two senders can have at most two queued when
  // the fetch begins.
  EXPECT_LE(handled.load(), 2);
  while (running > 0)
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
  for (std::thread& t : senders)
    t.join();
  DestroyWindow(w);
}

TEST_F(MessageTest, SendingToAThreadThatEndsReturnsZero)
{
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> target{nullptr};
  std::thread leaving([&] {
    RegisterTestClass();
    target = MakeTop(u"leaving");
    SetEvent(ready);
    WaitForSingleObject(quit, INFINITE);  // ends without pumping
  });
  WaitForSingleObject(ready, INFINITE);
  // Lets the thread go from the side, because this thread is blocked in the send. The pause gives
  // the send time to be waiting when its target ends.
  std::thread releaser([&] {
    Sleep(30);
    SetEvent(quit);
  });
  // The call must return once the target thread is gone, with 0 as the answer, instead of waiting
  // for ever.
  EXPECT_EQ(SendMessageW(target, WM_USER, 0, 0), 0);
  leaving.join();
  releaser.join();
  CloseHandle(ready);
  CloseHandle(quit);
}

TEST_F(MessageTest, CopyDataCarriesItsBytesAcrossThreads)
{
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> target{nullptr};
  // These two are not atomic: the receiver writes them, and they are read after it has been
  // joined.
  std::string received;
  ULONG_PTR tag = 0;
  std::thread receiver([&] {
    RegisterTestClass();
    HWND w = MakeTop(u"receiver");
    SetHandler(w, [&](HWND, UINT msg, WPARAM, LPARAM l, LRESULT& r) {
      if (msg != WM_COPYDATA)
        return false;
      auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
      // Copies by length, not up to a zero byte, because the payload has one in the middle. The
      // copy is needed since the sender's data is valid just while the message is handled.
      received.assign(static_cast<const char*>(cds->lpData), cds->cbData);
      tag = cds->dwData;
      r = TRUE;
      // Ends the receiver's loop after this message; the sender still gets TRUE.
      PostQuitMessage(0);
      return true;
    });
    target = w;
    SetEvent(ready);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0)
      DispatchMessageW(&m);
    DestroyWindow(w);
  });
  WaitForSingleObject(ready, INFINITE);
  // The size is 16: five characters, the inner zero, nine characters and the closing zero. Text
  // copied as a C string would stop after five.
  char payload[] = "-open\0trace.sor";
  COPYDATASTRUCT cds{7, sizeof(payload), payload};
  EXPECT_EQ(SendMessageW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), TRUE);
  receiver.join();
  EXPECT_EQ(received, std::string(payload, sizeof(payload)));
  EXPECT_EQ(tag, 7u);
  CloseHandle(ready);
}

TEST_F(MessageTest, UnhandledNotificationsAreReflectedToTheirControl)
{
  HWND parent = MakeTop();
  HWND control = MakeChild(parent, 12, {0, 0, 20, 20});
  HWND stranger = MakeTop(u"stranger");
  // The distinct answers 11 and 22 show that the parent's result came from the control's reflected
  // message and not from a default.
  SetHandler(control, [](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
    if (msg == OCM_COMMAND)
      r = 11;
    else if (msg == OCM_NOTIFY)
      r = 22;
    else if (msg == OCM_CTLCOLORSTATIC)
      r = 0;  // leaves the default colours
    else if (msg == OCM_DRAWITEM)
      r = TRUE;
    else
      return false;
    return true;
  });
  HDC dc = GetDC(control);
  // Sender, id 12 and code 5. The id matches the one the child was created with.
  NMHDR nm{control, 12, 5};
  DRAWITEMSTRUCT dis{ODT_BUTTON, 12, 0, ODA_DRAWENTIRE, 0, control, dc, {0, 0, 20, 20}, 0};
  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    UINT reflected;
    LRESULT answer;
  };
  // For the colour message the control answers 0, so the parent must fall back to the system's
  // default brush; the other rows expect the control's own answer to come through.
  const Case cases[] = {
      {WM_COMMAND, MAKEWPARAM(12, 0), reinterpret_cast<LPARAM>(control), OCM_COMMAND, 11},
      {WM_NOTIFY, 12, reinterpret_cast<LPARAM>(&nm), OCM_NOTIFY, 22},
      {WM_DRAWITEM, 12, reinterpret_cast<LPARAM>(&dis), OCM_DRAWITEM, TRUE},
      {WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control), OCM_CTLCOLORSTATIC,
       reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE))},
  };
  // Exactly one reflected message must reach the control, with both parameters unchanged.
  for (const auto& c : cases) {
    ClearLog();
    EXPECT_EQ(SendMessageW(parent, c.msg, c.wParam, c.lParam), c.answer) << c.msg;
    auto reflected = Entries(c.reflected);
    ASSERT_EQ(reflected.size(), 1u) << c.msg;
    EXPECT_EQ(reflected[0].hwnd, control);
    EXPECT_EQ(reflected[0].wParam, c.wParam);
    EXPECT_EQ(reflected[0].lParam, c.lParam);
  }
  // The default answer also sets colours in the device context, not just the returned brush.
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_3DFACE));
  // A parent that answers itself reflects nothing; nor does a notification
  // from a window that is not its child.
  SetHandler(parent, [](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
    if (msg != WM_NOTIFY)
      return false;
    r = 5;
    return true;
  });
  ClearLog();
  EXPECT_EQ(SendMessageW(parent, WM_NOTIFY, 12, reinterpret_cast<LPARAM>(&nm)), 5);
  // The window named in lParam is a top-level window and not a child of this parent, so the
  // default answer 0 is expected.
  EXPECT_EQ(SendMessageW(parent, WM_COMMAND, 0, reinterpret_cast<LPARAM>(stranger)), 0);
  EXPECT_TRUE(Messages(nullptr, {OCM_NOTIFY, OCM_COMMAND}).empty());
  // The helpers controls use.
  ClearLog();
  // The parent's own answer of 5 to WM_NOTIFY must go, or the notification below would not be
  // reflected and return 22.
  SetHandler(parent, nullptr);
  win::user::SendCommandToParent(control, 3);
  auto commands = Entries(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  // The control's id goes in the low word and the notification code in the high word.
  EXPECT_EQ(commands[0].wParam, MAKEWPARAM(12, 3));
  NMHDR hdr{};
  hdr.code = 9;
  // The helper fills in the sender and its id and returns the parent's answer, here the control's
  // 22 by way of reflection.
  EXPECT_EQ(win::user::SendNotifyToParent(control, &hdr), 22);
  EXPECT_EQ(hdr.hwndFrom, control);
  EXPECT_EQ(hdr.idFrom, 12u);
  // The control does not handle the reflected edit colour, so the default window brush comes back.
  EXPECT_EQ(win::user::SendCtlColor(control, dc, WM_CTLCOLOREDIT), GetSysColorBrush(COLOR_WINDOW));
  ReleaseDC(control, dc);
}

// Shared by the hook procedures below and cleared before each check, since entries would otherwise
// add up.
std::vector<std::string> hookTrail;
HHOOK firstHook, secondHook;

LRESULT CALLBACK FirstCallHook(int code, WPARAM w, LPARAM l)
{
  auto* cwp = reinterpret_cast<CWPSTRUCT*>(l);
  // The hook sees every message sent on the thread, so other numbers are passed on unrecorded.
  if (cwp->message == WM_USER + 50)
    hookTrail.push_back("first:" + std::to_string(cwp->wParam));
  return CallNextHookEx(firstHook, code, w, l);
}

LRESULT CALLBACK SecondCallHook(int code, WPARAM w, LPARAM l)
{
  auto* cwp = reinterpret_cast<CWPSTRUCT*>(l);
  if (cwp->message == WM_USER + 50)
    hookTrail.push_back("second");
  return CallNextHookEx(secondHook, code, w, l);
}

LRESULT CALLBACK GetMessageHook(int code, WPARAM w, LPARAM l)
{
  auto* m = reinterpret_cast<MSG*>(l);
  if (m->message == WM_USER + 51) {
    // In this hook wParam tells whether the message is being taken out or just looked at.
    hookTrail.push_back(w == PM_REMOVE ? "remove" : "noremove");
    m->wParam = 123;  // the hook may change what is retrieved
  }
  return CallNextHookEx(nullptr, code, w, l);
}

LRESULT CALLBACK FilterHook(int code, WPARAM, LPARAM l)
{
  // Nonzero means the message was consumed. It depends on both the code and the number, so the
  // same message under another code passes through.
  return code == MSGF_DIALOGBOX && reinterpret_cast<MSG*>(l)->message == WM_USER + 52;
}

TEST_F(MessageTest, HooksSeeSentAndRetrievedMessages)
{
  HWND w = MakeTop();
  Pump();
  hookTrail.clear();
  // The installation order matters: the hook installed last is called first and hands on to this
  // one.
  firstHook = SetWindowsHookExW(WH_CALLWNDPROC, FirstCallHook, nullptr, GetCurrentThreadId());
  secondHook = SetWindowsHookExW(WH_CALLWNDPROC, SecondCallHook, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(firstHook && secondHook);
  SendMessageW(w, WM_USER + 50, 8, 0);
  // Newest first, and the chain goes on through CallNextHookEx.
  EXPECT_EQ(hookTrail, (std::vector<std::string>{"second", "first:8"}));
  // Posted and dispatched messages are not "sent".
  hookTrail.clear();
  // The same number as above, but posted: dispatching it must leave the trail empty.
  PostMessageW(w, WM_USER + 50, 1, 0);
  Pump();
  EXPECT_TRUE(hookTrail.empty());
  EXPECT_TRUE(UnhookWindowsHookEx(secondHook));
  // The handle is already gone, so the second removal fails and sets the error checked next.
  EXPECT_FALSE(UnhookWindowsHookEx(secondHook));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE));
  SendMessageW(w, WM_USER + 50, 2, 0);
  EXPECT_EQ(hookTrail, (std::vector<std::string>{"first:2"}));
  UnhookWindowsHookEx(firstHook);
  // A hook for every thread needs a module.
  EXPECT_EQ(SetWindowsHookExW(WH_CALLWNDPROC, FirstCallHook, nullptr, 0), nullptr);

  hookTrail.clear();
  HHOOK gm = SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
  PostMessageW(w, WM_USER + 51, 1, 0);
  MSG m;
  // Looking and then taking calls the hook twice for one message, which gives the two trail
  // entries. The caller sees 123, the hook's value, in place of the posted 1.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 51, WM_USER + 51, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 51, WM_USER + 51, PM_REMOVE));
  EXPECT_EQ(m.wParam, 123u);
  EXPECT_EQ(hookTrail, (std::vector<std::string>{"noremove", "remove"}));
  UnhookWindowsHookEx(gm);

  HHOOK filter = SetWindowsHookExW(WH_MSGFILTER, FilterHook, nullptr, GetCurrentThreadId());
  // Built by hand and not posted: CallMsgFilterW passes it straight to the hook.
  MSG probe{w, WM_USER + 52, 0, 0, 0, {}};
  EXPECT_TRUE(CallMsgFilterW(&probe, MSGF_DIALOGBOX));
  EXPECT_FALSE(CallMsgFilterW(&probe, MSGF_MENU));
  UnhookWindowsHookEx(filter);
  EXPECT_FALSE(CallMsgFilterW(&probe, MSGF_DIALOGBOX));
}

HWND cbtCreated = nullptr;
std::u16string cbtClass;

LRESULT CALLBACK CbtHook(int code, WPARAM w, LPARAM l)
{
  if (code == HCBT_CREATEWND) {
    auto* cbt = reinterpret_cast<CBT_CREATEWNDW*>(l);
    // wParam already holds the new window's handle, although the creating call has not returned
    // yet. A nonzero result cancels the creation.
    cbtCreated = reinterpret_cast<HWND>(w);
    cbtClass = cbt->lpcs->lpszClass;
    // Refuses windows titled "no".
    if (cbt->lpcs->lpszName && std::u16string(cbt->lpcs->lpszName) == u"no")
      return 1;
  }
  return CallNextHookEx(nullptr, code, w, l);
}

TEST_F(MessageTest, CbtHookSeesCreationBeforeAnyMessage)
{
  HHOOK h = SetWindowsHookExW(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
  HWND w = MakeTop(u"yes");
  EXPECT_EQ(cbtCreated, w);
  EXPECT_EQ(cbtClass, kClass);
  EXPECT_EQ(MakeTop(u"no"), nullptr);
  // The hook stored the refused window's handle as well, and that handle must no longer be valid.
  EXPECT_FALSE(IsWindow(cbtCreated));
  UnhookWindowsHookEx(h);
}

LRESULT CALLBACK NarrowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
  // Stores the text's length in bytes as a window property, so the test can see in which form the
  // text arrived.
  if (msg == WM_SETTEXT && l)
    SetPropW(hwnd, u"bytes",
             reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strlen(reinterpret_cast<const char*>(l)))));
  if (msg == WM_CHAR)
    SetPropW(hwnd, u"char", reinterpret_cast<HANDLE>(w));
  return DefWindowProcA(hwnd, msg, w, l);
}

TEST_F(MessageTest, NarrowProceduresGetCodePageTexts)
{
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = NarrowProc;
  wc.lpszClassName = "NarrowClass";
  RegisterClassExA(&wc);
  // Registered through the narrow function, the class makes a narrow window. The three title bytes
  // must come back as three wide letters.
  HWND w = CreateWindowExA(0, "NarrowClass", "\xC8\xEC\xFF", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  EXPECT_FALSE(IsWindowUnicode(w));
  WCHAR wide[16];
  GetWindowTextW(w, wide, 16);
  EXPECT_EQ(std::u16string(wide), u"Имя");
  // Wide text sent to a narrow window is converted on the way: four letters reach the procedure as
  // four bytes, and reading them back restores the wide text.
  SetWindowTextW(w, u"Порт");
  EXPECT_EQ(GetPropW(w, u"bytes"), reinterpret_cast<HANDLE>(4));  // one byte a letter
  GetWindowTextW(w, wide, 16);
  EXPECT_EQ(std::u16string(wide), u"Порт");
  // A single character is converted too, so the procedure sees the one-byte code 0xC6 and not the
  // wide value.
  SendMessageW(w, WM_CHAR, u'Ж', 0);
  EXPECT_EQ(GetPropW(w, u"char"), reinterpret_cast<HANDLE>(0xC6));
  char narrow[16];
  // The returned length 4 leaves out the closing zero.
  EXPECT_EQ(SendMessageA(w, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(narrow)), 4);
  EXPECT_STREQ(narrow, "\xCF\xEE\xF0\xF2");
  DestroyWindow(w);
}

TEST_F(MessageTest, SendNotifyAndCallbackDoNotWait)
{
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> target{nullptr};
  std::thread t([&] {
    RegisterTestClass();
    HWND w = MakeTop(u"slow");
    SetHandler(w, [](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT& r) {
      if (msg != WM_USER + 60)
        return false;
      r = static_cast<LRESULT>(wp * 2);
      return true;
    });
    target = w;
    SetEvent(ready);
    // Holds the receiver back from its queue until both calls have returned; a plain SendMessageW
    // at that point would block for ever.
    WaitForSingleObject(release, INFINITE);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0)
      DispatchMessageW(&m);
    DestroyWindow(w);
  });
  WaitForSingleObject(ready, INFINITE);
  // Static because the callback is passed as a plain function pointer, so its lambda cannot
  // capture locals.
  static std::atomic<LRESULT> callbackResult{0};
  static std::atomic<DWORD> callbackThread{0};
  EXPECT_TRUE(SendNotifyMessageW(target, WM_USER + 60, 1, 0));
  // The handler doubles 21 to 42, and the callback adds its data value 1000, giving 1042. The
  // doubled 1 of the notify call is given to nobody.
  EXPECT_TRUE(SendMessageCallbackW(
      target, WM_USER + 60, 21, 0,
      [](HWND, UINT, ULONG_PTR data, LRESULT r) {
        callbackResult = r + static_cast<LRESULT>(data);
        callbackThread = GetCurrentThreadId();
      },
      1000));
  SetEvent(release);
  // The callback runs on this thread when it pumps.
  for (int i = 0; i < 2000 && !callbackResult; ++i) {
    Pump();
    Sleep(1);
  }
  EXPECT_EQ(callbackResult.load(), 1042);
  EXPECT_EQ(callbackThread.load(), GetCurrentThreadId());
  // Ends the receiver's loop so that the join can finish.
  PostMessageW(target, WM_QUIT, 0, 0);
  t.join();
  CloseHandle(ready);
  CloseHandle(release);
}

}  // namespace

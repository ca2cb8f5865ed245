// The application object's loop (posted messages, OnMessage, filters,
// idle work and its delay, Terminate), its boxes, hints and help, forms
// made through CreateForm, and the screen object.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "standin/MessageBoxScript.h"
#include "standin/clock.h"
#include "vcl/AllocateHWnd.h"
#include "vcl/TApplication.h"
#include "vcl/TScreen.h"
#include "vcl/TThread.h"
#include "vcl_print.h"
#include "win/user/Screen.h"

using namespace vcl;
using win::user::MessageBoxScript;

namespace {

// A fresh application per test, and a window that logs the WM_APP + n
// messages it gets (n) and ends the loop on WM_APP + 99.
class ApplicationTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    MessageBoxScript::Reset();
    app = std::make_unique<TApplication>(nullptr);
    app->Initialize();
    window = AllocateHWnd([this](TMessage& m) {
      if (m.Msg >= WM_APP && m.Msg < WM_APP + 100) {
        log.push_back(static_cast<int>(m.Msg - WM_APP));
        if (m.Msg == WM_APP + 99)
          app->Terminate();
        if (m.Msg == WM_APP + 50)
          throw EConvertError(u"'x' is not a valid integer value");
        if (m.Msg == WM_APP + 51)
          Abort();
        return;
      }
      m.Result = DefWindowProcW(window, m.Msg, m.WParam, m.LParam);
    });
  }
  void TearDown() override
  {
    DeallocateHWnd(window);
    app.reset();
    MessageBoxScript::Reset();
    win::SetClock(nullptr);
  }
  void Post(std::initializer_list<int> ns)
  {
    for (int n : ns)
      PostMessageW(window, WM_APP + static_cast<UINT>(n), 0, 0);
  }
  std::unique_ptr<TApplication> app;
  HWND window = nullptr;
  std::vector<int> log;
};

TEST_F(ApplicationTest, RunHandlesMessagesInOrderAndEndsOnTerminate)
{
  Post({1, 2, 99, 3});
  EXPECT_FALSE(app->Terminated());
  app->Run();
  EXPECT_TRUE(app->Terminated());
  // WM_QUIT comes when the posted messages are done.
  EXPECT_EQ(log, (std::vector<int>{1, 2, 99, 3}));
}

TEST_F(ApplicationTest, OnMessageSeesEveryMessageAndCanSwallowIt)
{
  std::vector<int> seen;
  app->OnMessage = [&](MSG& msg, bool& handled) {
    if (msg.hwnd != window)
      return;
    seen.push_back(static_cast<int>(msg.message - WM_APP));
    if (msg.message == WM_APP + 2)
      handled = true;
  };
  // A filter of a later layer sees what OnMessage left.
  std::vector<int> filtered;
  int marker = 0;
  app->RegisterMessageFilter(reinterpret_cast<TObject*>(&marker), [&](MSG& msg) {
    if (msg.hwnd != window)
      return false;
    filtered.push_back(static_cast<int>(msg.message - WM_APP));
    return msg.message == WM_APP + 3;
  });
  Post({1, 2, 3, 4});
  app->ProcessMessages();
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(filtered, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(log, (std::vector<int>{1, 4}));
  app->UnregisterMessageFilter(reinterpret_cast<TObject*>(&marker));
  Post({3});
  app->ProcessMessages();
  EXPECT_EQ(log, (std::vector<int>{1, 4, 3}));
}

TEST_F(ApplicationTest, IdleWorkRunsWhenTheQueueEmpties)
{
  std::vector<std::string> events;
  int idles = 0;
  app->OnIdle = [&](TObject* sender, bool& done) {
    EXPECT_EQ(sender, app.get());
    events.push_back("idle after " + std::to_string(log.size()));
    // The first time: more idle work to do, so no updates and no wait.
    if (++idles == 1)
      done = false;
  };
  int listA = 0, listB = 0;
  app->RegisterIdleUpdate(reinterpret_cast<TObject*>(&listA), [&] { events.push_back("update A"); });
  app->RegisterIdleUpdate(reinterpret_cast<TObject*>(&listB), [&] {
    events.push_back("update B");
    app->Terminate();
  });
  Post({1, 2, 3});
  app->Run();
  EXPECT_EQ(events, (std::vector<std::string>{"idle after 3", "idle after 3", "update A", "update B"}));
  app->UnregisterIdleUpdate(reinterpret_cast<TObject*>(&listA));
  app->UnregisterIdleUpdate(reinterpret_cast<TObject*>(&listB));
}

TEST_F(ApplicationTest, ActionUpdateDelayWaitsThatLongOnTheClockOncePerBatch)
{
  auto clock = std::make_shared<win::ManualClock>();
  win::SetClock(clock);
  app->ActionUpdateDelay = 100;
  std::atomic<int> updates{0};
  std::atomic<int> idles{0};
  int list = 0;
  app->OnIdle = [&](TObject*, bool&) { ++idles; };
  app->RegisterIdleUpdate(reinterpret_cast<TObject*>(&list), [&] { ++updates; });
  auto waitFor = [](auto condition) {
    for (int i = 0; i < 5000 && !condition(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
  };
  int atNinetyNine = -1, afterLongWait = -1;
  bool firstFired = false, secondFired = false;
  std::thread driver([&] {
    waitFor([&] { return idles.load() > 0; });
    // The idle handler runs before the loop arms its timer; a message sent
    // to its window is answered once it waits again, the timer armed.
    SendMessageW(window, WM_NULL, 0, 0);
    clock->Advance(99);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    atNinetyNine = updates.load();
    clock->Advance(1);
    firstFired = waitFor([&] { return updates.load() == 1; });
    // Nothing else happened: no further update however long it stays idle.
    clock->Advance(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    afterLongWait = updates.load();
    // A new message starts a new round. When the loop takes it is not
    // known here, so the clock moves on in steps until the round fires.
    PostMessageW(window, WM_APP + 7, 0, 0);
    secondFired = waitFor([&] {
      if (updates.load() == 2)
        return true;
      clock->Advance(10);
      return false;
    });
    app->Terminate();  // from another thread
  });
  app->Run();
  driver.join();
  EXPECT_EQ(atNinetyNine, 0);
  EXPECT_TRUE(firstFired);
  EXPECT_EQ(afterLongWait, 1);
  EXPECT_TRUE(secondFired);
  EXPECT_EQ(log, (std::vector<int>{7}));
  app->UnregisterIdleUpdate(reinterpret_cast<TObject*>(&list));
}

TEST_F(ApplicationTest, AnExceptionInTheLoopIsShownAndTheLoopGoesOn)
{
  // The global application handles what leaves a window's method; this
  // test's loop is the one whose OnMessage throws.
  app->SetTitle(u"Lumivex Desktop");
  app->OnMessage = [&](MSG& msg, bool&) {
    if (msg.hwnd == window && msg.message == WM_APP + 5)
      throw EConvertError(u"Code: 7");
  };
  app->OnIdle = [&](TObject*, bool&) {
    if (log.size() >= 2)
      app->Terminate();
  };
  MessageBoxScript::QueueAnswer(IDOK);
  Post({5, 1, 2});
  app->Run();
  EXPECT_EQ(log, (std::vector<int>{1, 2}));  // the loop went on
  auto asked = MessageBoxScript::Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, u"Code: 7.");
  EXPECT_EQ(asked[0].caption, u"Lumivex Desktop");
  EXPECT_EQ(asked[0].type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
  EXPECT_EQ(asked[0].result, IDOK);
}

TEST_F(ApplicationTest, AnExceptionInAWindowMethodGoesToTheApplicationNotThroughTheLoop)
{
  ASSERT_NE(Application, nullptr);
  std::vector<UnicodeString> handled;
  Application->OnException = [&](TObject*, Exception* e) { handled.push_back(e->Message); };
  Post({50, 51, 1});
  app->ProcessMessages();
  Application->OnException = nullptr;
  // EAbort is silent; the other reaches OnException; the loop went on.
  EXPECT_EQ(handled, (std::vector<UnicodeString>{u"'x' is not a valid integer value"}));
  EXPECT_EQ(log, (std::vector<int>{50, 51, 1}));
  EXPECT_TRUE(MessageBoxScript::Asked().empty());
}

TEST_F(ApplicationTest, HandleExceptionTellsTheKindsApart)
{
  std::vector<UnicodeString> got;
  app->OnException = [&](TObject*, Exception* e) { got.push_back(e->Message); };
  try {
    throw std::runtime_error("no space left");
  } catch (...) {
    app->HandleException(nullptr);
  }
  try {
    Abort();
  } catch (...) {
    app->HandleException(nullptr);
  }
  app->HandleException(nullptr);  // outside a catch: nothing to tell
  EXPECT_EQ(got, (std::vector<UnicodeString>{u"no space left"}));
}

TEST_F(ApplicationTest, MessageBoxIsTheWindowSystemsBoxAndScriptable)
{
  MessageBoxScript::QueueAnswer(IDNO);
  EXPECT_EQ(app->MessageBox(u"Exit program?", u"?", MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL), IDNO);
  auto asked = MessageBoxScript::Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, u"Exit program?");
  EXPECT_EQ(asked[0].caption, u"?");
  EXPECT_EQ(asked[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL));
}

TEST_F(ApplicationTest, ANewHintGoesToOnHint)
{
  std::vector<UnicodeString> hints;
  app->OnHint = [&](TObject* sender) {
    EXPECT_EQ(sender, app.get());
    hints.push_back(app->Hint());
  };
  app->SetHint(u"Open a trace");
  app->SetHint(u"Open a trace");
  app->SetHint(u"");
  EXPECT_EQ(hints, (std::vector<UnicodeString>{u"Open a trace", u""}));
}

TEST_F(ApplicationTest, HelpContextAsksOnHelpThenTheViewerWithTheHelpFile)
{
  std::vector<std::pair<UnicodeString, int>> shown;
  app->HelpViewer = [&](const UnicodeString& file, int context) {
    shown.emplace_back(file, context);
    return true;
  };
  EXPECT_FALSE(app->HelpContext(10));  // no help file
  EXPECT_TRUE(shown.empty());
  app->HelpFile = u"C:\\Lumivex\\ReflectHelp.chm";
  EXPECT_TRUE(app->HelpContext(10));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, UnicodeString(u"C:\\Lumivex\\ReflectHelp.chm"));
  EXPECT_EQ(shown[0].second, 10);
  // OnHelp may answer itself and keep the viewer out.
  app->OnHelp = [](WORD command, intptr_t data, bool& callHelp) {
    callHelp = false;
    return command == 1 && data == 1023;
  };
  EXPECT_TRUE(app->HelpContext(1023));
  EXPECT_FALSE(app->HelpContext(1024));
  EXPECT_EQ(shown.size(), 1u);
  // Without a viewer nothing is shown.
  app->OnHelp = nullptr;
  app->HelpViewer = nullptr;
  EXPECT_FALSE(app->HelpContext(10));
}

TEST_F(ApplicationTest, TitleDefaultsToTheProgramNameAndExeNameIsItsPath)
{
  UnicodeString exe = app->ExeName();
  EXPECT_GT(exe.Pos(u"platform_vcl_application_tests"), 0) << exe.ToUtf8();
  EXPECT_EQ(app->Title(), UnicodeString(u"platform_vcl_application_tests"));
  app->SetTitle(u"Lumivex Desktop");
  EXPECT_EQ(app->Title(), UnicodeString(u"Lumivex Desktop"));
  ASSERT_TRUE(app->HandleAllocated());
  char16_t text[64] = {};
  GetWindowTextW(app->Handle(), text, 64);
  EXPECT_EQ(std::u16string(text), u"Lumivex Desktop");
}

// A data module made through CreateForm: owned by the application, its
// global set while it is being built, and no main form (it is no form).
class TdmData;
TdmData* dmData = nullptr;
bool g_seenDuringConstruction = false;

class TdmData : public TComponent {
public:
  explicit TdmData(TComponent* owner) : TComponent(owner) { g_seenDuringConstruction = dmData == this; }
};

class TdmBroken : public TComponent {
public:
  explicit TdmBroken(TComponent* owner) : TComponent(owner) { throw EInvalidOperation(u"no data"); }
};

TEST_F(ApplicationTest, CreateFormSetsTheReferenceBeforeTheConstructorRuns)
{
  app->CreateForm(dmData);
  EXPECT_TRUE(g_seenDuringConstruction);
  ASSERT_NE(dmData, nullptr);
  EXPECT_EQ(dmData->Owner(), app.get());
  EXPECT_EQ(app->MainForm(), nullptr);

  TdmBroken* broken = reinterpret_cast<TdmBroken*>(&g_seenDuringConstruction);
  EXPECT_THROW(app->CreateForm(broken), EInvalidOperation);
  EXPECT_EQ(broken, nullptr);
  EXPECT_EQ(app->ComponentCount(), 1);
  app.reset();  // frees what it owns
  dmData = nullptr;
}

TEST(Screen, SizeCursorAndForms)
{
  ASSERT_NE(Screen, nullptr);
  SIZE old = win::user::GetScreenSize();
  win::user::SetScreenSize(1024, 768);
  EXPECT_EQ(Screen->Width(), 1024);
  EXPECT_EQ(Screen->Height(), 768);
  win::user::SetScreenSize(old.cx, old.cy);

  Screen->SetCursor(crHourGlass);
  EXPECT_EQ(Screen->Cursor(), crHourGlass);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  Screen->SetCursor(crDefault);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(Screen->Cursors(crHandPoint), LoadCursorW(nullptr, IDC_HAND));
  EXPECT_EQ(Screen->Cursors(crNone), nullptr);
  HCURSOR own = LoadCursorW(nullptr, IDC_CROSS);
  Screen->SetCursors(1, own);
  EXPECT_EQ(Screen->Cursors(1), own);
  EXPECT_EQ(Screen->Cursors(2), LoadCursorW(nullptr, IDC_ARROW));

  // The forms enter themselves; the screen only keeps the pointers.
  int a = 0, b = 0;
  auto* formA = reinterpret_cast<TForm*>(&a);
  auto* formB = reinterpret_cast<TForm*>(&b);
  int changes = 0;
  Screen->OnActiveFormChange = [&](TObject*) { ++changes; };
  Screen->AddForm(formA);
  Screen->AddForm(formB);
  Screen->AddForm(formA);
  ASSERT_EQ(Screen->FormCount(), 2);
  EXPECT_EQ(Screen->Forms(1), formB);
  EXPECT_THROW(Screen->Forms(2), EListError);
  Screen->SetActiveForm(formB);
  EXPECT_EQ(Screen->ActiveForm(), formB);
  Screen->RemoveForm(formB);
  EXPECT_EQ(Screen->ActiveForm(), nullptr);
  EXPECT_EQ(changes, 2);
  Screen->RemoveForm(formA);
  EXPECT_EQ(Screen->FormCount(), 0);
  Screen->OnActiveFormChange = nullptr;
}

}  // namespace

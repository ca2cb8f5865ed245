// Message boxes: real modal dialogs answered by the test script or by
// injected input; texts, buttons, default button, Escape, task-modal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "standin/InputInjector.h"
#include "standin/MessageBoxScript.h"
#include "user_fixture.h"
#include "win/user/Screen.h"

namespace {

using usertest::UserTest;
using win::user::InputInjector;
using win::user::MessageBoxScript;

// Each test starts with a visible owner window and a reset answer script. MessageBoxW does not
// return until its box is answered, so a test either queues the answer beforehand or uses During
// to act while the box is open, then checks the return value and what the script recorded.
class MessageBoxTest : public UserTest {
protected:
  void SetUp() override
  {
    UserTest::SetUp();
    MessageBoxScript::Reset();
    owner = usertest::MakeTop(u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 640, 480});
    usertest::Pump();
  }
  void TearDown() override
  {
    MessageBoxScript::Reset();
    UserTest::TearDown();
  }
  // Runs `during` from inside the box's modal loop (posted to the owner).
  void During(std::function<void()> during)
  {
    // The handler keeps its own copy of the callback, but the tests' callbacks capture locals by
    // reference, so MessageBoxW has to be called while those locals are still in scope.
    usertest::SetHandler(owner, [during](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
      if (msg != WM_APP)
        return false;
      during();
      r = 0;
      return true;
    });
    // Posted rather than sent: the message waits in the queue until the box's own loop dispatches
    // it. A send would run the callback right here, before there is a box.
    PostMessageW(owner, WM_APP, 0, 0);
  }
  HWND owner = nullptr;
  InputInjector input;
};

TEST_F(MessageBoxTest, ScriptedAnswerIsTheResultAndTheQuestionIsRecorded)
{
  MessageBoxScript::QueueAnswer(IDNO);
  EXPECT_EQ(MessageBoxW(owner, u"Save the trace?", u"Trace", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  auto asked = MessageBoxScript::Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, u"Trace");
  EXPECT_EQ(asked[0].text, u"Save the trace?");
  EXPECT_EQ(asked[0].type, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
  EXPECT_EQ(asked[0].owner, owner);
  EXPECT_EQ(asked[0].result, IDNO);
  EXPECT_FALSE(asked[0].open);
  // The answer was used up, so it cannot answer a later box.
  EXPECT_EQ(MessageBoxScript::PendingAnswers(), 0u);
  EXPECT_TRUE(IsWindowEnabled(owner));

  // A null caption is "Error"; the A form converts from code page 1251.
  MessageBoxScript::QueueAnswer(IDOK);
  // In this code page 0xCF becomes U+041F and 0xF0 becomes U+0440, an offset of 0x350 that holds
  // for all six letters.
  EXPECT_EQ(MessageBoxA(owner, "\xCF\xF0\xE8\xE2\xE5\xF2", nullptr, MB_OK), IDOK);
  asked = MessageBoxScript::Asked();
  // Reading the record does not clear it, so the second box is at index 1.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].caption, u"Error");
  EXPECT_EQ(asked[1].text, u"\u041F\u0440\u0438\u0432\u0435\u0442");
}

TEST_F(MessageBoxTest, AnswerTheBoxDoesNotOfferEndsWithZero)
{
  // An MB_OK box has no Yes button. The call comes back with 0 and the record is marked, so a
  // wrong script shows up as a failure rather than a wait.
  MessageBoxScript::QueueAnswer(IDYES);
  EXPECT_EQ(MessageBoxW(owner, u"Done.", u"Info", MB_OK | MB_ICONINFORMATION), 0);
  auto asked = MessageBoxScript::Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].answerMissing);
  // A type with no such button set fails at once.
  SetLastError(0);
  EXPECT_EQ(MessageBoxW(owner, u"x", u"y", 0x0F), 0);
  // The error was zeroed just before the call, so a nonzero value must come from it.
  EXPECT_NE(GetLastError(), 0u);
}

TEST_F(MessageBoxTest, ModalWhileShownAndAnsweredByInjectedKeys)
{
  bool ownerEnabled = true;
  HWND box = nullptr;
  std::u16string focusText;
  During([&] {
    // Sampled into a local because the owner is enabled again by the time MessageBoxW returns.
    ownerEnabled = IsWindowEnabled(owner) != 0;
    // The box is recorded as soon as it is open, before it has a result, which is how the callback
    // gets its window handle.
    auto asked = MessageBoxScript::Asked();
    ASSERT_EQ(asked.size(), 1u);
    box = asked[0].box;
    ASSERT_TRUE(IsWindow(box));
    WCHAR text[32] = {};
    GetWindowTextW(GetFocus(), text, 32);
    focusText = text;
    // MB_DEFBUTTON2 focuses "&No"; Tab moves to Cancel, Enter presses it.
    input.Key(VK_TAB);
    input.Key(VK_RETURN);
  });
  int r = MessageBoxW(owner, u"Replace the file?", u"Save", MB_YESNOCANCEL | MB_DEFBUTTON2);
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_EQ(focusText, u"&No");
  EXPECT_FALSE(IsWindow(box));
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(MessageBoxTest, EscapeGivesCancelOrOkAndNothingForYesNo)
{
  struct Case {
    UINT type;
    int expected;
  };
  // Escape first; for MB_YESNO it does nothing and the 'N' mnemonic answers.
  const Case cases[] = {{MB_OKCANCEL, IDCANCEL}, {MB_OK, IDOK}, {MB_YESNO, IDNO}};
  for (const Case& c : cases) {
    During([&] {
      input.Key(VK_ESCAPE);
      input.Char(u'n');
    });
    EXPECT_EQ(MessageBoxW(owner, u"?", u"Escape", c.type), c.expected) << c.type;
    // Where Escape already closed the box, the 'n' may still be queued. Draining it here keeps it
    // from reaching the next case's box.
    usertest::Pump();
  }
}

// A warning box as shown: its caption's text in the title bar, the warning
// triangle beside the text (a picture is left to look at).
TEST_F(MessageBoxTest, TheBoxShowsItsCaptionAndItsIcon)
{
  COLORREF iconFill = 0, iconCorner = 0;
  int captionInk = 0;
  During([&] {
    HWND box = MessageBoxScript::Asked().back().box;
    // Lets pending paint messages run before the box is captured.
    usertest::Pump();
    HBITMAP shot = win::user::ComposeWindow(box);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    RECT wr;
    GetWindowRect(box, &wr);
    POINT client{0, 0};
    ClientToScreen(box, &client);
    // Height of the frame above the client area, in pixels. The bitmap starts at the window's
    // corner, so rows below this value belong to the title bar.
    const int top = client.y - wr.top;
    // The title bar: its colour and its text's ink on it.
    const COLORREF bar = GetSysColor(COLOR_ACTIVECAPTION);
    for (int y = 2; y < top; ++y)
      for (int x = 4; x < 60; ++x) {
        COLORREF c = GetPixel(dc, x, y);
        // Counts pixels that are neither the bar's colour nor the button face. CLR_INVALID is what
        // GetPixel returns outside the bitmap, and must not count as ink.
        captionInk += c != bar && c != GetSysColor(COLOR_3DFACE) && c != CLR_INVALID ? 1 : 0;
      }
    HWND icon = GetDlgItem(box, 0x14);
    RECT ir;
    GetWindowRect(icon, &ir);
    // The icon's rectangle is in screen coordinates, so the window's origin is subtracted to get
    // bitmap coordinates. This samples the middle column, four pixels above the bottom edge; the
    // next sample is four pixels in from the left on the same row.
    iconFill = GetPixel(dc, (ir.left + ir.right) / 2 - wr.left, ir.bottom - 4 - wr.top);
    iconCorner = GetPixel(dc, ir.left + 4 - wr.left, ir.bottom - 4 - wr.top);
    // A bitmap cannot be deleted properly while it is selected into a DC, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    const char* binary = std::getenv("PROJECT_BINARY_DIR");
    std::filesystem::path dir = binary ? std::filesystem::path(binary) / "artifacts"
                                       : std::filesystem::temp_directory_path() / "user_artifacts";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(win::user::SaveWindowToPng(box, (dir / "message_box_warning.png").string().c_str()));
    // Enter presses the only button. Without it the box would stay open and MessageBoxW would not
    // return.
    input.Key(VK_RETURN);
  });
  EXPECT_EQ(MessageBoxW(owner, u"Невозможно инициализировать прибор!", u"Прибор", MB_OK | MB_ICONWARNING), IDOK);
  EXPECT_GT(captionInk, 20) << "the caption's text";
  EXPECT_EQ(iconFill, RGB(0xF8, 0xD0, 0x20));
  EXPECT_EQ(iconCorner, RGB(0xF8, 0xD0, 0x20)) << "a triangle fills its lower corners";
}

TEST_F(MessageBoxTest, ClickOnAButtonAnswers)
{
  During([&] {
    HWND box = MessageBoxScript::Asked().back().box;
    HWND retry = GetDlgItem(box, IDRETRY);
    ASSERT_NE(retry, nullptr);
    // The click travels the normal mouse path to the button, so this covers hit testing as well as
    // the button's answer.
    input.Click(InputInjector::ClientCenter(retry));
  });
  EXPECT_EQ(MessageBoxW(owner, u"The module does not answer.", u"Link", MB_RETRYCANCEL | MB_ICONERROR), IDRETRY);
}

TEST_F(MessageBoxTest, TaskModalDisablesEveryTopLevelWindowOfTheThread)
{
  HWND second = usertest::MakeTop(u"second", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {300, 300, 500, 400});
  usertest::Pump();
  bool firstEnabled = true, secondEnabled = true;
  // Here the first window only carries the posted message. Disabling a window blocks its mouse and
  // keyboard input, not posted messages, so the callback still runs.
  During([&] {
    firstEnabled = IsWindowEnabled(owner) != 0;
    secondEnabled = IsWindowEnabled(second) != 0;
    input.Key(VK_RETURN);
  });
  EXPECT_EQ(MessageBoxW(nullptr, u"Battery low.", u"Power", MB_OK | MB_ICONWARNING | MB_TASKMODAL), IDOK);
  EXPECT_FALSE(firstEnabled);
  EXPECT_FALSE(secondEnabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_TRUE(IsWindowEnabled(second));
}

}  // namespace

// The sender of a cross-thread SendMessage waits while the receiving thread
// asks its question in a modal box; the answer comes back as the result.
TEST_F(MessageBoxTest, TheReceiverOfACrossThreadSendAsksWhileTheSenderWaits)
{
  constexpr UINT kAsk = WM_APP + 1;
  constexpr UINT kQuit = WM_APP + 2;
  std::promise<HWND> made;
  // The window is created on this thread because a window's messages are handled by the thread
  // that made it. The promise is captured by reference and stays alive because the test joins the
  // thread before it ends.
  std::thread receiver([&made] {
    HWND w = usertest::MakeTop(u"receiver", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 400, 300});
    usertest::SetHandler(w, [](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
      if (msg == kAsk) {
        // The modal loop runs inside this handler. Its result becomes the message result, which
        // the blocked SendMessageW in the test's thread then returns.
        r = MessageBoxW(h, u"Overwrite the trace?", u"Trace", MB_YESNO | MB_ICONQUESTION);
        return true;
      }
      if (msg == kQuit) {
        DestroyWindow(h);
        // Makes GetMessageW return 0, which ends the loop and lets the thread finish.
        PostQuitMessage(0);
        r = 0;
        return true;
      }
      return false;
    });
    // Published only after the handler is installed, so the question cannot arrive at a window
    // that does not know it.
    made.set_value(w);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  });
  HWND target = made.get_future().get();

  // Queued on the test's thread but used by a box on the receiver's thread, so the script is
  // shared between threads.
  MessageBoxScript::QueueAnswer(IDNO);
  EXPECT_EQ(SendMessageW(target, kAsk, 0, 0), IDNO);
  auto asked = MessageBoxScript::Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].owner, target);
  EXPECT_EQ(asked[0].text, u"Overwrite the trace?");
  EXPECT_EQ(asked[0].result, IDNO);

  // Must come before the join, which would otherwise wait for a loop that has no reason to end.
  PostMessageW(target, kQuit, 0, 0);
  receiver.join();
}

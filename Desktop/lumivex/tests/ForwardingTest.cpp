// Handing a command line to running instances: the first window of class
// "TfrmMain" in Z order that answers non-zero takes it; the others are not
// asked; windows of other classes never are.
#include <gtest/gtest.h>

#include <windows.h>
#include "win/user.h"

#include <map>
#include <string>
#include <vector>

#include "Sd_main/ForwardedCommandLine.h"

namespace {

std::map<HWND, LRESULT> answers;
std::vector<HWND> asked;
std::u16string received;

LRESULT CALLBACK Instance(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_COPYDATA) {
    asked.push_back(window);
    std::u16string text;
    if (ReadForwardedCommandLine(reinterpret_cast<const COPYDATASTRUCT*>(lParam), text))
      received = text;
    return answers[window];
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND Make(const char16_t* className, LRESULT answer)
{
  HWND window = CreateWindowExW(0, className, u"instance", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
  answers[window] = answer;
  return window;
}

}  // namespace

TEST(Forwarding, TheFirstWindowThatAcceptsTakesTheCommandLine)
{
  for (const char16_t* name : {u"TfrmMain", u"TfrmMainX"}) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Instance;
    wc.lpszClassName = name;
    ASSERT_NE(RegisterClassW(&wc), 0);
  }
  EXPECT_FALSE(ForwardCommandLine());  // nobody runs

  HWND accepting = Make(u"TfrmMain", 1);
  HWND refusing = Make(u"TfrmMain", 0);
  HWND other = Make(u"TfrmMainX", 1);
  SetWindowPos(accepting, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(refusing, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  asked.clear();
  EXPECT_TRUE(ForwardCommandLine());
  EXPECT_EQ(asked, (std::vector<HWND>{refusing, accepting}));
  EXPECT_EQ(received, std::u16string(GetCommandLineW()));

  // A second accepting instance above the refusing one: only it is asked.
  HWND top = Make(u"TfrmMain", 1);
  SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  asked.clear();
  EXPECT_TRUE(ForwardCommandLine());
  EXPECT_EQ(asked, (std::vector<HWND>{top}));

  answers[top] = 0;
  answers[accepting] = 0;
  asked.clear();
  EXPECT_FALSE(ForwardCommandLine());
  EXPECT_EQ(asked.size(), 3u);
  for (HWND w : {accepting, refusing, other, top})
    DestroyWindow(w);
}

// A program for winrun's own clock and key tests. Its window "Clocked" has a
// timer of half a second and a line of text (control 100) that counts what
// came: "downs=N repeats=M column=C worked=W". F2 opens a column "Column"
// above it with a loop of its own that takes only the column's messages (as
// a program's sub-menu column does) while the window's timer falls due below;
// the column closes itself after twenty of its own 100 ms ticks. F3 starts a
// worker that computes for 300 ms of the host's time, without sleeping, and
// then tells the window ("worked=1"). F4 starts an acquisition: a worker
// that reads in sleeps of 100 ms until a minute of the program's time has
// passed; closing the window waits for it to end, as a measuring program's
// close waits for its run.
#include <chrono>
#include <cstdio>
#include <thread>

#include "../fixture_program.h"
#include "win/timeapi.h"
#include "win/user.h"

namespace {

constexpr UINT_PTR kWindowTimer = 1;
constexpr UINT_PTR kColumnTimer = 2;
constexpr int kColumnTicks = 20;
constexpr int kText = 100;
constexpr UINT kWorked = WM_APP + 1;
constexpr auto kWork = std::chrono::milliseconds(300);

HWND window = nullptr;
HWND text = nullptr;
int downs = 0;
int repeats = 0;
int columnTicks = 0;
int worked = 0;
std::thread worker;
std::thread acquisition;
constexpr ULONGLONG kAcquisitionMs = 60000;

void Show()
{
  char16_t line[64];
  char narrow[64];
  std::snprintf(narrow, sizeof narrow, "downs=%d repeats=%d column=%d worked=%d", downs, repeats, columnTicks, worked);
  int i = 0;
  for (; narrow[i] != '\0'; ++i)
    line[i] = static_cast<char16_t>(narrow[i]);
  line[i] = u'\0';
  SetWindowTextW(text, line);
}

LRESULT CALLBACK ColumnProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_TIMER && wParam == kColumnTimer) {
    ++columnTicks;
    if (columnTicks >= kColumnTicks)
      DestroyWindow(hwnd);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The column's own loop: GetMessage for the column alone, until it is gone.
void RunColumn()
{
  HWND column = CreateWindowExW(0, u"ClockedColumn", u"Column", WS_POPUP | WS_VISIBLE | WS_BORDER, 20, 20, 120, 80,
                                window, nullptr, nullptr, nullptr);
  if (!column)
    return;
  SetTimer(column, kColumnTimer, 100, nullptr);
  MSG m;
  while (IsWindow(column) && GetMessageW(&m, column, 0, 0) > 0)
    DispatchMessageW(&m);
  Show();
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_KEYDOWN:
    if (wParam == VK_SPACE) {
      // Bit 30: the key was down before, a repeat.
      if (lParam & (1 << 30))
        ++repeats;
      else
        ++downs;
      Show();
    } else if (wParam == VK_F2) {
      RunColumn();
    } else if (wParam == VK_F3 && !worker.joinable()) {
      worker = std::thread([] {
        const auto end = std::chrono::steady_clock::now() + kWork;
        volatile unsigned sum = 0;
        while (std::chrono::steady_clock::now() < end)
          sum = sum + 1;
        PostMessageW(window, kWorked, 0, 0);
      });
    } else if (wParam == VK_F4 && !acquisition.joinable()) {
      acquisition = std::thread([] {
        const ULONGLONG end = GetTickCount64() + kAcquisitionMs;
        while (GetTickCount64() < end)
          Sleep(100);
      });
    }
    return 0;
  case WM_CLOSE:
    if (acquisition.joinable())
      acquisition.join();
    DestroyWindow(hwnd);
    return 0;
  case kWorked:
    worker.join();
    worked = 1;
    Show();
    return 0;
  case WM_TIMER:
    return 0;
  case WM_DESTROY:
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main()
{
  fixture::RegisterWindowClass(u"ClockedMain", WindowProc);
  fixture::RegisterWindowClass(u"ClockedColumn", ColumnProc);
  text = fixture::MakeMainWindow(u"ClockedMain", u"Clocked", WS_VISIBLE, kText, &window);
  if (!text)
    return 3;
  Show();
  SetTimer(window, kWindowTimer, 500, nullptr);
  SetFocus(window);
  const int code = fixture::RunMessageLoop();
  if (worker.joinable())
    worker.join();
  return code;
}

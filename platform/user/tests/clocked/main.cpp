// A program for winrun's own clock and key tests. Its window "Clocked" has a
// timer of half a second and a line of text (control 100) that counts what
// came: "downs=N repeats=M column=C". F2 opens a column "Column" above it
// with a loop of its own that takes only the column's messages (as a
// program's sub-menu column does) while the window's timer falls due below;
// the column closes itself after twenty of its own 100 ms ticks.
#include <cstdio>

#include "../fixture_program.h"
#include "win/user.h"

namespace {

constexpr UINT_PTR kWindowTimer = 1;
constexpr UINT_PTR kColumnTimer = 2;
constexpr int kColumnTicks = 20;
constexpr int kText = 100;

HWND window = nullptr;
HWND text = nullptr;
int downs = 0;
int repeats = 0;
int columnTicks = 0;

void Show()
{
  char16_t line[64];
  char narrow[64];
  std::snprintf(narrow, sizeof narrow, "downs=%d repeats=%d column=%d", downs, repeats, columnTicks);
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
    }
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
  return fixture::RunMessageLoop();
}

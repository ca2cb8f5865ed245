// A program for winrun's input test. Its window "Late" is shown without
// being activated, and activated and focused only after a busy half second,
// as a program that does its start-up work between the two. Characters it
// receives are appended to its line of text (control 100).
#include <chrono>
#include <string>
#include <thread>

#include "../fixture_program.h"
#include "win/user.h"

namespace {

constexpr int kText = 100;

HWND text = nullptr;
std::u16string typed;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  switch (msg) {
  case WM_CHAR:
    typed += static_cast<char16_t>(wParam);
    SetWindowTextW(text, typed.c_str());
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
  fixture::RegisterWindowClass(u"LateMain", WindowProc);
  HWND window = nullptr;
  text = fixture::MakeMainWindow(u"LateMain", u"Late", 0, kText, &window);
  if (!text)
    return 3;
  ShowWindow(window, SW_SHOWNA);
  // Start-up work, the window shown and not yet active.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  SetActiveWindow(window);
  SetFocus(window);
  return fixture::RunMessageLoop();
}

// The screen of the window system stand-in: one surface of configurable
// size that every top-level window is composed onto, snapshots of it as
// PNG, and the optional presenter that shows it in a real window.
#pragma once

#include "win/user.h"

namespace win::user {

// The screen is the machine's: 320x240 at 16 bits for the instrument,
// 1024x768 at 32 bits for the desktop (standin/path.h, WIN_MACHINE), unless the
// environment sets WIDTHxHEIGHT or WIDTHxHEIGHTxBITS in WIN_SCREEN.
//
// Sets the screen's size and resolution, the display DCs' metrics and the
// screen metrics of GetSystemMetrics. Windows keep their places.
void SetScreenSize(int width, int height, int dpi = 96);
SIZE GetScreenSize();
// The display depth, 16, 24 or 32 bits per pixel (GetDeviceCaps BITSPIXEL
// of display DCs). The screen's pictures and the presenter show what a
// display of that depth shows: at 16 bits each colour keeps 5-6-5 bits.
void SetScreenDepth(int bitsPerPixel);
int GetScreenDepth();

// The screen as it is now (desktop colour, then the visible top-level
// windows from the bottom of the z-order up, each with its children, then
// the shown caret), into a new 32-bpp bitmap the caller deletes.
HBITMAP ComposeScreen();
// One window with its children, as it would appear on the screen, into a
// new bitmap the size of its window rectangle (null for no window).
HBITMAP ComposeWindow(HWND hwnd);
// The screen (hwnd null) or one window as ComposeWindow, taken while the
// process stands still: every thread with windows waits with nothing to do
// from before the composition to after it, so no window is caught half
// painted. Tried again until then, for at most timeoutMs of real time;
// null with ERROR_TIMEOUT after that.
HBITMAP ComposeSettled(HWND hwnd, DWORD timeoutMs);
// How many times the windows were composed onto a surface so far (the
// screen DC's, the pictures'), for tests and benchmarks of what costs it.
unsigned long long ScreenCompositions();
// PNG snapshots; FALSE with the last error on failure. Paths are host paths.
BOOL SaveScreenToPng(const char* hostPath);
BOOL SaveWindowToPng(HWND hwnd, const char* hostPath);

// Presenter: with a display (DISPLAY or WAYLAND_DISPLAY set) and
// PROJECT_PRESENTER=1 in the environment, the first window created on the
// process's main thread opens a real window that shows the screen (a screen
// of at most 320x240 enlarged by a whole factor, to at most 640x480) and sends its mouse and
// keyboard input in; closing it posts WM_CLOSE to the program's lowest
// shown window that takes input; files dropped on it go to the window under
// the drop (win/user/FileDrop.h). It runs while that thread pumps messages.
// Without those, nothing happens: the default is headless. StartPresenter
// asks for it explicitly (still needs a display), on the main thread, and
// fails when the drawing stand-in already runs offscreen. True when the
// presenter runs.
bool StartPresenter();
bool PresenterRunning();

// Publishes the top-level windows of this process to the other processes
// of the same machine root (standin/path.h), and makes theirs visible to
// FindWindow/FindWindowEx and WM_COPYDATA, GetClassName, GetWindowText,
// IsWindow, SetForegroundWindow. On by default once a top-level window
// exists; other messages to another process's window fail with
// ERROR_ACCESS_DENIED.
void SetCrossProcessWindows(bool enabled);

}  // namespace win::user

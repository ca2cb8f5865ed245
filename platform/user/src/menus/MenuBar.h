// The menu bar of a top-level window: one row of SM_CYMENU below the
// caption, drawn in the non-client area, driven by the mouse (a press on an
// item opens its pop-up) and the keyboard (Alt or F10 alone highlights the
// first item, Alt+letter opens the item of that mnemonic; Left/Right move,
// Down/Enter open, Escape steps back).
#pragma once

#include <vector>

#include "win/user.h"

namespace win::user::menus {

// How a pop-up opened from the bar ended.
enum class BarExit { Chosen, Cancelled, Left, Right, SwitchTo, Closed };

// What the pop-up loop needs to know of the bar it was opened from.
struct BarLink {
  HWND frame = nullptr;
  int item = -1;  // the bar item whose pop-up is open
  BarExit exit = BarExit::Closed;
  int switchTo = -1;
  // The bar item under a screen point, or -1.
  int (*itemAt)(HWND frame, POINT screen) = nullptr;
};

// Height of the window's menu bar (0 for children and windows without a
// menu). Called without the window lock held.
int MenuBarHeight(HWND hwnd);
// The bar's rectangle in window coordinates; false when there is none.
bool MenuBarRect(HWND hwnd, RECT* rect);
// Draws the bar into a window DC.
void PaintMenuBar(HWND hwnd, HDC dc, const RECT& bar);
// The bar item under a screen point, or -1.
int MenuBarItemAt(HWND hwnd, POINT screen);
// The menu loop of the bar: from the keyboard (item -1: the first item
// highlighted; mnemonic: the item of that letter opened) or from a press
// of the mouse on an item.
void TrackMenuBar(HWND hwnd, int item, bool byMouse, char16_t mnemonic);

// Runs the pop-up of a bar item (PopupMenu.cpp); the chosen command, or 0.
UINT TrackBarPopup(HMENU popup, HWND owner, POINT at, int parentIndex, bool selectFirst, BarLink& bar);

// Records the menu of a window being created (no messages are sent).
void SetMenuAtCreation(HWND hwnd, HMENU menu);

}  // namespace win::user::menus

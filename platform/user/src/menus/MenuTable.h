// Menu objects behind HMENU handles, shared by the menu calls and the
// pop-up menu loop.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win/user.h"

namespace win::user::menus {

struct MenuItem {
  UINT type = MFT_STRING;  // MFT_*
  UINT state = 0;          // MFS_*
  UINT id = 0;
  HMENU subMenu = nullptr;
  HBITMAP checked = nullptr;
  HBITMAP unchecked = nullptr;
  ULONG_PTR data = 0;
  std::u16string text;
  HBITMAP bitmap = nullptr;
};

struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
};

// The lock every menu call holds while it touches menus. Window messages
// are never sent with it held.
std::recursive_mutex& MenuLock();
// The menu of a handle, or null with ERROR_INVALID_MENU_HANDLE.
Menu* FindMenu(HMENU handle);

// The item at a position, or the item with a command id searched through
// sub-menus (its menu in `owner`); null with ERROR_MENU_ITEM_NOT_FOUND.
MenuItem* FindItem(HMENU handle, UINT item, bool byPosition, HMENU* owner = nullptr, int* position = nullptr);

// The character after the single & of a menu text (lower case), or 0.
char16_t Mnemonic(const std::u16string& text);

}  // namespace win::user::menus

// Menu objects and their items: creation, the item calls and a window's
// menu.
#include <algorithm>
#include <map>

#include "menus/MenuBar.h"
#include "menus/MenuTable.h"
#include "win/codepage.h"

namespace win::user::menus {
namespace {

// The table owns each Menu and the HMENU is only its key. Code in this file reads and changes it
// with MenuLock held. Because the value is a unique_ptr, a Menu keeps its address while other
// menus are added or erased.
std::map<HMENU, std::unique_ptr<Menu>>& Menus()
{
  // Never freed: globals freed at exit still use it.
  static auto* menus = new std::map<HMENU, std::unique_ptr<Menu>>;
  return *menus;
}

// A window's menu, destroyed with the window (see WindowMenus below).
std::map<HWND, HMENU>& WindowMenus()
{
  // Never freed: globals freed at exit still use it.
  static auto* menus = new std::map<HWND, HMENU>;
  return *menus;
}

// Handles are made from a counter and are not pointers. The first one is 0x4000 + 4 = 0x4004, the
// next 0x4008. A destroyed menu's value is not handed out again, so a stale handle misses in
// FindMenu instead of reaching a newer menu.
HMENU NewMenu(bool popup)
{
  static uintptr_t next = 0x4000;
  std::lock_guard g(MenuLock());
  next += 4;
  HMENU handle = reinterpret_cast<HMENU>(next);
  auto menu = std::make_unique<Menu>();
  menu->popup = popup;
  Menus()[handle] = std::move(menu);
  return handle;
}

// Destroys a menu and, through its items, the sub-menus below it. Callers hold MenuLock. A null or
// unknown handle is a no-op, which SweepWindowMenus needs because DestroyMenu can leave a null
// menu in a window's entry.
void DestroyTree(HMENU handle)
{
  auto it = Menus().find(handle);
  if (it == Menus().end())
    return;
  // The menu leaves the table before the recursion starts. A sub-menu that leads back to this
  // handle then finds nothing and the recursion ends, and the items being walked stay alive in the
  // local pointer.
  std::unique_ptr<Menu> menu = std::move(it->second);
  Menus().erase(it);
  for (MenuItem& item : menu->items)
    if (item.subMenu)
      DestroyTree(item.subMenu);
}

std::u16string Widen(LPCSTR text)
{
  if (!text)
    return {};
  return win::MultiByteToWide(CP_ACP, text);
}

// The item described by MF_* flags (AppendMenu, InsertMenu, ModifyMenu).
bool ItemFromFlags(UINT flags, UINT_PTR idOrMenu, LPCWSTR content, MenuItem& item)
{
  // Only the listed bits are kept, so MF_POPUP and MF_BYPOSITION, which steer the call, do not end
  // up in the stored type.
  item.type = flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
  // MFS_GRAYED covers both the grayed and the disabled bit, so an item given either flag is stored
  // with both.
  item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  if (item.state & (MF_GRAYED | MF_DISABLED))
    item.state = (item.state & ~MFS_GRAYED) | MFS_GRAYED;
  item.text.clear();
  item.data = 0;
  item.bitmap = nullptr;
  // With MF_POPUP the id parameter carries a menu handle. It must name a live menu, otherwise the
  // call fails with the error FindMenu has set. The item's id then becomes the low 32 bits of the
  // handle, for example 0x4004.
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(idOrMenu);
    if (!FindMenu(sub))
      return false;
    item.subMenu = sub;
    item.id = static_cast<UINT>(idOrMenu);
  } else {
    item.subMenu = nullptr;
    item.id = static_cast<UINT>(idOrMenu);
  }
  // The content pointer means different things by type: caller data for owner-drawn items, a
  // bitmap handle for bitmaps, and a string otherwise. Only the string is dereferenced and copied;
  // a null string leaves the text empty.
  if (flags & MF_OWNERDRAW)
    item.data = reinterpret_cast<ULONG_PTR>(content);
  else if (flags & MF_BITMAP)
    item.bitmap = reinterpret_cast<HBITMAP>(const_cast<LPWSTR>(content));
  else if (!(flags & MF_SEPARATOR) && content)
    item.text = content;
  return true;
}

// Where an insertion by position or before a command goes; -1 appends.
bool InsertIndex(HMENU handle, UINT where, bool byPosition, HMENU& target, int& index)
{
  // On success target is the menu that will receive the item. It differs from handle when a
  // command is found inside a sub-menu, so callers must insert into target.
  Menu* menu = FindMenu(handle);
  if (!menu)
    return false;
  target = handle;
  if (byPosition) {
    // A position at or past the end appends. With 3 items, position 2 inserts before the last one,
    // while 3 or 0xFFFFFFFF gives -1.
    index = where >= menu->items.size() ? -1 : static_cast<int>(where);
    return true;
  }
  if (where == static_cast<UINT>(-1)) {
    index = -1;
    return true;
  }
  // The new item goes before the one with this command, in whichever menu FindItem meets it. If
  // the command is absent the insertion fails rather than appending.
  int pos = -1;
  if (!FindItem(handle, where, false, &target, &pos))
    return false;
  index = pos;
  return true;
}

// The target must already have been checked by InsertIndex under the same hold of MenuLock, since
// the result of FindMenu is used without a test. Growing or shifting the vector invalidates
// MenuItem pointers obtained earlier from FindItem.
void Insert(HMENU target, int index, MenuItem item)
{
  Menu* menu = FindMenu(target);
  if (index < 0 || index >= static_cast<int>(menu->items.size()))
    menu->items.push_back(std::move(item));
  else
    menu->items.insert(menu->items.begin() + index, std::move(item));
}

// Changes just the fields named in fMask. Callers pass a new item or a copy, so a false return
// leaves the menu as it was.
bool ApplyInfo(MenuItem& item, const MENUITEMINFOW* mii)
{
  // The sub-menu is checked before anything is written. A null hSubMenu is accepted and detaches
  // the sub-menu from the item.
  if (mii->fMask & MIIM_SUBMENU) {
    if (mii->hSubMenu && !FindMenu(mii->hSubMenu))
      return false;
    item.subMenu = mii->hSubMenu;
  }
  // This runs before the newer masks, so when both are given, MIIM_FTYPE, MIIM_STRING and
  // MIIM_BITMAP have the last word.
  if (mii->fMask & MIIM_TYPE) {
    // The old mask: type and the text (or bitmap) in dwTypeData.
    item.type = mii->fType;
    item.text.clear();
    item.bitmap = nullptr;
    if (mii->fType & MFT_BITMAP)
      item.bitmap = reinterpret_cast<HBITMAP>(mii->dwTypeData);
    else if (!(mii->fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) && mii->dwTypeData)
      item.text = mii->dwTypeData;
  }
  if (mii->fMask & MIIM_FTYPE)
    item.type = mii->fType;
  if (mii->fMask & MIIM_STRING)
    item.text = mii->dwTypeData ? std::u16string(mii->dwTypeData) : std::u16string();
  if (mii->fMask & MIIM_BITMAP)
    item.bitmap = mii->hbmpItem;
  if (mii->fMask & MIIM_STATE)
    item.state = mii->fState;
  if (mii->fMask & MIIM_ID)
    item.id = mii->wID;
  if (mii->fMask & MIIM_CHECKMARKS) {
    item.checked = mii->hbmpChecked;
    item.unchecked = mii->hbmpUnchecked;
  }
  if (mii->fMask & MIIM_DATA)
    item.data = mii->dwItemData;
  return true;
}

// Accepts two structure sizes: the full one, and the shorter one that ends just before hbmpItem.
bool ValidInfo(const MENUITEMINFOW* mii)
{
  if (!mii || (mii->cbSize != sizeof(MENUITEMINFOW) && mii->cbSize != offsetof(MENUITEMINFOW, hbmpItem))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

// The mutex has to be recursive: the exported calls hold it while they call FindMenu, FindItem or
// each other, and those lock it again.
std::recursive_mutex& MenuLock()
{
  static std::recursive_mutex m;
  return m;
}

// The returned pointer is good only while the menu stays in the table, so a caller that uses it
// should hold MenuLock across the lookup and the use. A miss sets ERROR_INVALID_MENU_HANDLE, which
// the exported calls pass on.
Menu* FindMenu(HMENU handle)
{
  std::lock_guard g(MenuLock());
  auto it = Menus().find(handle);
  if (it == Menus().end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

// owner and position are optional and are written only on success. The result points into the
// owner's item vector, so an insertion or removal there invalidates it. By position only this menu
// is searched; by command the sub-menus are searched too.
MenuItem* FindItem(HMENU handle, UINT item, bool byPosition, HMENU* owner, int* position)
{
  std::lock_guard g(MenuLock());
  Menu* menu = FindMenu(handle);
  if (!menu)
    return nullptr;
  if (byPosition) {
    if (item >= menu->items.size()) {
      SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return nullptr;
    }
    if (owner)
      *owner = handle;
    if (position)
      *position = static_cast<int>(item);
    return &menu->items[item];
  }
  // By command: a direct item first, then the sub-menus in order.
  for (size_t i = 0; i < menu->items.size(); ++i) {
    MenuItem& it = menu->items[i];
    // The walk is depth first in item order. A pop-up's contents are tried before the pop-up's own
    // id, so if a pop-up with id 10 holds a command 10, the command inside is returned.
    if (it.subMenu) {
      if (MenuItem* found = FindItem(it.subMenu, item, false, owner, position))
        return found;
      if (it.id == item) {
        if (owner)
          *owner = handle;
        if (position)
          *position = static_cast<int>(i);
        return &it;
      }
    } else if (it.id == item && !(it.type & MFT_SEPARATOR)) {
      if (owner)
        *owner = handle;
      if (position)
        *position = static_cast<int>(i);
      return &it;
    }
  }
  SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
  return nullptr;
}

// Returns the character after the first single ampersand, lower-cased, or 0 if there is none.
// Callers compare it with a key folded the same way.
char16_t Mnemonic(const std::u16string& text)
{
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&')
      continue;
    // A doubled ampersand is a literal one, and both characters are skipped. In "Save && E&xit"
    // the pair is passed over and the result is 'x'. An ampersand at the very end has no character
    // after it and is ignored.
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    char16_t c = text[i + 1];
    if (c >= u'A' && c <= u'Z')
      c = static_cast<char16_t>(c - u'A' + u'a');
    // Cyrillic capitals U+0410 to U+042F lie 0x20 below their small letters, so U+0424 becomes
    // U+0444.
    if (c >= 0x0410 && c <= 0x042F)
      c = static_cast<char16_t>(c + 0x20);
    return c;
  }
  return 0;
}

// Forgets the menu of a window that is gone; called before each lookup.
void SweepWindowMenus()
{
  std::lock_guard g(MenuLock());
  // The iterator moves on through the result of erase, because the erased entry's own iterator is
  // no longer valid.
  for (auto it = WindowMenus().begin(); it != WindowMenus().end();) {
    if (!IsWindow(it->first)) {
      DestroyTree(it->second);
      it = WindowMenus().erase(it);
    } else {
      ++it;
    }
  }
}

// Only records the menu: it neither checks the window style nor recalculates the frame, as SetMenu
// does. A null or unknown menu is ignored, since FindMenu does not find it.
void SetMenuAtCreation(HWND hwnd, HMENU menu)
{
  std::lock_guard g(MenuLock());
  if (FindMenu(menu))
    WindowMenus()[hwnd] = menu;
}

}  // namespace win::user::menus

using namespace win::user::menus;

extern "C" {

HMENU WINAPI CreateMenu() { return NewMenu(false); }
HMENU WINAPI CreatePopupMenu() { return NewMenu(true); }

BOOL WINAPI DestroyMenu(HMENU hMenu)
{
  std::lock_guard g(MenuLock());
  if (!FindMenu(hMenu))
    return FALSE;
  // Windows that use this menu are unlinked before it is destroyed, so GetMenu answers null for
  // them instead of a dead handle.
  for (auto& [hwnd, menu] : WindowMenus())
    if (menu == hMenu)
      menu = nullptr;
  DestroyTree(hMenu);
  return TRUE;
}

// Looks in the table directly rather than through FindMenu, so a negative answer leaves the last
// error alone.
BOOL WINAPI IsMenu(HMENU hMenu)
{
  std::lock_guard g(MenuLock());
  return Menus().count(hMenu) ? TRUE : FALSE;
}

// The lock spans the search and the insertion, so the index cannot go stale between them. The item
// is built completely before Insert runs, and a failure therefore leaves the menu unchanged.
BOOL WINAPI InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem)
{
  std::lock_guard g(MenuLock());
  HMENU target;
  int index;
  if (!InsertIndex(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, target, index))
    return FALSE;
  MenuItem item;
  if (!ItemFromFlags(uFlags, uIDNewItem, lpNewItem, item))
    return FALSE;
  Insert(target, index, std::move(item));
  return TRUE;
}

BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem)
{
  // Position 0xFFFFFFFF is past the end of the list, which InsertIndex turns into an append.
  // MF_BYPOSITION is forced on whatever the caller passed.
  return InsertMenuW(hMenu, static_cast<UINT>(-1), (uFlags & ~static_cast<UINT>(MF_BYPOSITION)) | MF_BYPOSITION,
                     uIDNewItem, lpNewItem);
}

BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem)
{
  // For these types the last parameter is a handle or caller data, not a string, so it must go
  // through without conversion.
  if (uFlags & (MF_OWNERDRAW | MF_BITMAP | MF_SEPARATOR))
    return AppendMenuW(hMenu, uFlags, uIDNewItem, reinterpret_cast<LPCWSTR>(lpNewItem));
  std::u16string text = Widen(lpNewItem);
  // The converted text only has to live until the call returns, because ItemFromFlags copies it. A
  // null pointer is passed on as null.
  return AppendMenuW(hMenu, uFlags, uIDNewItem, lpNewItem ? text.c_str() : nullptr);
}

BOOL WINAPI ModifyMenuW(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem)
{
  std::lock_guard g(MenuLock());
  MenuItem* item = FindItem(hMnu, uPosition, (uFlags & MF_BYPOSITION) != 0);
  if (!item)
    return FALSE;
  // The changes are made on a copy so that a bad sub-menu handle leaves the item intact. The copy
  // also carries over the check mark bitmaps, which ItemFromFlags does not touch.
  MenuItem changed = *item;
  HMENU oldSub = item->subMenu;
  if (!ItemFromFlags(uFlags, uIDNewItem, lpNewItem, changed))
    return FALSE;
  // A replaced sub-menu is destroyed with its contents. If the same handle is given again it is
  // kept, otherwise the item would refer to a destroyed menu.
  if (oldSub && oldSub != changed.subMenu)
    DestroyTree(oldSub);
  *item = std::move(changed);
  return TRUE;
}

// Takes the item out but leaves its sub-menu alive, so the caller can reuse it; DeleteMenu is the
// call that destroys it too.
BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
  std::lock_guard g(MenuLock());
  HMENU owner = nullptr;
  int pos = -1;
  if (!FindItem(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, &owner, &pos))
    return FALSE;
  // The item is erased from the menu that holds it, which may be a sub-menu of hMenu when the
  // search is by command.
  Menu* menu = FindMenu(owner);
  menu->items.erase(menu->items.begin() + pos);
  return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
  std::lock_guard g(MenuLock());
  MenuItem* item = FindItem(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0);
  if (!item)
    return FALSE;
  // The sub-menu handle is read first because RemoveMenu erases the item and leaves the pointer
  // dangling. The lock is held throughout, so RemoveMenu's own search reaches the same item.
  HMENU sub = item->subMenu;
  if (!RemoveMenu(hMenu, uPosition, uFlags))
    return FALSE;
  if (sub)
    DestroyTree(sub);
  return TRUE;
}

// Works like InsertMenuW, but the item starts from MenuItem's defaults and takes just the fields
// named in fMask.
BOOL WINAPI InsertMenuItemW(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOW lpmi)
{
  if (!ValidInfo(lpmi))
    return FALSE;
  std::lock_guard g(MenuLock());
  HMENU target;
  int index;
  if (!InsertIndex(hmenu, item, fByPosition != FALSE, target, index))
    return FALSE;
  MenuItem created;
  if (!ApplyInfo(created, lpmi))
    return FALSE;
  Insert(target, index, std::move(created));
  return TRUE;
}

BOOL WINAPI GetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOW lpmii)
{
  if (!ValidInfo(lpmii))
    return FALSE;
  std::lock_guard g(MenuLock());
  MenuItem* it = FindItem(hmenu, item, fByPosition != FALSE);
  if (!it)
    return FALSE;
  if (lpmii->fMask & (MIIM_TYPE | MIIM_FTYPE))
    lpmii->fType = it->type;
  if (lpmii->fMask & MIIM_STATE)
    lpmii->fState = it->state;
  if (lpmii->fMask & MIIM_ID)
    lpmii->wID = it->id;
  if (lpmii->fMask & MIIM_SUBMENU)
    lpmii->hSubMenu = it->subMenu;
  if (lpmii->fMask & MIIM_CHECKMARKS) {
    lpmii->hbmpChecked = it->checked;
    lpmii->hbmpUnchecked = it->unchecked;
  }
  if (lpmii->fMask & MIIM_DATA)
    lpmii->dwItemData = it->data;
  // The shorter structure ends before hbmpItem, so writing the field there would run past the
  // caller's memory.
  if (lpmii->fMask & MIIM_BITMAP && lpmii->cbSize == sizeof(MENUITEMINFOW))
    lpmii->hbmpItem = it->bitmap;
  // Under the old MIIM_TYPE mask a bitmap item returns its handle in dwTypeData itself, and
  // nothing is copied into a buffer.
  if (lpmii->fMask & MIIM_TYPE && (it->type & MFT_BITMAP)) {
    lpmii->dwTypeData = reinterpret_cast<LPWSTR>(it->bitmap);
  } else if (lpmii->fMask & (MIIM_TYPE | MIIM_STRING)) {
    // Copies what fits with a NUL; cch becomes the text length.
    if (lpmii->dwTypeData && lpmii->cch > 0) {
      // One place is kept for the NUL. With the text "Open" and cch 3, n is min(4, 2) = 2, so the
      // buffer gets "Op" and cch becomes 2.
      size_t n = std::min<size_t>(it->text.size(), lpmii->cch - 1);
      std::copy_n(it->text.begin(), n, lpmii->dwTypeData);
      lpmii->dwTypeData[n] = 0;
      lpmii->cch = static_cast<UINT>(n);
    } else {
      // With no buffer the full length without the NUL is returned, so a caller can ask first and
      // then allocate one more character than that.
      lpmii->cch = static_cast<UINT>(it->text.size());
    }
  }
  return TRUE;
}

BOOL WINAPI SetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOW lpmii)
{
  if (!ValidInfo(lpmii))
    return FALSE;
  std::lock_guard g(MenuLock());
  MenuItem* it = FindItem(hmenu, item, fByPositon != FALSE);
  if (!it)
    return FALSE;
  // ApplyInfo works on a copy, which replaces the item only if the whole change succeeds.
  MenuItem changed = *it;
  if (!ApplyInfo(changed, lpmii))
    return FALSE;
  *it = std::move(changed);
  return TRUE;
}

int WINAPI GetMenuItemCount(HMENU hMenu)
{
  std::lock_guard g(MenuLock());
  Menu* menu = FindMenu(hMenu);
  return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos)
{
  std::lock_guard g(MenuLock());
  // A negative position is refused before the cast to unsigned. A pop-up item also answers -1,
  // because it has no command of its own.
  if (nPos < 0)
    return static_cast<UINT>(-1);
  MenuItem* it = FindItem(hMenu, static_cast<UINT>(nPos), true);
  if (!it || it->subMenu)
    return static_cast<UINT>(-1);
  return it->id;
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos)
{
  std::lock_guard g(MenuLock());
  if (nPos < 0)
    return nullptr;
  MenuItem* it = FindItem(hMenu, static_cast<UINT>(nPos), true);
  return it ? it->subMenu : nullptr;
}

int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags)
{
  std::lock_guard g(MenuLock());
  MenuItem* it = FindItem(hMenu, uIDItem, (flags & MF_BYPOSITION) != 0);
  if (!it)
    return 0;
  if (!lpString)
    return static_cast<int>(it->text.size());
  // This test must come before cchMax - 1 is converted to size_t, where a zero or negative size
  // would turn into a huge count.
  if (cchMax <= 0)
    return 0;
  size_t n = std::min<size_t>(it->text.size(), static_cast<size_t>(cchMax - 1));
  std::copy_n(it->text.begin(), n, lpString);
  lpString[n] = 0;
  return static_cast<int>(n);
}

int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags)
{
  std::u16string text;
  {
    // The text is copied under the lock and converted after it is released. Lengths and cchMax
    // count bytes of the ANSI text here, not UTF-16 units.
    std::lock_guard g(MenuLock());
    MenuItem* it = FindItem(hMenu, uIDItem, (flags & MF_BYPOSITION) != 0);
    if (!it)
      return 0;
    text = it->text;
  }
  const std::string narrow = win::WideToMultiByte(CP_ACP, text);
  if (!lpString)
    return static_cast<int>(narrow.size());
  if (cchMax <= 0)
    return 0;
  size_t count = std::min<size_t>(narrow.size(), static_cast<size_t>(cchMax - 1));
  std::copy_n(narrow.begin(), count, lpString);
  lpString[count] = 0;
  return static_cast<int>(count);
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags)
{
  std::lock_guard g(MenuLock());
  MenuItem* it = FindItem(hMenu, uId, (uFlags & MF_BYPOSITION) != 0);
  if (!it)
    return static_cast<UINT>(-1);
  // For a plain item the answer is the type and state bits together; -1 is reserved for an item
  // that was not found.
  UINT state = it->type | it->state;
  if (it->subMenu) {
    // A sub-menu answers its item count in the high byte.
    Menu* sub = FindMenu(it->subMenu);
    // A pop-up with 3 items and no other flags gives 0x0300 | 0x10 = 0x0310. State bits above the
    // low byte are dropped to make room for the count.
    state = ((sub ? static_cast<UINT>(sub->items.size()) : 0) << 8) | (state & 0xFF) | MF_POPUP;
  }
  return state;
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck)
{
  std::lock_guard g(MenuLock());
  MenuItem* it = FindItem(hMenu, uIDCheckItem, (uCheck & MF_BYPOSITION) != 0);
  if (!it)
    return static_cast<DWORD>(-1);
  // The previous check state is the return value, so it has to be read before the bit is replaced.
  // MF_UNCHECKED is 0, so passing it simply clears the bit.
  DWORD old = it->state & MF_CHECKED;
  it->state = (it->state & ~static_cast<UINT>(MF_CHECKED)) | (uCheck & MF_CHECKED);
  return old;
}

BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable)
{
  std::lock_guard g(MenuLock());
  MenuItem* it = FindItem(hMenu, uIDEnableItem, (uEnable & MF_BYPOSITION) != 0);
  if (!it)
    return -1;
  // Returns the earlier grayed and disabled bits; 0 means the item was enabled, and -1 that it was
  // not found. MF_ENABLED is 0, so it clears both bits.
  BOOL old = static_cast<BOOL>(it->state & (MF_GRAYED | MF_DISABLED));
  it->state = (it->state & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
  return old;
}

BOOL WINAPI CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags)
{
  std::lock_guard g(MenuLock());
  bool byPosition = (flags & MF_BYPOSITION) != 0;
  HMENU owner = nullptr;
  int firstPos = -1, lastPos = -1;
  if (!FindItem(hmenu, first, byPosition, &owner, &firstPos))
    return FALSE;
  HMENU lastOwner = nullptr;
  // Both ends must lie in the same menu, because the loop below walks positions in that one menu.
  // The ends may come in either order.
  if (!FindItem(hmenu, last, byPosition, &lastOwner, &lastPos) || lastOwner != owner)
    return FALSE;
  Menu* menu = FindMenu(owner);
  bool found = false;
  for (int i = std::min(firstPos, lastPos); i <= std::max(firstPos, lastPos); ++i) {
    MenuItem& it = menu->items[i];
    // By position, check is compared with the index; by command, with the id. With the ids 10, 11,
    // 12 and check 11, the middle item gets the mark and the other two lose theirs.
    bool on = byPosition ? static_cast<UINT>(i) == check : it.id == check;
    if (on) {
      it.state |= MFS_CHECKED;
      it.type |= MFT_RADIOCHECK;
      found = true;
    } else {
      it.state &= ~static_cast<UINT>(MFS_CHECKED);
    }
  }
  if (!found)
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
  return found ? TRUE : FALSE;
}

BOOL WINAPI SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos)
{
  std::lock_guard g(MenuLock());
  Menu* menu = FindMenu(hMenu);
  if (!menu)
    return FALSE;
  MenuItem* chosen = nullptr;
  // -1 means no default item, so chosen stays null and the loop below just clears the old one.
  // Only direct items of this menu are considered.
  if (uItem != static_cast<UINT>(-1)) {
    if (fByPos) {
      chosen = uItem < menu->items.size() ? &menu->items[uItem] : nullptr;
    } else {
      for (MenuItem& it : menu->items)
        if (it.id == uItem)
          chosen = &it;
    }
    // This test comes before the old default is cleared, so a failed call keeps it.
    if (!chosen) {
      SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return FALSE;
    }
  }
  for (MenuItem& it : menu->items)
    it.state &= ~static_cast<UINT>(MFS_DEFAULT);
  if (chosen)
    chosen->state |= MFS_DEFAULT;
  return TRUE;
}

UINT WINAPI GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT /*gmdiFlags*/)
{
  std::lock_guard g(MenuLock());
  Menu* menu = FindMenu(hMenu);
  if (!menu)
    return static_cast<UINT>(-1);
  // Returns the first item marked as default, as an index or an id. Sub-menus are not searched.
  for (size_t i = 0; i < menu->items.size(); ++i)
    if (menu->items[i].state & MFS_DEFAULT)
      return fByPos ? static_cast<UINT>(i) : menu->items[i].id;
  return static_cast<UINT>(-1);
}

HMENU WINAPI GetMenu(HWND hWnd)
{
  // Menus of destroyed windows are dropped first. A window without an entry and one whose menu was
  // destroyed both answer null.
  SweepWindowMenus();
  std::lock_guard g(MenuLock());
  auto it = WindowMenus().find(hWnd);
  return it == WindowMenus().end() ? nullptr : it->second;
}

BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu)
{
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Child windows are refused here, and MenuBarHeight likewise gives them no bar.
  if (GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD) {
    SetLastError(ERROR_CHILD_WINDOW_MENU);
    return FALSE;
  }
  SweepWindowMenus();
  {
    // The lock covers only the table change. It is released before SetWindowPos, which sends
    // messages to the window; a handler on another thread that needs MenuLock would otherwise
    // block against this one.
    std::lock_guard g(MenuLock());
    // A null menu is valid and removes the bar, while an unknown handle fails with the error set
    // by FindMenu.
    if (hMenu && !FindMenu(hMenu))
      return FALSE;
    // The menu it had stays alive: the caller destroys it, as with the
    // original.
    if (hMenu)
      WindowMenus()[hWnd] = hMenu;
    else
      WindowMenus().erase(hWnd);
  }
  // The bar takes room from the client area (or gives it back).
  SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND hWnd)
{
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Without RDW_UPDATENOW the frame is only marked for painting and is drawn when the window next
  // handles its paint messages.
  RedrawWindow(hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOERASE);
  return TRUE;
}

}  // extern "C"

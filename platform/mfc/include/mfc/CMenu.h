// A menu or pop-up menu (owned: destroyed with the object unless detached).
// Owner-drawn items are drawn and measured by the virtual DrawItem and
// MeasureItem of the menu's permanent object.
#pragma once

#include "mfc/CObject.h"
#include "mfc/CString.h"
#include "win/user.h"

class CBitmap;
class CWnd;

class CMenu : public CObject {
  DECLARE_DYNCREATE(CMenu)

public:
  CMenu() = default;
  ~CMenu() override;

  HMENU m_hMenu = nullptr;

  operator HMENU() const { return m_hMenu; }
  // Callers ask it of null objects too (null then).
  HMENU GetSafeHmenu() const
  {
    const CMenu* self = this;
    asm("" : "+r"(self));  // keeps the null test the compiler would drop
    return self != nullptr ? self->m_hMenu : nullptr;
  }
  // The object that owns h, else a temporary wrapper (see AfxTempMaps.h).
  static CMenu* FromHandle(HMENU h);
  // The object that owns h, or nullptr.
  static CMenu* FromHandlePermanent(HMENU h);

  BOOL Attach(HMENU h);
  HMENU Detach();
  BOOL DestroyMenu();
  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  // From the resource module (AfxGetResourceHandle).
  BOOL LoadMenu(UINT id);
  BOOL LoadMenu(LPCTSTR name);
  BOOL LoadMenuIndirect(const void* menuTemplate);

  BOOL AppendMenu(UINT flags, UINT_PTR idNewItem = 0, LPCTSTR newItem = nullptr);
  BOOL AppendMenu(UINT flags, UINT_PTR idNewItem, const CBitmap* bitmap);
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idNewItem = 0, LPCTSTR newItem = nullptr);
  BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR idNewItem = 0, LPCTSTR newItem = nullptr);
  BOOL RemoveMenu(UINT position, UINT flags);
  BOOL DeleteMenu(UINT position, UINT flags);
  BOOL InsertMenuItem(UINT item, LPMENUITEMINFO info, BOOL byPosition = FALSE);
  BOOL GetMenuItemInfo(UINT item, LPMENUITEMINFO info, BOOL byPosition = FALSE) const;
  BOOL SetMenuItemInfo(UINT item, LPMENUITEMINFO info, BOOL byPosition = FALSE);

  int GetMenuItemCount() const;
  UINT GetMenuItemID(int position) const;
  CMenu* GetSubMenu(int position) const;
  int GetMenuString(UINT item, LPTSTR text, int maxCount, UINT flags) const;
  int GetMenuString(UINT item, CString& text, UINT flags) const;
  UINT GetMenuState(UINT item, UINT flags) const;
  UINT CheckMenuItem(UINT item, UINT check);
  UINT EnableMenuItem(UINT item, UINT enable);
  BOOL CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags);
  BOOL SetDefaultItem(UINT item, BOOL byPosition = FALSE);
  UINT GetDefaultItem(UINT flags, BOOL byPosition = FALSE);

  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, LPCRECT rect = nullptr);
  BOOL TrackPopupMenuEx(UINT flags, int x, int y, CWnd* wnd, LPTPMPARAMS params);

  // Owner-drawn items (the menu's owner window hands them over).
  virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT measureItem);

  bool operator==(const CMenu& m) const { return m_hMenu == m.m_hMenu; }
  bool operator!=(const CMenu& m) const { return m_hMenu != m.m_hMenu; }
};

// The menu being tracked by this thread's TrackPopupMenu, or nullptr: the
// owner window looks up owner-drawn items to measure in it.
HMENU AfxGetTrackingMenu();
// The permanent object of the pop-up menu (root or one of its sub-menus)
// that holds the item with that command id, or nullptr.
CMenu* AfxFindPopupMenuFromID(HMENU root, UINT id);

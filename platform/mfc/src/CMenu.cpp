/*
 * Wraps a Win32 menu handle and keeps a map from handles to the CMenu objects attached to them.
 * Creating and loading go through Attach, which enters the object in the map; Detach takes it out,
 * and DestroyMenu and the destructor detach before they destroy the menu. FromHandle looks in that
 * map first and falls back to a temporary object. Item operations pass straight to the system.
 * While a pop-up is tracked, its handle is kept per thread for AfxGetTrackingMenu.
 */
#include "mfc/CMenu.h"

#include "SafeHwnd.h"
#include "TempHandleMap.h"
#include "mfc/AfxResource.h"
#include "mfc/CBitmap.h"
#include "mfc/CWnd.h"
#include "win/rsrc.h"

IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace {

using MenuPermanentMap = mfc::detail::PermanentHandleMap<CMenu, HMENU>;

// Null while no pop-up opened through CMenu is being tracked on this thread.
thread_local HMENU g_trackingMenu = nullptr;

// Restores the tracked menu of this thread (pop-ups may nest).
class TrackingScope {
public:
  // Saves the outer menu before replacing it. If menu B opens while A is tracked, B's scope holds
  // A and puts it back at the end.
  explicit TrackingScope(HMENU menu) : previous_(g_trackingMenu) { g_trackingMenu = menu; }
  ~TrackingScope() { g_trackingMenu = previous_; }
  // A copy would restore the saved handle a second time, so copying is off.
  TrackingScope(const TrackingScope&) = delete;
  TrackingScope& operator=(const TrackingScope&) = delete;

private:
  HMENU previous_;
};

}  // namespace

CMenu::~CMenu() { DestroyMenu(); }

// Use the result soon and don't store it, since it may be a temporary wrapper. The handler passed
// to the map sets m_hMenu directly, so a temporary object doesn't enter the permanent map.
CMenu* CMenu::FromHandle(HMENU h)
{
  if (h == nullptr)
    return nullptr;
  if (CMenu* p = FromHandlePermanent(h))
    return p;
  return mfc::detail::TempHandleMap<CMenu, HMENU>::Current().Get(
      h, [](CMenu* menu, HMENU handle) { menu->m_hMenu = handle; });
}

CMenu* CMenu::FromHandlePermanent(HMENU h) { return h == nullptr ? nullptr : MenuPermanentMap::Instance().Lookup(h); }

// Refuses a null handle, so a failed create or load call ends as FALSE. It also refuses when this
// object already holds a menu; detach or destroy that one first.
BOOL CMenu::Attach(HMENU h)
{
  if (h == nullptr || m_hMenu != nullptr)
    return FALSE;
  m_hMenu = h;
  MenuPermanentMap::Instance().Add(h, this);
  return TRUE;
}

// Hands the menu to the caller, who must now destroy it. Returns null if nothing was attached.
HMENU CMenu::Detach()
{
  HMENU h = m_hMenu;
  if (h != nullptr)
    MenuPermanentMap::Instance().Remove(h, this);
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::DestroyMenu()
{
  if (m_hMenu == nullptr)
    return FALSE;
  // Detach runs first, so the map entry is gone before the system can reuse the handle value for
  // another menu.
  return ::DestroyMenu(Detach());
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(UINT id) { return LoadMenu(MAKEINTRESOURCE(id)); }

BOOL CMenu::LoadMenu(LPCTSTR name) { return Attach(::LoadMenuW(AfxGetResourceHandle(), name)); }

BOOL CMenu::LoadMenuIndirect(const void* menuTemplate) { return Attach(::LoadMenuIndirectW(menuTemplate)); }

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idNewItem, LPCTSTR newItem)
{
  return ::AppendMenuW(m_hMenu, flags, idNewItem, newItem);
}

// A null bitmap passes a null handle. The menu doesn't take over the bitmap, so it must outlive
// the item.
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idNewItem, const CBitmap* bitmap)
{
  // A bitmap item passes its handle where the text would be.
  return ::AppendMenuW(m_hMenu, flags | MF_BITMAP, idNewItem,
                       reinterpret_cast<LPCWSTR>(bitmap != nullptr ? bitmap->m_hObject : nullptr));
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idNewItem, LPCTSTR newItem)
{
  return ::InsertMenuW(m_hMenu, position, flags, idNewItem, newItem);
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idNewItem, LPCTSTR newItem)
{
  return ::ModifyMenuW(m_hMenu, position, flags, idNewItem, newItem);
}

// Takes the item out but leaves its submenu alive, whereas DeleteMenu destroys the submenu too.
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }

BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }

// The structure goes through unchanged, so the caller fills in cbSize and fMask.
BOOL CMenu::InsertMenuItem(UINT item, LPMENUITEMINFO info, BOOL byPosition)
{
  return ::InsertMenuItemW(m_hMenu, item, byPosition, info);
}

BOOL CMenu::GetMenuItemInfo(UINT item, LPMENUITEMINFO info, BOOL byPosition) const
{
  return ::GetMenuItemInfoW(m_hMenu, item, byPosition, info);
}

BOOL CMenu::SetMenuItemInfo(UINT item, LPMENUITEMINFO info, BOOL byPosition)
{
  return ::SetMenuItemInfoW(m_hMenu, item, byPosition, info);
}

int CMenu::GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
// Null when the item at this position has no submenu.
CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }

int CMenu::GetMenuString(UINT item, LPTSTR text, int maxCount, UINT flags) const
{
  return ::GetMenuStringW(m_hMenu, item, text, maxCount, flags);
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
  // A null buffer makes the call return the length alone, without the terminator. For "Open" that
  // is 4, so the second call gets room for 5.
  int n = ::GetMenuStringW(m_hMenu, item, nullptr, 0, flags);
  if (n <= 0) {
    text.Empty();
    return 0;
  }
  n = ::GetMenuStringW(m_hMenu, item, text.GetBuffer(n + 1), n + 1, flags);
  // Cuts the string back at the terminator, as GetBuffer had made it n + 1 long.
  text.ReleaseBuffer();
  return n;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }

// Returns the item's earlier state, or -1 cast to UINT if there is no such item.
UINT CMenu::CheckMenuItem(UINT item, UINT check) { return ::CheckMenuItem(m_hMenu, item, check); }

UINT CMenu::EnableMenuItem(UINT item, UINT enable) { return ::EnableMenuItem(m_hMenu, item, enable); }

BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags)
{
  return ::CheckMenuRadioItem(m_hMenu, first, last, item, flags);
}

BOOL CMenu::SetDefaultItem(UINT item, BOOL byPosition) { return ::SetMenuDefaultItem(m_hMenu, item, byPosition); }

UINT CMenu::GetDefaultItem(UINT flags, BOOL byPosition) { return ::GetMenuDefaultItem(m_hMenu, byPosition, flags); }

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, LPCRECT rect)
{
  // Tracking blocks until the menu closes, and the scope covers exactly that time.
  TrackingScope scope(m_hMenu);
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, SafeHwndOf(wnd), rect);
}

BOOL CMenu::TrackPopupMenuEx(UINT flags, int x, int y, CWnd* wnd, LPTPMPARAMS params)
{
  TrackingScope scope(m_hMenu);
  return ::TrackPopupMenuEx(m_hMenu, flags, x, y, SafeHwndOf(wnd), params);
}

// Empty hooks for derived classes that draw and measure their own items.
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}
void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}

HMENU AfxGetTrackingMenu() { return g_trackingMenu; }

// Searches depth first for the menu that directly holds the command id, and returns that menu
// rather than the item.
CMenu* AfxFindPopupMenuFromID(HMENU root, UINT id)
{
  if (root == nullptr)
    return nullptr;
  int count = ::GetMenuItemCount(root);
  for (int i = 0; i < count; ++i) {
    HMENU sub = ::GetSubMenu(root, i);
    if (sub != nullptr) {
      if (CMenu* found = AfxFindPopupMenuFromID(sub, id))
        return found;
    } else if (::GetMenuItemID(root, i) == id) {
      // Only an attached CMenu counts. If this menu has none, the result is null and a calling
      // level carries on with its next item.
      return CMenu::FromHandlePermanent(root);
    }
  }
  return nullptr;
}

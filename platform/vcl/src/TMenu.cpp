/*
 * Owns the root of a tree of menu items and routes window messages to the right item in it.
 * Commands, opening sub-menus, key presses, hints and owner drawing each look up their item first,
 * and the bool result tells the caller whether one was found and served. A change to a menu-wide
 * setting rebuilds the whole tree's HMENUs and then calls MenuChanged.
 */
#include "vcl/TMenu.h"

#include <algorithm>

#include "vcl/TApplication.h"
#include "vcl/TCanvas.h"
#include "vcl/TControl.h"
#include "vcl/TCustomImageList.h"

namespace vcl {

namespace {

// Searches depth first. HandleAllocated is asked first because Handle() would create a menu that
// does not exist yet.
TMenuItem* FindByHandle(TMenuItem* item, HMENU handle)
{
  if (item->HandleAllocated() && item->Handle() == handle)
    return item;
  for (int i = 0; i < item->Count(); ++i)
    if (TMenuItem* found = FindByHandle(item->Items(i), handle))
      return found;
  return nullptr;
}

// Tests the items below the one passed in, not that one itself; when two share a short cut, the
// first in tree order wins.
TMenuItem* FindByShortCut(TMenuItem* item, TShortCut shortCut)
{
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem* child = item->Items(i);
    if (child->ShortCut() == shortCut)
      return child;
    if (TMenuItem* found = FindByShortCut(child, shortCut))
      return found;
  }
  return nullptr;
}

// The menu font, as the window system draws its menus.
void UseMenuFont(TCanvas& canvas) { canvas.Font()->SetHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))); }

}  // namespace

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner)
{
  items_ = new TMenuItem(this);
  // Marks the root: GetParentMenu reads menu_ at the top of the tree, and Insert refuses an item
  // that has it set.
  items_->menu_ = this;
}

TMenu::~TMenu()
{
  delete items_;
  items_ = nullptr;
}

HMENU TMenu::Handle() const { return items_->Handle(); }

void TMenu::SetImages(TCustomImageList* Value)
{
  if (images_ == Value)
    return;
  if (images_)
    images_->RemoveFreeNotification(this);
  images_ = Value;
  if (images_)
    images_->FreeNotification(this);
  items_->RebuildAll();
  MenuChanged();
}

void TMenu::SetOwnerDraw(bool Value)
{
  if (ownerDraw_ == Value)
    return;
  ownerDraw_ = Value;
  items_->RebuildAll();
  MenuChanged();
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation)
{
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == images_ && items_) {
    // Forgets the list that is going away, so Images() does not hand a dead pointer to the drawing
    // code.
    images_ = nullptr;
    items_->RebuildAll();
  }
}

TMenuItem* TMenu::FindItem(UINT_PTR Value, TFindItemKind Kind) const
{
  switch (Kind) {
  case fkCommand: {
    // Ids are 16 bits wide; without this test 0x10001 would be cut to 1 and find another item.
    if (Value > 0xFFFF)
      return nullptr;
    TMenuItem* item = TMenuItem::FromCommand(static_cast<WORD>(Value));
    // Ids are shared by all menus of the process, so the item must prove to be in this tree. The
    // root has an id too but is no command.
    return item && item != items_ && item->GetParentMenu() == this ? item : nullptr;
  }
  case fkHandle:
    return FindByHandle(items_, reinterpret_cast<HMENU>(Value));
  case fkShortCut:
    // Zero means no short cut and would match the first item without one.
    return Value && Value <= 0xFFFF ? FindByShortCut(items_, static_cast<TShortCut>(Value)) : nullptr;
  }
  return nullptr;
}

bool TMenu::DispatchCommand(WORD ACommand)
{
  TMenuItem* item = FindItem(ACommand, fkCommand);
  // An item with children opens a sub-menu and is not a command.
  if (!item || item->Count() > 0)
    return false;
  item->Click();
  return true;
}

bool TMenu::DispatchPopup(HMENU AHandle)
{
  TMenuItem* item = FindItem(reinterpret_cast<UINT_PTR>(AHandle), fkHandle);
  if (!item)
    return false;
  // The children are brought up to date before the sub-menu's own click handler runs.
  item->InitiateActions();
  if (item != items_)
    item->Click();
  return true;
}

bool TMenu::IsShortCut(WORD Key, TShiftState Shift)
{
  TShortCut shortCut = ShortCut(Key, Shift);
  if (!shortCut)
    return false;
  TMenuItem* item = FindItem(shortCut, fkShortCut);
  if (!item)
    return false;
  // The parents first: an update may disable a whole sub-menu.
  for (TMenuItem* p = item->Parent(); p && p != items_; p = p->Parent()) {
    p->InitiateAction();
    if (!p->Enabled())
      return false;
  }
  // Updates the item's state from its action just before it is tested.
  item->InitiateAction();
  if (!item->Enabled())
    return false;
  item->Click();
  return true;
}

bool TMenu::DispatchMenuSelect(WPARAM WParam, LPARAM LParam)
{
  UINT flags = HIWORD(WParam);
  HMENU menu = reinterpret_cast<HMENU>(LParam);
  // Windows sends these values when the menu closes, so the hint is cleared.
  if (flags == 0xFFFF && !menu) {
    if (Application)
      Application->SetHint(UnicodeString());
    return true;
  }
  TMenuItem* item = nullptr;
  if (flags & MF_POPUP) {
    // The index of a sub-menu item in the menu that holds it.
    if (FindItem(LParam, fkHandle))
      item = FindItem(reinterpret_cast<UINT_PTR>(GetSubMenu(menu, LOWORD(WParam))), fkHandle);
  } else if (!(flags & MF_SEPARATOR)) {
    item = FindItem(LOWORD(WParam), fkCommand);
  }
  if (!item)
    return false;
  if (Application)
    Application->SetHint(GetLongHint(item->Hint()));
  return true;
}

bool TMenu::MeasureItem(MEASUREITEMSTRUCT& Struct)
{
  if (Struct.CtlType != ODT_MENU)
    return false;
  TMenuItem* item = TMenuItem::FromItemData(Struct.itemData);
  if (!item)
    return false;
  // The measure message brings no device context, so text is measured on a memory one.
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc)
    return false;
  int width = 0;
  int height = 0;
  {
    TCanvas canvas;
    canvas.SetHandle(dc);
    UseMenuFont(canvas);
    item->MeasureItem(&canvas, width, height);
    // Detached before the canvas goes out of scope and the context is deleted.
    canvas.SetHandle(nullptr);
  }
  DeleteDC(dc);
  // A measure handler may leave a negative size, which would turn huge as a UINT.
  Struct.itemWidth = static_cast<UINT>(std::max(width, 0));
  Struct.itemHeight = static_cast<UINT>(std::max(height, 0));
  return true;
}

bool TMenu::DrawItem(const DRAWITEMSTRUCT& Struct)
{
  if (Struct.CtlType != ODT_MENU || !Struct.hDC)
    return false;
  TMenuItem* item = TMenuItem::FromItemData(Struct.itemData);
  if (!item)
    return false;
  TMenuItem* parent = item->Parent();
  bool topLevel = parent && parent->menu_ && parent->menu_->IsBar();
  // Puts back the fonts, pens and colors that the drawing changes.
  int saved = SaveDC(Struct.hDC);
  {
    TCanvas canvas;
    canvas.SetHandle(Struct.hDC);
    UseMenuFont(canvas);
    item->AdvancedDrawItem(&canvas, TRect(Struct.rcItem), OwnerDrawStateFromItemState(Struct.itemState), topLevel);
    canvas.SetHandle(nullptr);
  }
  RestoreDC(Struct.hDC, saved);
  return true;
}

}  // namespace vcl

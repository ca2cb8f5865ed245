// The common part of main and pop-up menus: the root of the item tree, its
// HMENU, the images and owner drawing, and the dispatch of the window
// system's menu messages to the items.
#pragma once

#include "vcl/ControlTypes.h"
#include "vcl/TComponent.h"
#include "vcl/TMenuItem.h"
#include "win/user.h"

namespace vcl {

class TCustomImageList;

enum TFindItemKind { fkCommand, fkHandle, fkShortCut };

class TMenu : public TComponent {
public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;

  // The root item; the menu's entries are its items.
  TMenuItem* Items() const { return items_; }
  HMENU Handle() const;

  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);
  // Every item is drawn by the library (OnMeasureItem, OnDrawItem,
  // OnAdvancedDrawItem or the default drawing); also when Images is set.
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool Value);
  bool IsOwnerDraw() const { return ownerDraw_ || images_ != nullptr; }

  // WM_COMMAND of a menu (id in the low word): clicks the item of that
  // command in this menu; false when none is here.
  bool DispatchCommand(WORD ACommand);
  // WM_INITMENUPOPUP: the item whose sub-menu opens gets OnClick and its
  // items update their actions; false when the handle is not of this menu.
  bool DispatchPopup(HMENU AHandle);
  // A key that is the short cut of an item clicks it and answers true when
  // the item and its parents are enabled (after their actions' update);
  // hidden items keep their short cuts.
  bool IsShortCut(WORD Key, TShiftState Shift);
  // WM_MENUSELECT: the highlighted item's long hint becomes the
  // application's hint (emptied when the menu closes); false when the item
  // is not of this menu.
  bool DispatchMenuSelect(WPARAM WParam, LPARAM LParam);
  TMenuItem* FindItem(UINT_PTR Value, TFindItemKind Kind) const;

  // WM_MEASUREITEM / WM_DRAWITEM of ODT_MENU: find the item by itemData
  // (only live items are accepted); false when it is none of ours.
  static bool MeasureItem(MEASUREITEMSTRUCT& Struct);
  static bool DrawItem(const DRAWITEMSTRUCT& Struct);

protected:
  friend class TMenuItem;
  // The root's menu object (a menu bar or a pop-up menu).
  virtual HMENU CreateMenuHandle() const = 0;
  // The items of the top level changed (the bar is redrawn).
  virtual void MenuChanged() {}
  // The top level is a menu bar (drawn by the window system, never owner
  // drawn).
  virtual bool IsBar() const { return false; }
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TMenuItem* items_ = nullptr;
  TCustomImageList* images_ = nullptr;
  bool ownerDraw_ = false;
};

}  // namespace vcl

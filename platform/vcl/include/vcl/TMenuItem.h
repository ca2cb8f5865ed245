// One item of a menu: a command, a separator ("-") or, with items of its
// own, a sub-menu. The tree of items is kept in step with the window
// system's menu: every change rebuilds the level it belongs to, so the
// HMENU of the menu and of each sub-menu stays the same while its items
// change. An item frees the items below it; it leaves its parent when freed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "vcl/ControlTypes.h"
#include "vcl/ShortCuts.h"
#include "vcl/TComponent.h"
#include "vcl/Types.h"
#include "vcl/UnicodeString.h"
#include "win/user.h"

namespace vcl {

class TBasicAction;
class TCanvas;
class TMenu;
class TMenuActionLink;

enum TMenuBreak { mbNone, mbBreak, mbBarBreak };

using TMenuDrawItemEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, bool Selected)>;
using TAdvancedMenuDrawItemEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State)>;
using TMenuMeasureItemEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)>;

class TMenuItem : public TComponent {
public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  UnicodeString Caption() const { return caption_; }
  void SetCaption(const UnicodeString& Value);
  bool Checked() const { return checked_; }
  // Checking a radio item unchecks the radio items of its group among its
  // siblings.
  void SetChecked(bool Value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  bool Default() const { return default_; }
  void SetDefault(bool Value);
  bool RadioItem() const { return radioItem_; }
  void SetRadioItem(bool Value);
  uint8_t GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(uint8_t Value);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool Value);
  TMenuBreak Break() const { return break_; }
  void SetBreak(TMenuBreak Value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut Value);
  UnicodeString Hint() const { return hint_; }
  void SetHint(const UnicodeString& Value);
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int Value);

  int Count() const { return static_cast<int>(items_.size()); }
  // EMenuError outside 0..Count()-1.
  TMenuItem* Items(int Index) const;
  int IndexOf(const TMenuItem* Item) const;
  // An item that has a parent already throws EMenuError.
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  // Delete and Remove take the item out without freeing it.
  void Delete(int Index);
  void Remove(TMenuItem* Item);
  // Frees every item below this one.
  void Clear();
  // The item below this one of that caption, ignoring '&' and case.
  TMenuItem* Find(const UnicodeString& ACaption) const;

  TMenuItem* Parent() const { return parent_; }
  int MenuIndex() const;
  void SetMenuIndex(int Value);
  // The menu whose tree holds this item (null while outside one).
  TMenu* GetParentMenu() const;
  bool IsLine() const { return caption_ == u"-"; }

  // The command id the menu reports in WM_COMMAND (unique in the process).
  WORD Command() const { return command_; }
  // The sub-menu of this item's items, made on demand.
  HMENU Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }

  TBasicAction* Action() const;
  void SetAction(TBasicAction* Value);
  TMenuActionLink* ActionLink() const { return actionLink_.get(); }

  // For an enabled item: AutoCheck toggles Checked, then the action runs
  // (through its link) or OnClick.
  virtual void Click();
  // Lets the item's action update itself; InitiateActions does so for the
  // items below this one.
  void InitiateAction();
  void InitiateActions();

  TNotifyEvent OnClick;
  TMenuDrawItemEvent OnDrawItem;
  TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;
  TMenuMeasureItemEvent OnMeasureItem;

  // Owner drawing of the item, as the menu asks for it.
  virtual void MeasureItem(TCanvas* ACanvas, int& Width, int& Height);
  virtual void AdvancedDrawItem(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State, bool TopLevel);
  // Takes caption, enabled, hint, visible, checked, image, short cut, help
  // context from a TCustomAction (without CheckDefaults unconditionally;
  // with it only what is still at its default).
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);

  // The live item whose owner-draw data or command is this (null if none).
  static TMenuItem* FromItemData(ULONG_PTR Data);
  static TMenuItem* FromCommand(WORD Command);

private:
  friend class TMenu;
  void Changed();
  void ItemsChanged();
  void RebuildHandle();
  void RebuildAll();
  void TurnSiblingsOff();
  void DoDefaultDraw(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State, bool TopLevel);

  UnicodeString caption_;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  bool default_ = false;
  bool radioItem_ = false;
  uint8_t groupIndex_ = 0;
  bool autoCheck_ = false;
  TMenuBreak break_ = mbNone;
  int imageIndex_ = -1;
  TShortCut shortCut_ = 0;
  UnicodeString hint_;
  int helpContext_ = 0;

  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // set on the root item of a menu
  WORD command_ = 0;
  HMENU handle_ = nullptr;
  std::unique_ptr<TMenuActionLink> actionLink_;
  bool destroying_ = false;
};

class EMenuError : public Exception {
public:
  explicit EMenuError(const UnicodeString& message) : Exception(message) {}
};

}  // namespace vcl

/*
 * Holds one node of a menu tree and keeps the HMENU of each level in step with it. A setter
 * changes its field and calls Changed, which empties and refills the parent's HMENU; adding or
 * removing children refills the item's own first. HMENUs are made on first demand, and until then
 * changes touch only the fields. Two process-wide tables lead from a command id or an item's
 * address back to a live item. A parent deletes the children it still holds when it is destroyed.
 */
#include "vcl/TMenuItem.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "vcl/Format.h"
#include "vcl/StringFunctions.h"
#include "vcl/TBasicAction.h"
#include "vcl/TCanvas.h"
#include "vcl/TCustomAction.h"
#include "vcl/TCustomImageList.h"
#include "vcl/TMenu.h"
#include "vcl/TMenuActionLink.h"

namespace vcl {

namespace {

// Command ids of WM_COMMAND: unique among the process's items. The range
// stays clear of the MDI window list's ids (0xFF00 on).
constexpr WORD kFirstCommand = 1;
constexpr WORD kLastCommand = 0xEFFF;

// Both outlive every item: the application, which owns menus, is freed when
// the library unloads, after the function statics of this file.
std::map<WORD, TMenuItem*>& Commands()
{
  static auto* commands = new std::map<WORD, TMenuItem*>;
  return *commands;
}

// Addresses of the items alive now, so that a number from a message can be tested before it is
// used as a pointer.
std::unordered_set<ULONG_PTR>& LiveItems()
{
  static auto* items = new std::unordered_set<ULONG_PTR>;
  return *items;
}

// Goes on from the last id given out instead of filling gaps: with 1, 2 and 3 given and 2 freed,
// the next item gets 4. After kLastCommand it wraps to the start.
WORD AllocateCommand(TMenuItem* item)
{
  static WORD next = kFirstCommand;
  auto& commands = Commands();
  // Makes sure that a free id exists; without one the search below would not end.
  if (commands.size() >= static_cast<size_t>(kLastCommand - kFirstCommand + 1))
    throw EMenuError(u"Too many menu items");
  while (commands.count(next))
    next = next >= kLastCommand ? kFirstCommand : static_cast<WORD>(next + 1);
  WORD id = next;
  commands[id] = item;
  next = next >= kLastCommand ? kFirstCommand : static_cast<WORD>(next + 1);
  return id;
}

// The caption as shown: '&' marks the next letter; "&&" is one '&'.
UnicodeString StripHotkey(const UnicodeString& text)
{
  std::u16string out;
  const std::u16string& s = text.u16();
  // Skips an '&' and copies whatever follows it: "&File" gives "File", "R&&D" gives "R&D", and a
  // lone '&' at the end is dropped.
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'&' && i + 1 < s.size())
      ++i;
    else if (s[i] == u'&')
      continue;
    out += s[i];
  }
  return UnicodeString(out);
}

}  // namespace

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner)
{
  command_ = AllocateCommand(this);
  LiveItems().insert(reinterpret_cast<ULONG_PTR>(this));
}

TMenuItem::~TMenuItem()
{
  // Set first, so that this item's HMENU is not refilled each time a child leaves it.
  destroying_ = true;
  if (parent_)
    parent_->Remove(this);
  // The sub-menus below belong to the items; take them out before those go.
  if (handle_)
    while (GetMenuItemCount(handle_) > 0)
      RemoveMenu(handle_, 0, MF_BYPOSITION);
  // Each child takes itself out of items_ in its own destructor, which is what ends the loop.
  while (!items_.empty())
    delete items_.back();
  actionLink_.reset();
  if (handle_)
    DestroyMenu(handle_);
  handle_ = nullptr;
  // From here on a late message with this id or address finds no item.
  Commands().erase(command_);
  LiveItems().erase(reinterpret_cast<ULONG_PTR>(this));
}

TMenuItem* TMenuItem::FromItemData(ULONG_PTR Data)
{
  return LiveItems().count(Data) ? reinterpret_cast<TMenuItem*>(Data) : nullptr;
}

TMenuItem* TMenuItem::FromCommand(WORD Command)
{
  auto it = Commands().find(Command);
  return it == Commands().end() ? nullptr : it->second;
}

// --- properties -----------------------------------------------------------

void TMenuItem::SetCaption(const UnicodeString& Value)
{
  if (caption_ == Value)
    return;
  caption_ = Value;
  Changed();
}

void TMenuItem::SetChecked(bool Value)
{
  if (checked_ == Value)
    return;
  checked_ = Value;
  if (Value && radioItem_)
    TurnSiblingsOff();
  Changed();
}

// Clears the check of the other radio items with the same group index under the same parent.
// SetChecked(false) does not come back here, so there is no recursion.
void TMenuItem::TurnSiblingsOff()
{
  if (!parent_)
    return;
  for (TMenuItem* sibling : parent_->items_)
    if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_)
      sibling->SetChecked(false);
}

void TMenuItem::SetEnabled(bool Value)
{
  if (enabled_ == Value)
    return;
  enabled_ = Value;
  Changed();
}

void TMenuItem::SetVisible(bool Value)
{
  if (visible_ == Value)
    return;
  visible_ = Value;
  Changed();
}

void TMenuItem::SetDefault(bool Value)
{
  if (default_ == Value)
    return;
  // One default item a level.
  if (Value && parent_)
    for (TMenuItem* sibling : parent_->items_)
      if (sibling != this)
        sibling->default_ = false;
  // The siblings lost their flag through the field, not through this setter, so one Changed
  // refills the level once.
  default_ = Value;
  Changed();
}

void TMenuItem::SetRadioItem(bool Value)
{
  if (radioItem_ == Value)
    return;
  radioItem_ = Value;
  // An item that is already checked takes the check over from its group on becoming a radio item.
  if (Value && checked_)
    TurnSiblingsOff();
  Changed();
}

void TMenuItem::SetGroupIndex(uint8_t Value)
{
  if (groupIndex_ == Value)
    return;
  groupIndex_ = Value;
  // The same on joining another group: a checked radio item moved from group 1 to 2 unchecks those
  // in 2.
  if (radioItem_ && checked_)
    TurnSiblingsOff();
  Changed();
}

// No Changed here: the HMENU does not hold this value, Click reads it. Hint and help context below
// are alike.
void TMenuItem::SetAutoCheck(bool Value) { autoCheck_ = Value; }

void TMenuItem::SetBreak(TMenuBreak Value)
{
  if (break_ == Value)
    return;
  break_ = Value;
  Changed();
}

void TMenuItem::SetImageIndex(int Value)
{
  if (imageIndex_ == Value)
    return;
  imageIndex_ = Value;
  Changed();
}

void TMenuItem::SetShortCut(TShortCut Value)
{
  if (shortCut_ == Value)
    return;
  shortCut_ = Value;
  Changed();
}

void TMenuItem::SetHint(const UnicodeString& Value) { hint_ = Value; }
void TMenuItem::SetHelpContext(int Value) { helpContext_ = Value; }

// --- the tree -------------------------------------------------------------

TMenuItem* TMenuItem::Items(int Index) const
{
  if (Index < 0 || Index >= Count())
    throw EMenuError(Format(u"Menu index out of range (%d)", Index));
  return items_[static_cast<size_t>(Index)];
}

int TMenuItem::IndexOf(const TMenuItem* Item) const
{
  auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item)
{
  // All checks come before the first change, so a refused item leaves both sides as they were.
  if (!Item)
    throw EMenuError(u"Menu item is null");
  if (Item->parent_)
    throw EMenuError(u"Menu inserted twice");
  if (Item->menu_)
    throw EMenuError(u"A menu's root cannot be inserted");
  // Climbs from here to the root; taking in an ancestor would close a loop that GetParentMenu
  // could not leave.
  for (const TMenuItem* p = this; p; p = p->parent_)
    if (p == Item)
      throw EMenuError(u"Menu inserted into itself");
  if (Index < 0 || Index > Count())
    throw EMenuError(Format(u"Menu index out of range (%d)", Index));
  items_.insert(items_.begin() + Index, Item);
  Item->parent_ = this;
  // An item that arrives checked wins over the siblings already there.
  if (Item->radioItem_ && Item->checked_)
    Item->TurnSiblingsOff();
  ItemsChanged();
}

void TMenuItem::Delete(int Index)
{
  // Throws on a bad index before anything changes. The item is not freed: it has no parent now and
  // may be inserted elsewhere.
  TMenuItem* item = Items(Index);
  items_.erase(items_.begin() + Index);
  item->parent_ = nullptr;
  ItemsChanged();
}

void TMenuItem::Remove(TMenuItem* Item)
{
  int index = IndexOf(Item);
  if (index < 0)
    throw EMenuError(u"Menu item not found");
  Delete(index);
}

void TMenuItem::Clear()
{
  // Unlike Delete, this frees the items; each one leaves items_ through its destructor.
  while (!items_.empty())
    delete items_.back();
}

TMenuItem* TMenuItem::Find(const UnicodeString& ACaption) const
{
  // Compares without hotkey marks or letter case, so "open" finds "&Open"; only direct children
  // are searched.
  UnicodeString wanted = StripHotkey(ACaption);
  for (TMenuItem* item : items_)
    if (AnsiSameText(StripHotkey(item->caption_), wanted))
      return item;
  return nullptr;
}

int TMenuItem::MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }

void TMenuItem::SetMenuIndex(int Value)
{
  if (!parent_)
    return;
  TMenuItem* parent = parent_;
  int count = parent->Count();
  // The parent holds at least this item, so the upper bound is not below 0. With 3 items, 7
  // becomes 2.
  Value = std::clamp(Value, 0, count - 1);
  int current = MenuIndex();
  if (current == Value)
    return;
  // Edits the vector directly, so parent_ stays set and the parent is refreshed only once.
  parent->items_.erase(parent->items_.begin() + current);
  parent->items_.insert(parent->items_.begin() + Value, this);
  parent->ItemsChanged();
}

TMenu* TMenuItem::GetParentMenu() const
{
  const TMenuItem* root = this;
  while (root->parent_)
    root = root->parent_;
  // Null when the tree does not hang on a TMenu.
  return root->menu_;
}

// --- keeping the HMENU in step ----------------------------------------------

HMENU TMenuItem::Handle()
{
  if (!handle_) {
    // Only a root has menu_, which chooses between a bar and a popup; items below it get a popup.
    handle_ = menu_ ? menu_->CreateMenuHandle() : CreatePopupMenu();
    if (!handle_)
      throw EMenuError(u"Cannot make a menu");
    // Must follow the assignment, as RebuildHandle does nothing without a handle.
    RebuildHandle();
  }
  return handle_;
}

void TMenuItem::Changed()
{
  // An item's text and state live in its parent's HMENU, so that is the one to refill.
  if (destroying_ || !parent_)
    return;
  parent_->RebuildHandle();
  // Only a change directly under the root reaches MenuChanged from here.
  if (parent_->menu_)
    parent_->menu_->MenuChanged();
}

void TMenuItem::ItemsChanged()
{
  if (destroying_)
    return;
  RebuildHandle();
  if (menu_)
    menu_->MenuChanged();
  // Having items or not makes this item a sub-menu or a command.
  Changed();
}

void TMenuItem::RebuildAll()
{
  RebuildHandle();
  for (TMenuItem* item : items_)
    item->RebuildAll();
}

void TMenuItem::RebuildHandle()
{
  // Nothing to fill yet; the first Handle() call does it.
  if (!handle_ || destroying_)
    return;
  // RemoveMenu only detaches a sub-menu. DeleteMenu would destroy it, though the child item still
  // keeps its handle.
  while (GetMenuItemCount(handle_) > 0)
    RemoveMenu(handle_, 0, MF_BYPOSITION);
  TMenu* menu = GetParentMenu();
  // The entries of a menu bar itself are left to the system; the popups under it are owner drawn.
  bool ownerDraw = menu && menu->IsOwnerDraw() && !(menu_ && menu_->IsBar());
  // Counts visible items only, so a position in the HMENU may differ from the index in items_.
  UINT position = 0;
  for (TMenuItem* item : items_) {
    if (!item->visible_)
      continue;
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof(mi);
    mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA;
    mi.wID = item->command_;
    // Comes back in the measure and draw messages, where FromItemData turns it into the item
    // again.
    mi.dwItemData = reinterpret_cast<ULONG_PTR>(item);
    // Declared outside the branch because dwTypeData points into it until InsertMenuItemW has run.
    std::u16string text;
    if (item->IsLine()) {
      mi.fType = MFT_SEPARATOR;
    } else {
      text = item->caption_.u16();
      UnicodeString keys = ShortCutToText(item->shortCut_);
      // The tab moves the short cut to its own column, as in "Open\tCtrl+O".
      if (!keys.IsEmpty())
        text += u'\t' + keys.u16();
      mi.fMask |= MIIM_STRING;
      mi.dwTypeData = text.data();
      mi.cch = static_cast<UINT>(text.size());
      mi.fType = MFT_STRING;
      if (ownerDraw)
        mi.fType |= MFT_OWNERDRAW;
      if (item->radioItem_)
        mi.fType |= MFT_RADIOCHECK;
      if (item->break_ == mbBreak)
        mi.fType |= MFT_MENUBREAK;
      if (item->break_ == mbBarBreak)
        mi.fType |= MFT_MENUBARBREAK;
      if (item->checked_)
        mi.fState |= MFS_CHECKED;
      if (!item->enabled_)
        mi.fState |= MFS_GRAYED;
      if (item->default_)
        mi.fState |= MFS_DEFAULT;
      if (!item->items_.empty()) {
        mi.fMask |= MIIM_SUBMENU;
        // Makes and fills the sub-menu if needed, so asking for the root's handle builds all
        // visible levels.
        mi.hSubMenu = item->Handle();
      }
    }
    InsertMenuItemW(handle_, position++, TRUE, &mi);
  }
}

// --- actions ----------------------------------------------------------------

TBasicAction* TMenuItem::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

void TMenuItem::SetAction(TBasicAction* Value)
{
  // Dropping the action leaves the values it gave the item in place.
  if (!Value) {
    actionLink_.reset();
    return;
  }
  if (!actionLink_)
    actionLink_ = std::make_unique<TMenuActionLink>(this);
  actionLink_->SetAction(Value);
  // While the action is still loading, only values at their defaults are replaced.
  ActionChange(Value, Value->ComponentState().Contains(csLoading));
}

// Copies an action's properties to the item. With CheckDefaults, a value that the item has already
// changed stays: a caption "Open" is kept, an empty one is filled.
void TMenuItem::ActionChange(TObject* Sender, bool CheckDefaults)
{
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  if (!action)
    return;
  if (!CheckDefaults || caption_.IsEmpty())
    SetCaption(action->Caption());
  if (!CheckDefaults || !checked_)
    SetChecked(action->Checked());
  if (!CheckDefaults || enabled_)
    SetEnabled(action->Enabled());
  if (!CheckDefaults || helpContext_ == 0)
    SetHelpContext(action->HelpContext());
  if (!CheckDefaults || hint_.IsEmpty())
    SetHint(action->Hint());
  if (!CheckDefaults || imageIndex_ == -1)
    SetImageIndex(action->ImageIndex());
  if (!CheckDefaults || shortCut_ == 0)
    SetShortCut(action->ShortCut());
  if (!CheckDefaults || visible_)
    SetVisible(action->Visible());
  if (!CheckDefaults || !autoCheck_)
    SetAutoCheck(action->AutoCheck());
  // The field has 8 bits: 300 becomes 255 here, where a bare cast would give 44.
  if (!CheckDefaults || groupIndex_ == 0)
    SetGroupIndex(static_cast<uint8_t>(std::clamp(action->GroupIndex(), 0, 255)));
}

void TMenuItem::InitiateAction()
{
  if (actionLink_)
    actionLink_->Update();
}

void TMenuItem::InitiateActions()
{
  // An update may change the items; walk a copy.
  std::vector<TMenuItem*> items = items_;
  // IndexOf only compares pointers, so an item removed by an earlier update is skipped without
  // being touched.
  for (TMenuItem* item : items)
    if (IndexOf(item) >= 0)
      item->InitiateAction();
}

void TMenuItem::Click()
{
  if (!enabled_)
    return;
  // The item flips its own check unless a linked action has the same AutoCheck; the flip is then
  // not done here.
  if (autoCheck_ && !(actionLink_ && actionLink_->Action() && actionLink_->IsAutoCheckLinked()))
    SetChecked(!checked_);
  // An action takes precedence: OnClick is not called while there is one.
  if (actionLink_ && actionLink_->Action())
    actionLink_->Execute(this);
  else if (OnClick)
    OnClick(this);
}

// --- owner drawing ----------------------------------------------------------

void TMenuItem::MeasureItem(TCanvas* ACanvas, int& Width, int& Height)
{
  if (IsLine()) {
    Width = 10;
    Height = 8;
  } else {
    TMenu* menu = GetParentMenu();
    TCustomImageList* images = menu ? menu->Images() : nullptr;
    // Room for the image or check mark: a 24 pixel list gives 30, one of 16 or less gives 22.
    // DoDefaultDraw uses the same formula, so change both together.
    int column = images ? std::max(images->Width(), 16) + 6 : 20;
    TSize text = ACanvas->TextExtent(StripHotkey(caption_));
    // The 2 and 6 are the margins of the text rectangle in DoDefaultDraw: column 22 and text 50
    // give 80.
    Width = column + 2 + text.cx + 6;
    UnicodeString keys = ShortCutToText(shortCut_);
    if (!keys.IsEmpty())
      Width += 24 + ACanvas->TextWidth(keys);
    // Text 13 high asks for 19 and images 16 high for 20, so the row gets 20.
    Height = std::max(text.cy + 6, images ? images->Height() + 4 : 0);
  }
  // Runs last, so a handler sees the computed size and may replace it.
  if (OnMeasureItem)
    OnMeasureItem(this, ACanvas, Width, Height);
}

void TMenuItem::AdvancedDrawItem(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State, bool TopLevel)
{
  // Exactly one of the three draws the item; a handler replaces the default drawing entirely.
  if (OnAdvancedDrawItem)
    OnAdvancedDrawItem(this, ACanvas, ARect, State);
  else if (OnDrawItem)
    OnDrawItem(this, ACanvas, ARect, State.Contains(odSelected));
  else
    DoDefaultDraw(ACanvas, ARect, State, TopLevel);
}

void TMenuItem::DoDefaultDraw(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State, bool TopLevel)
{
  bool selected = State.Contains(odSelected);
  bool grayed = State.Contains(odGrayed) || State.Contains(odDisabled) || !enabled_;
  ACanvas->Brush()->SetStyle(bsSolid);
  ACanvas->Brush()->SetColor(selected ? clHighlight : clMenu);
  ACanvas->FillRect(ARect);
  if (IsLine()) {
    // A dark line with a light one just below looks engraved: in a row from 0 to 8 they lie at 3
    // and 4.
    int middle = (ARect.Top + ARect.Bottom) / 2;
    ACanvas->Pen()->SetColor(clBtnShadow);
    ACanvas->MoveTo(ARect.Left + 2, middle - 1);
    ACanvas->LineTo(ARect.Right - 2, middle - 1);
    ACanvas->Pen()->SetColor(clBtnHighlight);
    ACanvas->MoveTo(ARect.Left + 2, middle);
    ACanvas->LineTo(ARect.Right - 2, middle);
    return;
  }
  TMenu* menu = GetParentMenu();
  TCustomImageList* images = menu ? menu->Images() : nullptr;
  // Entries of a menu bar have no image column, just a small margin.
  int column = TopLevel ? 4 : (images ? std::max(images->Width(), 16) + 6 : 20);
  int height = ARect.Bottom - ARect.Top;
  if (!TopLevel) {
    if (images && imageIndex_ >= 0 && imageIndex_ < images->Count()) {
      int x = ARect.Left + 3;
      int y = ARect.Top + (height - images->Height()) / 2;
      images->Draw(ACanvas, x, y, imageIndex_, !grayed);
      // The image takes the place of the check mark, so a frame around it shows the checked state.
      if (checked_) {
        ACanvas->Brush()->SetColor(clBtnShadow);
        ACanvas->FrameRect(TRect(x - 1, y - 1, x + images->Width() + 1, y + images->Height() + 1));
      }
    } else if (checked_) {
      ACanvas->Pen()->SetColor(selected ? clHighlightText : clMenuText);
      ACanvas->Brush()->SetColor(selected ? clHighlightText : clMenuText);
      int cx = ARect.Left + column / 2;
      int cy = ARect.Top + height / 2;
      if (radioItem_) {
        ACanvas->Ellipse(cx - 3, cy - 3, cx + 3, cy + 3);
      } else {
        TPoint mark[] = {TPoint(cx - 4, cy), TPoint(cx - 1, cy + 3), TPoint(cx + 5, cy - 3)};
        ACanvas->Polyline(mark, 2);
        // The same mark one pixel lower, to make the stroke thicker.
        TPoint under[] = {TPoint(cx - 4, cy + 1), TPoint(cx - 1, cy + 4), TPoint(cx + 5, cy - 2)};
        ACanvas->Polyline(under, 2);
      }
    }
  }
  // Keeps the text from painting over the background filled above.
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->Font()->SetColor(grayed ? clGrayText : selected ? clHighlightText : clMenuText);
  if (default_)
    ACanvas->Font()->SetStyle(ACanvas->Font()->Style() << fsBold);
  // Hides the underline of the hotkey letter when the system asks for that.
  int prefix = State.Contains(odNoAccel) ? DT_HIDEPREFIX : 0;
  TRect text(ARect.Left + column + 2, ARect.Top, ARect.Right - 6, ARect.Bottom);
  UnicodeString caption = caption_;
  ACanvas->TextRect(text, caption, DT_SINGLELINE | DT_VCENTER | prefix | (TopLevel ? DT_CENTER : DT_LEFT));
  UnicodeString keys = ShortCutToText(shortCut_);
  // Shares the caption's rectangle but is aligned right; MeasureItem left 24 pixels between them.
  if (!TopLevel && !keys.IsEmpty())
    ACanvas->TextRect(text, keys, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
}

}  // namespace vcl

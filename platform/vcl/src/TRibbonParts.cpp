// The parts of a ribbon that only hold state: groups, pages, tabs and the
// recent items. Every change asks the ribbon to lay out again.
#include <algorithm>

#include "vcl/Exception.h"
#include "vcl/Format.h"
#include "vcl/TBasicAction.h"
#include "vcl/TRibbon.h"

namespace vcl {

namespace {

// Valid indexes run from 0 to count - 1, so a count of 3 accepts 0 to 2 and an empty list rejects
// every index. Callers check before they touch their vector, whose operator[] does no check of its
// own.
void CheckIndex(int index, int count)
{
  if (index < 0 || index >= count)
    throw EListError(Format(u"List index out of bounds (%d)", index));
}

}  // namespace

TRibbonGroup::TRibbonGroup(TComponent* AOwner) : TComponent(AOwner) {}

TRibbonGroup::~TRibbonGroup()
{
  // Leaving the page first means the page drops its pointer to this group, and the Changed()
  // inside SetDialogAction then finds no page and does nothing.
  SetPage(nullptr);
  SetDialogAction(nullptr);
}

void TRibbonGroup::SetCaption(const UnicodeString& caption)
{
  caption_ = caption;
  Changed();
}

// Keeps both sides of the link in step: page_ here and the page's groups_ list. A group joins at
// the end of its new page, and null just detaches it.
void TRibbonGroup::SetPage(TRibbonPage* page)
{
  if (page == page_)
    return;
  if (page_) {
    auto& list = page_->groups_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    page_->Changed();
  }
  page_ = page;
  if (page_) {
    page_->groups_.push_back(this);
    page_->Changed();
  }
}

void TRibbonGroup::SetDialogAction(TBasicAction* action)
{
  if (action == dialogAction_)
    return;
  // The free notification is what lets Notification() clear the pointer if the action is destroyed
  // before this group.
  if (dialogAction_)
    dialogAction_->RemoveFreeNotification(this);
  dialogAction_ = action;
  if (dialogAction_)
    dialogAction_->FreeNotification(this);
  Changed();
}

void TRibbonGroup::Notification(TComponent* AComponent, TOperation Operation)
{
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == dialogAction_) {
    dialogAction_ = nullptr;
    Changed();
  }
}

void TRibbonGroup::Changed()
{
  if (page_)
    page_->Changed();
}

TRibbonPage::TRibbonPage(TComponent* AOwner, TRibbon* ribbon) : TComponent(AOwner), ribbon_(ribbon) {}

TRibbonPage::~TRibbonPage()
{
  // Clears page_ directly because SetPage(nullptr) would erase from groups_ while this loop walks
  // it. The groups themselves are not deleted here.
  for (TRibbonGroup* group : groups_)
    group->page_ = nullptr;
  groups_.clear();
  // A page freed on its own takes its tab with it.
  if (ribbon_ && !ribbon_->ComponentState().Contains(csDestroying))
    ribbon_->Tabs()->PageFreed(this);
}

TRibbonGroup* TRibbonPage::Groups(int index) const
{
  CheckIndex(index, GroupCount());
  return groups_[static_cast<size_t>(index)];
}

// Returns -1 when the group is not on this page.
int TRibbonPage::IndexOfGroup(const TRibbonGroup* group) const
{
  auto it = std::find(groups_.begin(), groups_.end(), group);
  return it == groups_.end() ? -1 : static_cast<int>(it - groups_.begin());
}

void TRibbonPage::Changed()
{
  if (ribbon_ && !ribbon_->ComponentState().Contains(csDestroying))
    ribbon_->Changed();
}

void TRibbonTabItem::SetCaption(const UnicodeString& caption)
{
  caption_ = caption;
  tabs_->Changed();
}

void TRibbonTabItem::SetVisible(bool visible)
{
  visible_ = visible;
  tabs_->Changed();
}

int TRibbonTabItem::Index() const { return tabs_->IndexOf(this); }

TRibbonTabItem* TRibbonTabs::Items(int index) const
{
  CheckIndex(index, Count());
  return items_[static_cast<size_t>(index)].get();
}

TRibbonTabItem* TRibbonTabs::Add()
{
  // The ribbon is the page's owner; the tab item only refers to it.
  auto* page = new TRibbonPage(ribbon_, ribbon_);
  items_.push_back(std::make_unique<TRibbonTabItem>(this, page));
  Changed();
  // The list holds pointers, so this address stays valid when later tabs make the vector grow.
  return items_.back().get();
}

int TRibbonTabs::IndexOf(const TRibbonTabItem* item) const
{
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item)
      return static_cast<int>(i);
  return -1;
}

void TRibbonTabs::PageFreed(const TRibbonPage* page)
{
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->Page() == page) {
      // Erasing shifts later tabs down by one. With tab 3 chosen, freeing tab 1 makes the choice
      // 2, freeing tab 3 makes it -1 (none), and freeing tab 4 leaves it at 3.
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
      // The chosen tab keeps its place in the list.
      if (ribbon_->tabIndex_ > static_cast<int>(i))
        --ribbon_->tabIndex_;
      else if (ribbon_->tabIndex_ == static_cast<int>(i))
        ribbon_->tabIndex_ = -1;
      Changed();
      return;
    }
}

void TRibbonTabs::Changed() { ribbon_->PagesChanged(); }

const TRibbonRecentItem& TRibbonRecentItems::Items(int index) const
{
  CheckIndex(index, Count());
  return items_[static_cast<size_t>(index)];
}

void TRibbonRecentItems::SetCaption(int index, const UnicodeString& caption)
{
  CheckIndex(index, Count());
  items_[static_cast<size_t>(index)].Caption = caption;
  ribbon_->Invalidate();
}

// The newest file goes first, so the result is always 0 and existing entries move up by one. A
// name already listed is not looked for, so it appears twice.
int TRibbonRecentItems::Add(const UnicodeString& fileName)
{
  items_.insert(items_.begin(), TRibbonRecentItem{fileName, fileName});
  return 0;
}

void TRibbonRecentItems::Delete(int index)
{
  CheckIndex(index, Count());
  items_.erase(items_.begin() + index);
}

void TRibbonRecentItems::Clear() { items_.clear(); }

}  // namespace vcl

/*
 * Builds the ownership tree: an owner lists its components, each points back through owner_, and a
 * dying owner deletes those it still holds. Insertions and removals are announced through
 * Notification, which runs down the tree. Components that do not share an owner are tied through
 * freeNotifies_ instead; such ties are mutual and must be undone on both sides before either
 * object is gone.
 */
#include "vcl/TComponent.h"

#include <algorithm>

#include "vcl/Format.h"
#include "vcl/StringFunctions.h"

namespace vcl {

namespace {

bool IsIdentStart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool IsIdentChar(char16_t c) { return IsIdentStart(c) || (c >= u'0' && c <= u'9'); }

void Erase(std::vector<TComponent*>& list, TComponent* c)
{
  // A component that is not in the list is no error; Notification relies on this when it clears
  // ties that may never have been made.
  auto it = std::find(list.begin(), list.end(), c);
  if (it != list.end())
    list.erase(it);
}

}  // namespace

// Accepts ASCII letters, digits and underscores, with no digit in front: "Edit1" passes, "1Edit"
// and the empty string do not.
bool IsValidIdent(const UnicodeString& Ident)
{
  const std::u16string& s = Ident.u16();
  if (s.empty() || !IsIdentStart(s[0]))
    return false;
  return std::all_of(s.begin() + 1, s.end(), IsIdentChar);
}

TComponent::TComponent(TComponent* AOwner)
{
  if (AOwner)
    AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
  // Marks the whole subtree before the first notice goes out, so handlers can already see
  // csDestroying.
  Destroying();
  // Those that asked to hear of this one's end, the latest first.
  while (!freeNotifies_.empty()) {
    // The tie is taken out on both sides before the call. The list shrinks on each pass, and the
    // other component no longer points at this one when its handler runs.
    TComponent* other = freeNotifies_.back();
    freeNotifies_.pop_back();
    Erase(other->freeNotifies_, this);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  // Skipped when the owner itself is deleting this component, since DestroyComponents has already
  // cleared owner_.
  if (owner_)
    owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const
{
  if (Index < 0 || Index >= ComponentCount())
    throw EListError(Format(u"List index out of bounds (%d)", Index));
  return components_[static_cast<size_t>(Index)];
}

int TComponent::ComponentIndex() const
{
  if (!owner_)
    return -1;
  auto& list = owner_->components_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TComponent::SetName(const UnicodeString& NewName)
{
  if (name_ == NewName)
    return;
  if (!NewName.IsEmpty() && !IsValidIdent(NewName))
    throw EComponentError(Format(u"'%s' is not a valid component name", NewName));
  // Asked before name_ is written, so a clash throws and leaves the old name in place.
  if (owner_)
    owner_->ValidateRename(this, name_, NewName);
  name_ = NewName;
}

void TComponent::ValidateRename(TComponent* AComponent, const UnicodeString& CurName, const UnicodeString& NewName)
{
  // Any number of components may be unnamed, and a change of case alone ("edit1" to "Edit1") is no
  // clash, as names are compared without regard to case.
  if (NewName.IsEmpty() || SameText(CurName, NewName))
    return;
  TComponent* found = FindComponent(NewName);
  if (found && found != AComponent)
    throw EComponentError(Format(u"A component named %s already exists", NewName));
}

TComponent* TComponent::FindComponent(const UnicodeString& AName) const
{
  if (AName.IsEmpty())
    return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, AName))
      return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent)
{
  if (!AComponent || AComponent->owner_ == this)
    return;
  // Checked before the old owner lets go, so a name clash throws with nothing moved.
  ValidateRename(AComponent, UnicodeString(), AComponent->name_);
  if (AComponent->owner_)
    AComponent->owner_->RemoveComponent(AComponent);
  Insert(AComponent);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
  if (!AComponent || AComponent->owner_ != this)
    return;
  // Sent while the component is still listed and owned, so it hears of its own removal as well.
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent)
{
  components_.push_back(AComponent);
  AComponent->owner_ = this;
}

void TComponent::Remove(TComponent* AComponent)
{
  Erase(components_, AComponent);
  AComponent->owner_ = nullptr;
}

void TComponent::DestroyComponents()
{
  // Runs from the last to the first and looks at the list afresh each time, because a destructor
  // may take other components with it. Both branches clear owner_ before the delete, so the
  // destructor does not call back into this owner.
  while (!components_.empty()) {
    TComponent* last = components_.back();
    // Siblings that asked to hear of this one's end hold no tie of their own
    // (FreeNotification leaves same-owner pairs to the owner): the owner's
    // notice is the only one they get. The mark alone does not tell: the end
    // of a tie to another owner's component clears it.
    if (last->askedBySibling_ || last->state_.Contains(csFreeNotification))
      RemoveComponent(last);
    else
      Remove(last);
    delete last;
  }
}

void TComponent::Destroying()
{
  if (state_.Contains(csDestroying))
    return;
  state_ << csDestroying;
  for (TComponent* c : components_)
    c->Destroying();
}

void TComponent::SetDesigning(bool Value)
{
  if (Value)
    state_ << csDesigning;
  else
    state_ >> csDesigning;
  for (TComponent* c : components_)
    c->SetDesigning(Value);
}

void TComponent::FreeNotification(TComponent* AComponent)
{
  if (!AComponent || AComponent == this)
    return;
  if (!owner_ || AComponent->owner_ != owner_) {
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), AComponent) == freeNotifies_.end()) {
      freeNotifies_.push_back(AComponent);
      // Makes the tie mutual. The recursion ends by itself: A lists B, B lists A, and the third
      // call finds B already listed in A.
      AComponent->FreeNotification(this);
    }
  } else {
    askedBySibling_ = true;
  }
  state_ << csFreeNotification;
}

void TComponent::RemoveFreeNotification(TComponent* AComponent)
{
  RemoveNotification(AComponent);
  if (AComponent)
    AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent)
{
  Erase(freeNotifies_, AComponent);
  if (freeNotifies_.empty())
    state_ >> csFreeNotification;
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation)
{
  if (Operation == opRemove && AComponent)
    RemoveFreeNotification(AComponent);
  // Passed on to what this one owns; a handler may free some of them.
  for (size_t i = components_.size(); i-- > 0;) {
    // Brings the index back inside a list that handlers have shortened: if 5 components shrink to
    // 2 during the call for index 4, the next index 3 becomes 1.
    if (i >= components_.size()) {
      if (components_.empty())
        break;
      i = components_.size() - 1;
    }
    components_[i]->Notification(AComponent, Operation);
  }
}

}  // namespace vcl

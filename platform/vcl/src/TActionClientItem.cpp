/*
 * Forms one node of a tree of client items: a link to an action, a reference to a control and a
 * nested TActionClients. Caption and image index come from the item when set there and otherwise
 * from the linked action, read afresh on each call.
 */
#include "vcl/TActionClientItem.h"

#include "ComponentRef.h"
#include "vcl/TActionClients.h"
#include "vcl/TBasicAction.h"
#include "vcl/TBasicActionLink.h"
#include "vcl/TControl.h"
#include "vcl/TCustomAction.h"

namespace vcl {

TActionClientItem::TActionClientItem(TActionClients* ACollection)
    : collection_(ACollection),
      link_(std::make_unique<TBasicActionLink>(this)),
      control_(std::make_unique<detail::ComponentRef<TControl>>()),
      items_(std::make_unique<TActionClients>(this))
{}

TActionClientItem::~TActionClientItem() = default;

int TActionClientItem::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

// The link holds the action, and a destroyed action clears its links, so this turns null instead
// of dangling.
TBasicAction* TActionClientItem::Action() const { return link_->Action(); }

void TActionClientItem::SetAction(TBasicAction* Value) { link_->SetAction(Value); }

UnicodeString TActionClientItem::Caption() const
{
  // An empty caption counts as not set, so assigning an empty one brings the action's caption
  // back. The cast below gives null for no action as well as for one that is not a TCustomAction.
  if (!caption_.IsEmpty())
    return caption_;
  auto* action = dynamic_cast<TCustomAction*>(Action());
  return action ? action->Caption() : UnicodeString();
}

void TActionClientItem::SetCaption(const UnicodeString& Value) { caption_ = Value; }

int TActionClientItem::ImageIndex() const
{
  // Zero is a valid image; a negative value passes the question on to the action.
  if (imageIndex_ >= 0)
    return imageIndex_;
  auto* action = dynamic_cast<TCustomAction*>(Action());
  return action ? action->ImageIndex() : -1;
}

TControl* TActionClientItem::ContainedControl() const { return control_->Get(); }

void TActionClientItem::SetContainedControl(TControl* Value) { control_->Set(Value); }

bool TActionClientItem::HasItems() const { return items_->Count() > 0; }

void TActionClientItem::Assign(TPersistent* Source)
{
  auto* source = dynamic_cast<TActionClientItem*>(Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  SetAction(source->Action());
  // The raw fields are copied, not the results of Caption() and ImageIndex(), so a value taken
  // from the action goes on following it in the copy.
  caption_ = source->caption_;
  visible_ = source->visible_;
  imageIndex_ = source->imageIndex_;
  commandStyle_ = source->commandStyle_;
  buttonSize_ = source->buttonSize_;
  showCaption_ = source->showCaption_;
  width_ = source->width_;
  Tag = source->Tag;
  SetContainedControl(source->ContainedControl());
  items_->Clear();
  // Each child assigns its own children in turn, which copies the whole subtree into new items.
  for (int i = 0; i < source->items_->Count(); ++i)
    items_->Add()->Assign(source->items_->Items(i));
}

}  // namespace vcl

/*
 * Ties one entry of a TActionBars collection to a bar component, held through a ComponentRef, and
 * owns the client items that belong to it.
 */
#include "vcl/TActionBarItem.h"

#include "ComponentRef.h"
#include "vcl/TActionBars.h"
#include "vcl/TActionClients.h"

namespace vcl {

TActionBarItem::TActionBarItem(TActionBars* ACollection)
    : collection_(ACollection),
      bar_(std::make_unique<detail::ComponentRef<TComponent>>()),
      items_(std::make_unique<TActionClients>())
{}

TActionBarItem::~TActionBarItem() = default;

// Looked up on each call, so it follows deletions; -1 without a collection.
int TActionBarItem::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

TComponent* TActionBarItem::ActionBar() const { return bar_->Get(); }

void TActionBarItem::SetActionBar(TComponent* Value) { bar_->Set(Value); }

}  // namespace vcl

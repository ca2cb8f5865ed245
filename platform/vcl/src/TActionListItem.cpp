/*
 * Holds one action list through a ComponentRef for its collection; ActionList can be null, so
 * callers such as TActionManager test it before use.
 */
#include "vcl/TActionListItem.h"

#include "ComponentRef.h"
#include "vcl/TCustomActionList.h"

namespace vcl {

TActionListItem::TActionListItem(TActionListCollection* ACollection)
    : collection_(ACollection), list_(std::make_unique<detail::ComponentRef<TCustomActionList>>())
{}

TActionListItem::~TActionListItem() = default;

TCustomActionList* TActionListItem::ActionList() const { return list_->Get(); }

void TActionListItem::SetActionList(TCustomActionList* Value) { list_->Set(Value); }

}  // namespace vcl

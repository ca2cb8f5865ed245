/*
 * Narrows the link's action to TCustomAction; null when it is none.
 */
#include "vcl/TActionLink.h"

#include "vcl/TCustomAction.h"

namespace vcl {

TCustomAction* TActionLink::CustomAction() const { return dynamic_cast<TCustomAction*>(Action()); }

}  // namespace vcl

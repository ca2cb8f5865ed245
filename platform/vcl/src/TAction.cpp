/*
 * Sets up an action that starts with DisableIfNoHandler switched on.
 */
#include "vcl/TAction.h"

namespace vcl {

TAction::TAction(TComponent* AOwner) : TCustomAction(AOwner) { DisableIfNoHandler = true; }

}  // namespace vcl

// The action bar of a ribbon's quick access toolbar: the action manager's
// bar item whose ActionBar is this object lists the small buttons shown in
// the ribbon's caption row.
#pragma once

#include "vcl/TComponent.h"

namespace vcl {

class TRibbonQuickAccessToolbar : public TComponent {
public:
  explicit TRibbonQuickAccessToolbar(TComponent* AOwner) : TComponent(AOwner) {}
};

}  // namespace vcl

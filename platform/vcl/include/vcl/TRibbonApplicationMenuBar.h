// The action bar of a ribbon's application menu: the action manager's bar
// item whose ActionBar is this object lists the menu's commands in order
// ("-" items are separators).
#pragma once

#include "vcl/TComponent.h"

namespace vcl {

class TRibbonApplicationMenuBar : public TComponent {
public:
  explicit TRibbonApplicationMenuBar(TComponent* AOwner) : TComponent(AOwner) {}
};

}  // namespace vcl

// The action the programs place in their action lists.
#pragma once

#include "vcl/TCustomAction.h"

namespace vcl {

class TAction : public TCustomAction {
public:
  explicit TAction(TComponent* AOwner);
};

}  // namespace vcl

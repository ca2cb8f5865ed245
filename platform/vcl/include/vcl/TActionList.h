// The action list the programs place on their forms.
#pragma once

#include "vcl/TCustomActionList.h"

namespace vcl {

class TActionList : public TCustomActionList {
public:
  explicit TActionList(TComponent* AOwner) : TCustomActionList(AOwner) {}
};

}  // namespace vcl

// The edit field of the forms.
#pragma once

#include "vcl/TCustomEdit.h"

namespace vcl {

class TEdit : public TCustomEdit {
public:
  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

}  // namespace vcl

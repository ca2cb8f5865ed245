// The list box of the forms.
#pragma once

#include "vcl/TCustomListBox.h"

namespace vcl {

class TListBox : public TCustomListBox {
public:
  explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};

}  // namespace vcl

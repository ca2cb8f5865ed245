// The form class programs derive their forms from. Made, it enters the
// screen's list of forms; freed, it leaves it.
#pragma once

#include "vcl/TCustomForm.h"

namespace vcl {

class TForm : public TCustomForm {
public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;
};

}  // namespace vcl

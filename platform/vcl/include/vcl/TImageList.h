// The image list of forms (TCustomImageList with nothing added).
#pragma once

#include "vcl/TCustomImageList.h"

namespace vcl {

class TImageList : public TCustomImageList {
public:
  using TCustomImageList::TCustomImageList;
};

}  // namespace vcl

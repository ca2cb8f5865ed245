// A window message as the class library's window methods take it: the
// message, its parameters and the answer the method gives.
#pragma once

#include <functional>

#include "win/types.h"

namespace vcl {

struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

using TWndMethod = std::function<void(TMessage& Message)>;

}  // namespace vcl

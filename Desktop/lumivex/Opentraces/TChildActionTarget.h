// What a trace window offers the main window's forwarded actions: it tells
// the commands apart by the action's tag alone.
#pragma once

namespace vcl {
class TBasicAction;
}

class TChildActionTarget {
public:
  virtual ~TChildActionTarget() = default;
  virtual void ChildActionExecute(vcl::TBasicAction* action) = 0;
  virtual void ChildActionUpdate(vcl::TBasicAction* action) = 0;
};

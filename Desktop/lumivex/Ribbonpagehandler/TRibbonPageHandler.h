// A ribbon page's handler: told when its page is shown or left, fills the
// page from the bound trace and writes the user's edits back.
#pragma once

#include <functional>

class TRibbonPageHandler {
public:
  virtual ~TRibbonPageHandler() = default;

  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual void Refresh() = 0;
  virtual void Reset() = 0;
  virtual int GetRegime() { return Regime; }
  virtual bool IsActive() { return Active; }

protected:
  bool Active = false;
  int Regime = 0;
};

// A notification of a page; an unset one is skipped.
using TPageCallback = std::function<void(int)>;

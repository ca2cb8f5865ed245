// The library's activation context active for a block: the calls into the
// common controls and the creation of the library's windows run in it.
#pragma once

#include "Kivra/KivraModule.h"
#include "win/actctx.h"

class ActivationScope {
public:
  ActivationScope()
  {
    HANDLE context = kivraActivationContext();
    m_Active = context != INVALID_HANDLE_VALUE && ActivateActCtx(context, &m_Cookie);
  }
  ~ActivationScope()
  {
    if (m_Active)
      DeactivateActCtx(0, m_Cookie);
  }
  ActivationScope(const ActivationScope&) = delete;
  ActivationScope& operator=(const ActivationScope&) = delete;

private:
  ULONG_PTR m_Cookie = 0;
  bool m_Active = false;
};

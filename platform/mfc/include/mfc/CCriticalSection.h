// A recursive lock of one process, without a kernel handle.
#pragma once

#include "mfc/CSyncObject.h"

class CCriticalSection : public CSyncObject {
  DECLARE_DYNAMIC(CCriticalSection)

public:
  CCriticalSection();
  ~CCriticalSection() override;

  BOOL Lock();
  // A finite time-out is honoured: FALSE when the section stayed taken.
  BOOL Lock(DWORD timeout) override;
  BOOL Unlock() override;

  operator CRITICAL_SECTION*() { return &m_sect; }

  CRITICAL_SECTION m_sect;
};

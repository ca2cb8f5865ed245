// A mutex, unnamed or named (then shared by all processes of the machine).
// Unlock by a thread that does not own it has no effect and returns FALSE.
#pragma once

#include "mfc/CSyncObject.h"

class CMutex : public CSyncObject {
  DECLARE_DYNAMIC(CMutex)

public:
  explicit CMutex(BOOL initiallyOwn = FALSE, LPCTSTR name = nullptr, LPSECURITY_ATTRIBUTES attributes = nullptr);
  BOOL Unlock() override;
};

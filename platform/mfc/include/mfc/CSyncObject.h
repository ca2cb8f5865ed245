// Base of the class library's synchronisation objects: a waitable handle
// (or, for a critical section, none) with Lock and Unlock.
#pragma once

#include "mfc/CObject.h"
#include "win/sync.h"

class CSyncObject : public CObject {
  DECLARE_DYNAMIC(CSyncObject)

public:
  explicit CSyncObject(LPCTSTR name);
  ~CSyncObject() override;

  // Waits for the object; TRUE when it was acquired (an abandoned mutex
  // counts as acquired).
  virtual BOOL Lock(DWORD timeout = INFINITE);
  virtual BOOL Unlock() = 0;
  virtual BOOL Unlock(LONG count, LPLONG previousCount = nullptr);

  operator HANDLE() const { return m_hObject; }

  HANDLE m_hObject = nullptr;
};

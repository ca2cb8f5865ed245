/*
 * Waits on the kernel handle in m_hObject and closes it on destruction; with a null handle, Lock
 * fails at once.
 */
#include "mfc/CSyncObject.h"

#include "win/handle.h"

IMPLEMENT_DYNAMIC(CSyncObject, CObject)

CSyncObject::CSyncObject(LPCTSTR) {}

CSyncObject::~CSyncObject()
{
  if (m_hObject != nullptr)
    CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout)
{
  if (m_hObject == nullptr)
    return FALSE;
  DWORD r = WaitForSingleObject(m_hObject, timeout);
  // An abandoned mutex still passes to the waiter, so it counts as locked.
  return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED ? TRUE : FALSE;
}

BOOL CSyncObject::Unlock(LONG, LPLONG) { return TRUE; }

/*
 * Holds a synchronization object for a scope and releases it in the destructor. m_bAcquired
 * records whether this lock has it, so an unmatched Unlock never reaches the object.
 */
#include "mfc/CSingleLock.h"

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock)
    : m_pObject(object), m_hObject(object != nullptr ? object->m_hObject : nullptr)
{
  if (initialLock)
    Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeout)
{
  if (m_pObject == nullptr)
    return FALSE;
  // Locking twice through one lock would need two releases of the object.
  if (m_bAcquired)
    return TRUE;
  m_bAcquired = m_pObject->Lock(timeout);
  return m_bAcquired;
}

BOOL CSingleLock::Unlock()
{
  // A failed release leaves the flag set, so a later call tries again. Without a held lock this
  // returns TRUE.
  if (m_pObject != nullptr && m_bAcquired)
    m_bAcquired = !m_pObject->Unlock();
  return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG count, LPLONG previousCount)
{
  if (m_pObject != nullptr && m_bAcquired)
    m_bAcquired = !m_pObject->Unlock(count, previousCount);
  return !m_bAcquired;
}

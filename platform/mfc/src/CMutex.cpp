/*
 * Creates or opens a system mutex; Unlock fails without a handle or when the calling thread isn't
 * the owner.
 */
#include "mfc/CMutex.h"

IMPLEMENT_DYNAMIC(CMutex, CSyncObject)

CMutex::CMutex(BOOL initiallyOwn, LPCTSTR name, LPSECURITY_ATTRIBUTES attributes) : CSyncObject(name)
{
  m_hObject = ::CreateMutexW(attributes, initiallyOwn, name);
}

BOOL CMutex::Unlock() { return m_hObject != nullptr && ::ReleaseMutex(m_hObject) ? TRUE : FALSE; }

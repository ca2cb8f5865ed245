/*
 * A lock between the threads of one process, with a timed wait made by polling.
 */
#include "mfc/CCriticalSection.h"

#include "win/timeapi.h"

IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)

CCriticalSection::CCriticalSection() : CSyncObject(nullptr) { ::InitializeCriticalSection(&m_sect); }

CCriticalSection::~CCriticalSection() { ::DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock()
{
  ::EnterCriticalSection(&m_sect);
  return TRUE;
}

BOOL CCriticalSection::Lock(DWORD timeout)
{
  if (timeout == INFINITE)
    return Lock();
  DWORD start = ::GetTickCount();
  for (;;) {
    if (::TryEnterCriticalSection(&m_sect))
      return TRUE;
    // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is 32
    // ms. A timeout of 0 tries just once.
    if (::GetTickCount() - start >= timeout)
      return FALSE;
    ::Sleep(1);
  }
}

BOOL CCriticalSection::Unlock()
{
  ::LeaveCriticalSection(&m_sect);
  return TRUE;
}

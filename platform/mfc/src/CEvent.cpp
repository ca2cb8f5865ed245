/*
 * Wraps a Win32 event object; the signalling calls return FALSE when creation failed and there is
 * no handle.
 */
#include "mfc/CEvent.h"

IMPLEMENT_DYNAMIC(CEvent, CSyncObject)

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCTSTR name, LPSECURITY_ATTRIBUTES attributes) : CSyncObject(name)
{
  // Win32 wants the manual-reset flag before the initial state, the reverse of this constructor's
  // order.
  m_hObject = ::CreateEventW(attributes, manualReset, initiallyOwn, name);
}

BOOL CEvent::SetEvent() { return m_hObject != nullptr && ::SetEvent(m_hObject) ? TRUE : FALSE; }

BOOL CEvent::PulseEvent() { return m_hObject != nullptr && ::PulseEvent(m_hObject) ? TRUE : FALSE; }

BOOL CEvent::ResetEvent() { return m_hObject != nullptr && ::ResetEvent(m_hObject) ? TRUE : FALSE; }

BOOL CEvent::Unlock() { return TRUE; }

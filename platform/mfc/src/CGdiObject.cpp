/*
 * Owns one GDI handle and keeps a permanent map from handle to object in step with it. Attach and
 * Detach change the handle and the map together, and deletion, also from the destructor, goes
 * through Detach.
 */
#include "mfc/CGdiObject.h"

#include "GdiHandleMap.h"

IMPLEMENT_DYNCREATE(CGdiObject, CObject)

using mfc::detail::GdiPermanentMap;

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h)
{
  return mfc::detail::GdiFromHandle<CGdiObject>(h, RUNTIME_CLASS(CGdiObject));
}

BOOL CGdiObject::Attach(HGDIOBJ h)
{
  // A second handle is refused, as the first would be lost without being deleted.
  if (h == nullptr || m_hObject != nullptr)
    return FALSE;
  m_hObject = h;
  GdiPermanentMap::Instance().Add(h, this);
  return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
  HGDIOBJ h = m_hObject;
  if (h != nullptr)
    GdiPermanentMap::Instance().Remove(h, this);
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject()
{
  if (m_hObject == nullptr)
    return FALSE;
  // Unmapping comes first because Windows can reuse the value of a deleted handle, and a stale
  // entry would then lead to this object.
  return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int index)
{
  // Deleting a stock object later does nothing.
  return Attach(::GetStockObject(index));
}

int CGdiObject::GetObject(int count, LPVOID buffer) const
{
  return m_hObject == nullptr ? 0 : ::GetObjectW(m_hObject, count, buffer);
}

UINT CGdiObject::GetObjectType() const { return m_hObject == nullptr ? 0 : ::GetObjectType(m_hObject); }

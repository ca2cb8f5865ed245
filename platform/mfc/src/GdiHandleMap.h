// FromHandle of the drawing-object wrappers: the owning object when the
// handle has one of the right class, else a temporary wrapper.
#pragma once

#include "TempHandleMap.h"
#include "mfc/CGdiObject.h"

namespace mfc::detail {

using GdiPermanentMap = PermanentHandleMap<CGdiObject, HGDIOBJ>;

template <typename T>
T* GdiFromHandle(HGDIOBJ h, const CRuntimeClass* runtimeClass)
{
  if (h == nullptr)
    return nullptr;
  CGdiObject* p = GdiPermanentMap::Instance().Lookup(h);
  if (p != nullptr && p->IsKindOf(runtimeClass))
    return static_cast<T*>(p);
  return TempHandleMap<T, HGDIOBJ>::Current().Get(h, [](T* w, HGDIOBJ handle) { w->m_hObject = handle; });
}

}  // namespace mfc::detail

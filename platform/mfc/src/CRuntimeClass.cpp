/*
 * Creates objects through an optional factory and tests ancestry by comparing descriptor addresses
 * up the base chain; a class counts as derived from itself.
 */
#include "mfc/CRuntimeClass.h"

CObject* CRuntimeClass::CreateObject() const
{
  if (m_pfnCreateObject == nullptr)
    return nullptr;
  return m_pfnCreateObject();
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
  if (pBaseClass == nullptr)
    return FALSE;
  for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
    if (c == pBaseClass)
      return TRUE;
  return FALSE;
}

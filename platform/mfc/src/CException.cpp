/*
 * Base for exceptions that can free themselves and that, by default, have no message to give.
 */
#include "mfc/CException.h"

IMPLEMENT_DYNAMIC(CException, CObject)

void CException::Delete()
{
  if (m_bAutoDelete)
    delete this;
}

BOOL CException::GetErrorMessage(LPTSTR error, UINT maxLength, PUINT helpContext) const
{
  if (helpContext != nullptr)
    *helpContext = 0;
  if (error != nullptr && maxLength > 0)
    error[0] = 0;
  return FALSE;
}

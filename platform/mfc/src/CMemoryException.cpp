/*
 * Supplies the out-of-memory exception with a fixed message, cut to fit the buffer. It is thrown
 * by pointer, so handlers catch CMemoryException*.
 */
#include "mfc/CMemoryException.h"

#include "win/codepage.h"

IMPLEMENT_DYNAMIC(CMemoryException, CException)

BOOL CMemoryException::GetErrorMessage(LPTSTR error, UINT maxLength, PUINT helpContext) const
{
  if (helpContext != nullptr)
    *helpContext = 0;
  if (error == nullptr || maxLength == 0)
    return FALSE;
  lstrcpynW(error, u"Out of memory.", static_cast<int>(maxLength));
  return TRUE;
}

void AfxThrowMemoryException() { throw new CMemoryException(); }

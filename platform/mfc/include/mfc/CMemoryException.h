// Out of memory, as the class library reports it.
#pragma once

#include "mfc/CException.h"

class CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)

public:
  explicit CMemoryException(BOOL autoDelete = TRUE) : CException(autoDelete) {}
  BOOL GetErrorMessage(LPTSTR error, UINT maxLength, PUINT helpContext = nullptr) const override;
};

// Throws a CMemoryException*.
[[noreturn]] void AfxThrowMemoryException();

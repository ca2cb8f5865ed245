// Base of the class library's exceptions. Thrown as pointers to objects on
// the heap; the catcher calls Delete.
#pragma once

#include "mfc/CObject.h"

class CException : public CObject {
  DECLARE_DYNAMIC(CException)

public:
  // autoDelete: Delete frees the object (FALSE for static objects).
  explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}

  void Delete();
  // Copies the message (at most maxLength - 1 characters and a NUL); FALSE
  // when there is none.
  virtual BOOL GetErrorMessage(LPTSTR error, UINT maxLength, PUINT helpContext = nullptr) const;

protected:
  BOOL m_bAutoDelete;
};

// A failed internet call: WinInet's error code (the last error of the
// failing call). Thrown as a pointer; the catcher calls Delete.
#pragma once

#include "mfc/CException.h"
#include "win/wininet.h"

class CInternetException : public CException {
  DECLARE_DYNAMIC(CInternetException)

public:
  explicit CInternetException(DWORD dwError) : m_dwError(dwError) {}
  BOOL GetErrorMessage(LPTSTR error, UINT maxLength, PUINT helpContext = nullptr) const override;

  DWORD m_dwError;
  DWORD_PTR m_dwContext = 0;
};

// Throws a new CInternetException with the code (0: the last error).
[[noreturn]] void AfxThrowInternetException(DWORD_PTR dwContext, DWORD dwError = 0);

// Thrown to stop an operation the user was already told about (a field of
// a dialog that failed validation): catchers just stop, with no message.
#pragma once

#include "mfc/CException.h"

class CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)

public:
  CUserException() = default;
};

[[noreturn]] void AfxThrowUserException();

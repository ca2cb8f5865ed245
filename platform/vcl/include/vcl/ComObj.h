// Automation objects: CreateOleObject and the exceptions of failed calls.
#pragma once

#include "vcl/Exception.h"
#include "vcl/Variant.h"

namespace vcl {

class EOleError : public Exception {
public:
  explicit EOleError(const UnicodeString& message) : Exception(message) {}
};

// A call that failed with an HRESULT; the message is the system's text of it.
class EOleSysError : public EOleError {
public:
  EOleSysError(const UnicodeString& message, HRESULT errorCode) : EOleError(message), ErrorCode(errorCode) {}
  HRESULT ErrorCode;
};

// A server raised an exception: its description, source and code.
class EOleException : public EOleSysError {
public:
  EOleException(const UnicodeString& message, HRESULT errorCode, const UnicodeString& source)
      : EOleSysError(message, errorCode), Source(source)
  {}
  UnicodeString Source;
};

// Throws EOleSysError for a failed HRESULT.
void OleCheck(HRESULT hr);

// A new automation object of the class a ProgID names (in-process or local
// server); EOleSysError "Invalid class string" for a name not registered,
// "Class not registered" for a class without its server.
Variant CreateOleObject(const UnicodeString& className);

}  // namespace vcl

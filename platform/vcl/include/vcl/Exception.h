// The class library's exceptions: every one carries its Message text.
#pragma once

#include <exception>
#include <string>

#include "vcl/UnicodeString.h"

namespace vcl {

// Keeps each error text twice, as the public UnicodeString and as a UTF-8 copy for handlers that
// know only std::exception. The copy is made once, at construction, so a later change to Message
// does not show in what().
class Exception : public std::exception {
public:
  explicit Exception(const UnicodeString& message) : Message(message), what_(message.ToUtf8()) {}
  const char* what() const noexcept override { return what_.c_str(); }

  UnicodeString Message;
  int HelpContext = 0;

private:
  // Stored as a member because what() hands out a pointer into it, which stays valid only while
  // the exception object lives.
  std::string what_;
};

// The closing semicolon is left to each use, and Base must already be declared above it.
#define VCL_EXCEPTION(Name, Base)                                  \
  class Name : public Base {                                       \
  public:                                                          \
    explicit Name(const UnicodeString& message) : Base(message) {} \
  }

// Derives from Exception, so a handler that shows messages must catch EAbort first.
VCL_EXCEPTION(EAbort, Exception);  // silent: ends an operation without a message
VCL_EXCEPTION(EConvertError, Exception);
VCL_EXCEPTION(ERangeError, Exception);
VCL_EXCEPTION(EListError, Exception);
VCL_EXCEPTION(EStringListError, EListError);
VCL_EXCEPTION(EInOutError, Exception);
VCL_EXCEPTION(EStreamError, Exception);
VCL_EXCEPTION(EFCreateError, EStreamError);
VCL_EXCEPTION(EFOpenError, EStreamError);
VCL_EXCEPTION(EReadError, EStreamError);
VCL_EXCEPTION(EWriteError, EStreamError);
VCL_EXCEPTION(EResNotFound, Exception);
VCL_EXCEPTION(ERegistryException, Exception);
VCL_EXCEPTION(EInvalidGraphic, Exception);
VCL_EXCEPTION(EInvalidGraphicOperation, Exception);
VCL_EXCEPTION(EOutOfResources, Exception);
VCL_EXCEPTION(EInvalidOperation, Exception);

#undef VCL_EXCEPTION

// Ends the current operation silently (throws EAbort).
[[noreturn]] void Abort();

}  // namespace vcl

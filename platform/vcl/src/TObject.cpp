/*
 * Supplies run-time class names, the fallback for assigning persistent objects, and Abort.
 */
#include "vcl/TObject.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "vcl/Exception.h"
#include "vcl/Format.h"

namespace vcl {

UnicodeString TObject::ClassName() const
{
  const char* mangled = typeid(*this).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  // Falls back to the raw name if demangling fails; "vcl::TMenu" is then cut to "TMenu".
  std::string s = status == 0 && name ? name.get() : mangled;
  size_t colon = s.rfind("::");
  return UnicodeString(colon == std::string::npos ? s : s.substr(colon + 2));
}

void TPersistent::Assign(TPersistent* Source)
{
  // The source does the copying; a class that does not override AssignTo ends in the EConvertError
  // below.
  if (Source)
    Source->AssignTo(this);
  else
    AssignTo(this);  // reports the failure with this class's name
}

void TPersistent::AssignTo(TPersistent* Dest)
{
  // Assign passes the object itself when the source is null, hence "nil".
  UnicodeString from = Dest == this ? UnicodeString(u"nil") : ClassName();
  throw EConvertError(Format(u"Cannot assign a %s to a %s", from, Dest->ClassName()));
}

void Abort() { throw EAbort(u"Operation aborted"); }

}  // namespace vcl

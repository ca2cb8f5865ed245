// Roots of the class hierarchy and the event type.
//
// Events are plain std::function closures: a handler is any callable of the
// event's signature (a lambda, or vcl::Method(object, &Class::Handler) for a
// member function), an unassigned event is empty and tests false.
#pragma once

#include <functional>

#include "vcl/UnicodeString.h"

namespace vcl {

class TObject {
public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

  // The class's own name without namespaces ("TStringList").
  UnicodeString ClassName() const;
};

// Objects whose state another object of a related class can take: Assign
// copies from Source, asking Source->AssignTo when this class does not
// know Source's; a pair that neither knows throws EConvertError.
class TPersistent : public TObject {
public:
  virtual void Assign(TPersistent* Source);

protected:
  virtual void AssignTo(TPersistent* Dest);
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A closure calling a member function of an object.
template <class C, class R, class... A>
std::function<R(A...)> Method(C* object, R (C::*member)(A...))
{
  return [object, member](A... args) -> R { return (object->*member)(std::forward<A>(args)...); };
}

}  // namespace vcl

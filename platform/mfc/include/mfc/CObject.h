// Root of the class library's object classes: run-time class information
// (IsKindOf) and a virtual destructor. Objects are not copyable.
#pragma once

#include "mfc/CRuntimeClass.h"

class CObject {
public:
  static const CRuntimeClass classCObject;

  virtual ~CObject() = default;
  virtual CRuntimeClass* GetRuntimeClass() const;
  // Checks of the object's state in debugging builds; nothing here.
  virtual void AssertValid() const {}

  BOOL IsKindOf(const CRuntimeClass* pClass) const;

  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

protected:
  CObject() = default;
};

// The object as the given class when it is one, else nullptr.
#define DYNAMIC_DOWNCAST(class_name, object) \
  ((object) != nullptr && (object)->IsKindOf(RUNTIME_CLASS(class_name)) ? static_cast<class_name*>(object) : nullptr)

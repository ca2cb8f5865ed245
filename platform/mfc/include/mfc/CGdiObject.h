// Base of the drawing-object wrappers: owns one GDI handle (deleted with the
// object unless detached). Works without a window system.
#pragma once

#include "mfc/CObject.h"
#include "win/gdi.h"

class CGdiObject : public CObject {
  DECLARE_DYNCREATE(CGdiObject)

public:
  CGdiObject() = default;
  ~CGdiObject() override;

  HGDIOBJ m_hObject = nullptr;

  operator HGDIOBJ() const { return m_hObject; }
  // Callers ask it of null objects too (null then).
  HGDIOBJ GetSafeHandle() const
  {
    const CGdiObject* self = this;
    asm("" : "+r"(self));  // keeps the null test the compiler would drop
    return self != nullptr ? self->m_hObject : nullptr;
  }

  // The object that owns h, else a temporary wrapper (see AfxTempMaps.h).
  static CGdiObject* FromHandle(HGDIOBJ h);

  BOOL Attach(HGDIOBJ h);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  BOOL CreateStockObject(int index);
  BOOL UnrealizeObject() { return m_hObject != nullptr; }

  int GetObject(int count, LPVOID buffer) const;
  UINT GetObjectType() const;

  bool operator==(const CGdiObject& o) const { return m_hObject == o.m_hObject; }
  bool operator!=(const CGdiObject& o) const { return m_hObject != o.m_hObject; }
};

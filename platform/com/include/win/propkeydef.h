// Property keys: a format identifier and a property identifier.
#pragma once

#include "win/guiddef.h"

typedef struct _tagpropertykey {
  GUID fmtid;
  DWORD pid;
} PROPERTYKEY;
typedef const PROPERTYKEY& REFPROPERTYKEY;

inline constexpr PROPERTYKEY PKEY_Null = {GUID_NULL, 0};

inline bool IsEqualPropertyKey(REFPROPERTYKEY a, REFPROPERTYKEY b)
{
  return a.pid == b.pid && IsEqualGUID(a.fmtid, b.fmtid);
}

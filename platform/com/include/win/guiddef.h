// Globally unique identifiers: GUID, IID, CLSID, and __uuidof for the
// interfaces that name theirs with WIN_COM_UUID.
#pragma once

#include <cstring>
#include <type_traits>

#include "win/types.h"

// The Bluetooth header declares the same structure under the same guard.
#ifndef GUID_DEFINED
#define GUID_DEFINED
typedef struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;
#endif
typedef GUID IID;
typedef GUID CLSID;
typedef GUID FMTID;
typedef GUID* LPGUID;
typedef IID* LPIID;
typedef CLSID* LPCLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const FMTID& REFFMTID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL

namespace win::com {

// The identifier of an interface type; specialised by WIN_COM_UUID.
template <class T>
struct Uuid;

}  // namespace win::com

// Names the identifier of an interface (at global scope, after the type).
#define WIN_COM_UUID(T, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)               \
  namespace win::com {                                                            \
  template <>                                                                     \
  struct Uuid<T> {                                                                \
    static constexpr GUID value = {d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}}; \
  };                                                                              \
  }

#define __uuidof(T) (::win::com::Uuid<T>::value)
#define IID_PPV_ARGS(pp) \
  ::win::com::Uuid<std::remove_pointer_t<std::remove_reference_t<decltype(*(pp))>>>::value, reinterpret_cast<void**>(pp)

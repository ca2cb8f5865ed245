// Name lookup for objects that implement IDispatch by a table of members
// (GetIDsOfNames): names compare without regard to case, as automation
// clients spell them as they like. Named arguments are not offered: a call
// with more than one name gives DISP_E_UNKNOWNNAME for the extra ones.
#pragma once

#include <cstddef>

#include "win/oleauto.h"

namespace win::com {

struct DispatchName {
  const char16_t* name;
  DISPID id;
};

HRESULT LookUpDispatchNames(const DispatchName* table, size_t count, LPOLESTR* names, UINT cNames, DISPID* ids);

template <size_t N>
HRESULT LookUpDispatchNames(const DispatchName (&table)[N], LPOLESTR* names, UINT cNames, DISPID* ids)
{
  return LookUpDispatchNames(table, N, names, cNames, ids);
}

}  // namespace win::com

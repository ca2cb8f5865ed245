/*
 * Maps a member name to its DISPID by a case-blind scan of a table. Only names[0] is looked up;
 * each further name gets DISPID_UNKNOWN and makes the result DISP_E_UNKNOWNNAME.
 */
#include "win/DispatchNames.h"

#include "win/codepage.h"

namespace win::com {

HRESULT LookUpDispatchNames(const DispatchName* table, size_t count, LPOLESTR* names, UINT cNames, DISPID* ids)
{
  if (!names || !ids)
    return E_POINTER;
  HRESULT hr = S_OK;
  for (UINT i = 0; i < cNames; ++i) {
    ids[i] = DISPID_UNKNOWN;
    if (i == 0 && names[0]) {
      for (size_t t = 0; t < count; ++t)
        if (win::EqualNoCase(table[t].name, names[0]))
          ids[0] = table[t].id;
    }
    if (ids[i] == DISPID_UNKNOWN)
      hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

}  // namespace win::com

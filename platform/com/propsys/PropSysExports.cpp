// The exports of PropSys.dll the extensions and their configurator bind.
#include "CanonicalValue.h"
#include "SchemaRegistry.h"
#include "win/propsys.h"

// C linkage keeps the exported names unmangled, and the attribute keeps them visible when the
// library is built with hidden symbols.
#define PROPSYS_EXPORT extern "C" __attribute__((visibility("default")))

PROPSYS_EXPORT HRESULT WINAPI PSRegisterPropertySchema(PCWSTR pszPath)
{
  if (!pszPath || !*pszPath)
    return E_INVALIDARG;
  return win::propsys::RegisterSchema(win::propsys::SchemaRecordPath(pszPath));
}

PROPSYS_EXPORT HRESULT WINAPI PSUnregisterPropertySchema(PCWSTR pszPath)
{
  if (!pszPath || !*pszPath)
    return E_INVALIDARG;
  return win::propsys::UnregisterSchema(win::propsys::SchemaRecordPath(pszPath));
}

PROPSYS_EXPORT HRESULT WINAPI PSCoerceToCanonicalValue(REFPROPERTYKEY key, PROPVARIANT* ppropvar)
{
  if (!ppropvar)
    return E_INVALIDARG;
  const std::optional<VARTYPE> type = win::propsys::RegisteredType(key);
  // An empty optional means that no schema describes the key, and the value stays untouched. A key
  // described as "Any" gives VT_EMPTY, which is a found type.
  if (!type)
    return TYPE_E_ELEMENTNOTFOUND;
  return win::propsys::CoerceTo(*type, *ppropvar);
}

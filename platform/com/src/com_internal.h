// What the families of this library share.
#pragma once

#include <optional>
#include <string>

#include "win/objbase.h"

namespace win::com::detail {

std::u16string GuidString(REFGUID g);
bool GuidFromString(const char16_t* text, GUID& guid);
// A CoTaskMem copy of the text into *out.
HRESULT TaskMemString(const std::u16string& text, LPOLESTR* out);

// The default value of HKEY_CLASSES_ROOT\<key> as text (REG_SZ, or
// REG_EXPAND_SZ with its %NAME% expanded); nothing when absent.
std::optional<std::u16string> ClassesDefaultValue(const std::u16string& key);

// The factory of a class the system provides itself (with a reference), or
// null.
IClassFactory* SystemClassFactory(REFCLSID clsid);

}  // namespace win::com::detail

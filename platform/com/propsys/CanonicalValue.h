// Conversion of a property value to the type its description gives.
#pragma once

#include "win/propidl.h"

namespace win::propsys {

// Numbers (integers, VT_R4, VT_R8, VT_BOOL) convert among themselves when
// they fit, texts (VT_LPWSTR, VT_BSTR) to numbers when the whole text is one
// (C notation) and numbers to texts; a text becomes VT_LPWSTR, an empty one
// VT_EMPTY. VT_EMPTY stays as it is. The target VT_EMPTY ("Any") keeps every
// value. A value that does not convert becomes VT_EMPTY and the result is
// DISP_E_TYPEMISMATCH (DISP_E_OVERFLOW for a number out of range).
HRESULT CoerceTo(VARTYPE target, PROPVARIANT& value);

}  // namespace win::propsys

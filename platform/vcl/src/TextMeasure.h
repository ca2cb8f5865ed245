// Text measurement outside painting, on a screen DC with a control's font.
#pragma once

#include "vcl/TGraphicsObject.h"
#include "vcl/Types.h"
#include "vcl/UnicodeString.h"

namespace vcl::detail {

// The rectangle DrawText fills with `flags` (DT_CALCRECT added); width
// bounds word-wrapped text.
TSize MeasureText(TFont* font, const UnicodeString& text, UINT flags, int width);

}  // namespace vcl::detail

// Which installed font family draws a GDI font (its face name mapped onto
// the machine's fonts), for tests and diagnostics.
#pragma once

#include <string>

#include "win/gdi.h"

namespace win::gdi {

// Empty for a handle that is not a font.
std::string RealisedFamily(HFONT font);

}  // namespace win::gdi

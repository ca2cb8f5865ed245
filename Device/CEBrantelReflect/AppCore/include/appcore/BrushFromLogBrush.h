// A brush made from its description {style, colour, hatch}: solid, null or
// a pattern from a packed device-independent bitmap.
#pragma once

#include <afxwin.h>

// Any other style, or no description, leaves the brush without a handle.
void CreateBrushFromLogBrush(CBrush& brush, const LOGBRUSH* description);

// The glyph buttons.
#pragma once

#include "vcl/ButtonTypes.h"
#include "vcl/TBitBtn.h"
#include "vcl/TSpeedButton.h"

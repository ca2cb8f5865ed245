// Grids in one include.
#pragma once

#include "vcl/TCustomGrid.h"
#include "vcl/TInplaceEdit.h"
#include "vcl/TStringGrid.h"

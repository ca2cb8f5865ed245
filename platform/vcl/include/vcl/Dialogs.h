// The dialog components.
#pragma once

#include "vcl/TColorDialog.h"
#include "vcl/TCommonDialog.h"
#include "vcl/TCustomFileDialog.h"
#include "vcl/TOpenDialog.h"
#include "vcl/TPrinterSetupDialog.h"
#include "vcl/TSaveDialog.h"

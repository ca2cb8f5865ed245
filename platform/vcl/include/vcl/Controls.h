// The control classes in one include.
#pragma once

#include "vcl/ControlTypes.h"
#include "vcl/TControl.h"
#include "vcl/TControlCanvas.h"
#include "vcl/TCustomControl.h"
#include "vcl/TGraphicControl.h"
#include "vcl/TSizeConstraints.h"
#include "vcl/TWinControl.h"

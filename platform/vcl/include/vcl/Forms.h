// The form classes in one include.
#pragma once

#include "vcl/TCustomForm.h"
#include "vcl/TForm.h"
#include "vcl/TFrame.h"
#include "vcl/TScrollBox.h"
#include "vcl/TScrollingWinControl.h"

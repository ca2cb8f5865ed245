// The spin edit, its spin button and the slider.
#pragma once

#include "vcl/TRxSlider.h"
#include "vcl/TRxSpinButton.h"
#include "vcl/TRxSpinEdit.h"

// Image lists in one include.
#pragma once

#include "vcl/TCustomImageList.h"
#include "vcl/TImageList.h"

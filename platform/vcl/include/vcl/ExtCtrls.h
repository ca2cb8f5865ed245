// Panels, splitters, paint boxes, images and the timer in one include.
#pragma once

#include "vcl/TBevel.h"
#include "vcl/TBevelCut.h"
#include "vcl/TCustomPanel.h"
#include "vcl/TImage.h"
#include "vcl/TPaintBox.h"
#include "vcl/TPanel.h"
#include "vcl/TSplitter.h"
#include "vcl/TTimer.h"

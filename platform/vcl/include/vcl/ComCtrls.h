// The common-control wrappers in one include.
#pragma once

#include "vcl/TPageControl.h"
#include "vcl/TProgressBar.h"
#include "vcl/TStatusBar.h"
#include "vcl/TTabSheet.h"
#include "vcl/TTrackBar.h"
#include "vcl/TTreeView.h"
#include "vcl/TUpDown.h"

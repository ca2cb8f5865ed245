// The graphics classes in one include.
#pragma once

#include "vcl/Clipbrd.h"
#include "vcl/TBitmap.h"
#include "vcl/TCanvas.h"
#include "vcl/TColor.h"
#include "vcl/TGIFImage.h"
#include "vcl/TGraphic.h"
#include "vcl/TGraphicsObject.h"
#include "vcl/TJPEGImage.h"
#include "vcl/TPicture.h"
#include "vcl/TPngImage.h"
#include "vcl/Types.h"

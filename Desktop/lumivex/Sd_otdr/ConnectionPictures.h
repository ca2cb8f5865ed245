// The pictures of the connection window, drawn here: three frames of the
// waiting animation, the success mark and the failure mark.
#pragma once

#include "vcl/TBitmap.h"

enum class ConnectionPicture { Wait1, Wait2, Wait3, Success, Failure };

void DrawConnectionPicture(vcl::TBitmap* bitmap, int width, int height, ConnectionPicture picture);

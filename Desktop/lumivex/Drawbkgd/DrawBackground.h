// The background of an empty or default-coloured trace box: a vertical
// gradient between two colours with the program's mark at the top right.
#pragma once

#include <vcl.h>

// Colours as 0x00BBGGRR.
void DrawBackground(TCanvas* canvas, const TRect& rect, TColor top, TColor bottom);
// One channel of row y: a + ceil(y x (b - a) / height).
int GradientChannel(int a, int b, int y, int height);

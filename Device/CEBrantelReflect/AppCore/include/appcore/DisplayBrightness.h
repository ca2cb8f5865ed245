// The back-light level of the display driver "PMR1:" as a fraction of full
// brightness: levels 0..3 give 0.25, 0.5, 0.75, 1.0, anything else 0.
#pragma once

double GetDisplayBrightness();

// The module state of the class library: the program's instance handle and
// the module that resources (strings, dialogs, bitmaps) are loaded from.
// Both are the main program until set; switching the resource module
// switches the language of everything loaded afterwards.
#pragma once

#include "win/types.h"

HINSTANCE AfxGetInstanceHandle();
void AfxSetInstanceHandle(HINSTANCE instance);
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resource);

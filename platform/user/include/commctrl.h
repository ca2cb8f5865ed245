// Common controls, as product code includes them.
#pragma once

#include <windows.h>
#include "win/commctrl.h"

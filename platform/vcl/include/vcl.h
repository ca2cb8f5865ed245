// The class library as product code includes it: everything, with the
// library's names visible without qualification.
#pragma once

#include <windows.h>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"
#include "vcl/TApplication.h"
#include "vcl/TComponent.h"
#include "vcl/TCursor.h"
#include "vcl/TScreen.h"
#include "vcl/TThread.h"
#include "vcl/TTimer.h"

using namespace vcl;

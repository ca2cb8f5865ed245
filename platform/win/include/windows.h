// The Win32 stand-in as product code includes it.
#pragma once

#include "win/codepage.h"
#include "win/debugapi.h"
#include "win/device.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/handle.h"
#include "win/heap.h"
#include "win/module.h"
#include "win/process.h"
#include "win/registry.h"
#include "win/rsrc.h"
#include "win/sync.h"
#include "win/sysinfo.h"
#include "win/thread.h"
#include "win/timeapi.h"
#include "win/types.h"
#include "win/verapi.h"
#include "win/winmain.h"
#include "win/wstdio.h"

// The drawing, sound and window-system stand-ins sit above this library: code that
// calls them includes win/gdi.h, win/mmsystem.h or win/user.h itself.

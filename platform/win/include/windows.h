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

// The drawing stand-in sits above this library; targets that link it see its API here.
#if __has_include("win/gdi.h")
#include "win/gdi.h"
#endif

// Likewise the sound stand-in (Beep, PlaySound).
#if __has_include("win/mmsystem.h")
#include "win/mmsystem.h"
#endif

// Likewise the window system (windows, messages, dialogs, controls).
#if __has_include("win/user.h")
#include "win/user.h"
#endif

// The shell's folder browser under its usual header name.
#pragma once

#include "win/shlobj.h"

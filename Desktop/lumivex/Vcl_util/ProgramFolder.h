// The program folder as a Windows path with its final backslash; every path
// of the desktop program counts from it.
#pragma once

#include "vcl/UnicodeString.h"

vcl::UnicodeString ProgramFolderPath();

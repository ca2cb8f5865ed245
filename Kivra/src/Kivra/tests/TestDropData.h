// A selection as the file manager hands it to IShellExtInit: kivra-host's.
#pragma once

#include "FileDropData.h"

using TestDropData = FileDropData;

// The common dialogs under their usual header name.
#pragma once

#include "win/commdlg.h"

// The class library's dialog classes.
#pragma once

#include <afxwin.h>

// ---- core classes (MFCC) ----
#include "mfc/CFileDialog.h"
// ---- end of core classes ----

// The class library's dialog classes.
#pragma once

#include <afxwin.h>

// ---- core classes (MFCC) ----
// ---- end of core classes ----

// The class library's extension classes (bitmap buttons, dialog bars).
#pragma once

#include <afxwin.h>

// ---- core classes (MFCC) ----
#include "mfc/CBitmapButton.h"
#include "mfc/CDialogBar.h"
#include "mfc/CMFCLinkCtrl.h"
// ---- end of core classes ----

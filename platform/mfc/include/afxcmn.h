// The class library's common-control classes.
#pragma once

#include <afxwin.h>
#include <commctrl.h>

#include "mfc/CImageList.h"

// ---- core classes (MFCC) ----
#include "mfc/AfxPosition.h"
#include "mfc/CHeaderCtrl.h"
#include "mfc/CListCtrl.h"
#include "mfc/CProgressCtrl.h"
#include "mfc/CSpinButtonCtrl.h"
#include "mfc/CTabCtrl.h"
#include "mfc/CTreeCtrl.h"
// ---- end of core classes ----

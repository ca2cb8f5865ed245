// The class library's windows, drawing and application classes.
#pragma once

#include <afx.h>

#include "mfc/AfxTempMaps.h"
#include "mfc/CBitmap.h"
#include "mfc/CBrush.h"
#include "mfc/CClientDC.h"
#include "mfc/CDC.h"
#include "mfc/CFont.h"
#include "mfc/CGdiObject.h"
#include "mfc/CMenu.h"
#include "mfc/CPaintDC.h"
#include "mfc/CPen.h"
#include "mfc/CRgn.h"
#include "mfc/CWindowDC.h"

// ---- core classes (MFCC) ----
#include "mfc/AfxDllModule.h"
#include "mfc/AfxMessageBox.h"
#include "mfc/CButton.h"
#include "mfc/CCmdTarget.h"
#include "mfc/CCmdUI.h"
#include "mfc/CComboBox.h"
#include "mfc/CDataExchange.h"
#include "mfc/CDialog.h"
#include "mfc/CEdit.h"
#include "mfc/CListBox.h"
#include "mfc/CScrollBar.h"
#include "mfc/CStatic.h"
#include "mfc/CUserException.h"
#include "mfc/CWinApp.h"
#include "mfc/CWinThread.h"
#include "mfc/CWnd.h"
// ---- end of core classes ----

// The class library's base: objects with run-time class information,
// strings, exceptions and the module state.
#pragma once

#include <windows.h>
#include "win/gdi.h"
#include "win/user.h"

#include "mfc/AfxResource.h"
#include "mfc/CException.h"
#include "mfc/CMemoryException.h"
#include "mfc/CObject.h"
#include "mfc/CPoint.h"
#include "mfc/CRect.h"
#include "mfc/CRuntimeClass.h"
#include "mfc/CSize.h"
#include "mfc/CString.h"

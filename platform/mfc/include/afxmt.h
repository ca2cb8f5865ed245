// The class library's synchronisation objects.
#pragma once

#include <afx.h>

#include "mfc/CCriticalSection.h"
#include "mfc/CEvent.h"
#include "mfc/CMutex.h"
#include "mfc/CSingleLock.h"
#include "mfc/CSyncObject.h"

// ---- core classes (MFCC) ----
// ---- end of core classes ----

// The date and time picker of the common controls ("SysDateTimePick32",
// registered by InitCommonControlsEx with ICC_DATE_CLASSES): a date
// ("dd.MM.yyyy") or, with DTS_TIMEFORMAT, a time ("HH:mm:ss") edited field
// by field: Left and Right choose the field, Up and Down (or typed digits)
// change it, a tap chooses the field under it. A change made by the user
// sends DTN_DATETIMECHANGE; DTM_SETSYSTEMTIME changes it silently.
#pragma once

#include "win/commctrl.h"

#define DATETIMEPICK_CLASSW u"SysDateTimePick32"
#define DATETIMEPICK_CLASS DATETIMEPICK_CLASSW

#define DTS_SHORTDATEFORMAT 0x0000
#define DTS_UPDOWN 0x0001
#define DTS_LONGDATEFORMAT 0x0004
#define DTS_TIMEFORMAT 0x0009

#define DTM_FIRST 0x1000
#define DTM_GETSYSTEMTIME (DTM_FIRST + 1)
#define DTM_SETSYSTEMTIME (DTM_FIRST + 2)

#define GDT_ERROR (-1)
#define GDT_VALID 0
#define GDT_NONE 1

#define DTN_FIRST (0U - 740U)
#define DTN_LAST (0U - 745U)
#define DTN_DATETIMECHANGE (DTN_FIRST - 19)

typedef struct tagNMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags;
  SYSTEMTIME st;
} NMDATETIMECHANGE, *LPNMDATETIMECHANGE;

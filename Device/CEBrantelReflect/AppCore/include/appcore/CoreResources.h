// Resource ids of the application core's boxes and texts in the language
// libraries (core_resources.rc).
#pragma once

// The live-fibre warning.
#define IDD_FB_DETECT_MESSAGE 393
#define IDC_FB_DETECT_TEXT 1192
#define IDC_FB_DETECT_BAR 1119
#define IDC_FB_DETECT_DISCONNECTED 1421
#define IDS_FB_DISCONNECTED 61380
#define IDS_FB_WARNING 61319

#define IDS_CANNOT_INITIALISE 34961
#define IDS_MEMORY_FULL 35157
#define IDS_AUTO_MEASUREMENT_ERROR 61269
#define IDS_CONNECTION_QUESTION 61272
#define IDS_REMOTE_WAITING 61361
#define IDS_MEASUREMENT_NAME 32922
// Told once when the start-up gave missing settings their factory values.
#define IDS_FACTORY_SETTINGS 61398

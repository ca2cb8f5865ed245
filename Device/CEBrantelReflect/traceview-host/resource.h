// Resource ids of the trace view panels' host.
#pragma once

#define IDD_PANELS_HOST 3000
#define IDC_HOST_PLOT 3001
#define ID_HOST_KEY_EVENT 3101
#define ID_HOST_KEY_REGIME 3102
#define ID_HOST_KEY_FIBRE 3103
#define ID_HOST_KEY_EXIT 3104
#define IDS_HOST_KEY_EVENT 3201
#define IDS_HOST_KEY_REGIME 3202
#define IDS_HOST_KEY_FIBRE 3203
#define IDS_HOST_KEY_EXIT 3204

// Resource ids of the reflectometer screens and the trace view panels in the
// language libraries (trace_view_resources.rc).
#pragma once

// The preview's loading texts (37, 38) are the trace-file manager's.
#include "devui/TraceToolkitResources.h"

// Main-menu bar.
#define IDD_MAIN_MENU 380
#define IDC_MAIN_MENU_STATUS 1071
#define IDC_MAIN_MENU_RETURN 1005
#define IDC_MAIN_MENU_VFL 1006
#define IDB_RETURN_ARROW 554
#define IDB_VFL_SIGN 587

// Soft keys of the main menu; each picture has its command's number.
#define ID_MM_START 532
#define ID_MM_STOP 539
#define ID_MM_MEAS_PARAMS 538
#define ID_MM_FILE 502
#define ID_MM_DEVICE 497

// Fast menu and its commands.
#define IDD_FAST_MENU 151
#define IDR_FAST_MENU 1420
#define ID_FM_AUTO_MEAS 471
#define ID_FM_EXTRA_PARAMS 466
#define ID_FM_NAME_TEMPLATE 474
#define ID_FM_PASS_FAIL 522
#define ID_FM_PON 580
#define ID_FM_DEVICE_SETTINGS 498
#define ID_FM_ABOUT 465
#define ID_FM_SCOPE 570
#define ID_FM_POWER_METER 519
#define ID_FM_REMOTE 600
#define ID_FM_QUIT 501

// Events table.
#define IDD_EVENTS_TABLE 376
#define IDC_EVENTS_LIST 1110
#define IDC_NO_FIBER 1111
#define IDC_EXIT 1125

// Markers information bar.
#define IDD_MARKERS_INFO_BAR 131
#define IDC_MIB_CAPTION1 1398
#define IDC_MIB_VALUE1 1400
#define IDC_MIB_LINE_A 1065
#define IDC_MIB_CAPTION2 1401
#define IDC_MIB_VALUE2 1004
#define IDC_MIB_LINE_B 1066
#define IDC_MIB_CAPTION3 1005
#define IDC_MIB_VALUE3 1006
#define IDB_SEPARATOR 552

// Measurement status bar.
#define IDD_MEAS_STATUS_BAR 379
#define IDC_MEAS_PROGRESS 1011
#define IDC_MEAS_TEXT 1192

// Preview window.
#define IDD_PREVIEW 150
#define IDI_PREVIEW_CORNER 460

// Stylus menu: four picture buttons, each with the bitmap named after it.
#define IDD_STYLUS_MENU 582
#define IDC_STYLUS_NO_ZOOM 1100
#define IDC_STYLUS_MENU 1101
#define IDC_STYLUS_CHANGE_MARKER 1122
#define IDC_STYLUS_SAVE 1129
#define IDB_STYLUS_MENU 583
#define IDB_STYLUS_NO_ZOOM 584
#define IDB_STYLUS_CHANGE_MARKER 585
#define IDB_STYLUS_SAVE 590

// Mode indicator and the texts the plot writes into it.
#define IDD_POP_MODE 304
#define IDC_POP_MODE_TEXT 1271
#define IDS_ACTIVE_MARKER 32887
#define IDS_ZOOM_MODE 61381
#define IDS_HOLD_TO_ZOOM 61382

// Event icons: kind + 189, or kind + 370 on the dark background.
#define IDI_EVENT_FIRST 189
#define IDI_EVENT_FIRST_INVERTED 370

// Strings.
#define IDS_COLUMN_INDEX 1
#define IDS_COLUMN_REFLECTANCE 4
#define IDS_COLUMN_LOSS 5
#define IDS_COLUMN_ATTENUATION 7
#define IDS_COLUMN_SUM 8
#define IDS_STRING_AUTOTEST 26
#define IDS_NO_FIBER 52
#define IDS_QUIT_QUESTION 35152
#define IDS_MODE_LIVE 61291
#define IDS_MODE_AUTO 61292
#define IDS_MODE_MANUAL 61293
#define IDS_F1_MEASUREMENT 61364
#define IDS_SHOW_MENU 61365
#define IDS_MARK_OUTSIDE_TRACE 61366
#define IDS_MARK_ALREADY_THERE 61367

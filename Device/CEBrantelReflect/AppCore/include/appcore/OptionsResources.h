// Resource ids of the device screens in the language libraries
// (options_resources.rc): the options screen with its tools, the device
// settings list, the trace display parameters and the units of measurement.
#pragma once

// The command numbers the options screen shares with the fast menu (device
// settings 498, about 465, scope 570, power meter 519, remote 600).
#include "appcore/TraceViewResources.h"

// Options screen.
#define IDD_OPTIONS 384
#define IDC_OPTIONS_LOGO 1109
#define IDC_OPTIONS_PICTURE 1036
#define IDB_OPTIONS_LOGO 567
#define ID_OPT_OTDR_SETTINGS 520
#define ID_OPT_TOOLS 571

// Device settings list.
#define IDD_DEVICE_OPTIONS 351
#define IDC_DEVICE_OPTIONS_LIST 1036
#define IDC_DEVICE_OPTIONS_HINT 1192
#define IDC_DEVICE_OPTIONS_EXIT 1124
#define IDI_DATE_TIME 353
#define IDI_KEYBOARD 354
#define IDI_DISPLAY 356
#define IDI_STYLUS 357
#define IDI_LANGUAGE 362
#define IDI_UNITS_OF_MEASUREMENT 457
#define IDI_TRACE_VIEW_PARAMETERS 579
#define IDI_BLUETOOTH 599

// Trace display parameters.
#define IDD_TRACE_VIEW_PARAMETERS 388
#define IDC_ZOOM_COEFF_LABEL 1045
#define IDC_ZOOM_COEFF 1037
#define IDC_INVERT_BACKGROUND 1049
#define IDC_SHOW_SCALE 1050
#define IDC_ZOOM_TO_END_EVENT 1419
#define IDC_BEEP_AFTER_MEAS 1135

// Units of measurement.
#define IDD_UNITS_OF_MEASUREMENT 458
#define IDC_UNITS_LIST 1085

// Strings.
#define IDS_UNITS_SETTINGS 32
#define IDS_UNITS_FEET 33
#define IDS_UNITS_METRES 34
#define IDS_UNITS_CAPTION 35
#define IDS_UNITS_RESTART 36
#define IDS_SCOPE_NOT_CONNECTED 44
#define IDS_TRACE_VIEW_SETTINGS 54
#define IDS_DEVICE_OPTIONS_HINT 32774
#define IDS_KEYBOARD_SETTINGS 35104
#define IDS_STYLUS_SETTINGS 35106
#define IDS_DATE_TIME_SETTINGS 35107
#define IDS_DISPLAY_SETTINGS 35108
#define IDS_DEVICE_OPTIONS_CAPTION 35113
#define IDS_INVERT_COLOURS 35117
#define IDS_LANGUAGE_SETTINGS 35120
#define IDS_ZOOM_1_1 35141
#define IDS_ZOOM_1_3 35142
#define IDS_ZOOM_2 35144
#define IDS_ZOOM_5 35145
#define IDS_ZOOM_10 35146
#define IDS_SHOW_GRID_SCALE 35154
#define IDS_ZOOM_COEFF 35169
#define IDS_BEEP_AFTER_MEAS 61318
#define IDS_BLUETOOTH_SETTINGS 61355
#define IDS_ZOOM_TO_END_EVENT 61363
#define IDS_LANGUAGE_WITHOUT_CODE 61396

// Resource ids of the measurement parameters screen in the language
// libraries (meas_params_resources.rc).
#pragma once

#define IDD_MEAS_PARAMS 263

// Controls.
#define IDC_MP_UNIT_TREE 1009
#define IDC_MP_MODE 1069
#define IDC_MP_RANGE 1067
#define IDC_MP_PULSE 1070
#define IDC_MP_RESOLUTION 1071
#define IDC_MP_TIME 1075
#define IDC_MP_DZ 1134
#define IDC_MP_DR 1193

// Labels.
#define IDC_MP_UNIT_LABEL 1010
#define IDC_MP_RANGE_LABEL 1014
#define IDC_MP_PULSE_LABEL 1016
#define IDC_MP_RESOLUTION_LABEL 1017
#define IDC_MP_TIME_LABEL 1296
#define IDC_MP_RECEIVER_LABEL 1294
#define IDC_MP_MODE_LABEL 1271

// Strings.
#define IDS_MP_WAVELENGTH 35005
#define IDS_MP_RANGE 35009
#define IDS_MP_PULSE 35012
#define IDS_MP_RESOLUTION 35013
#define IDS_MP_TIME 35101
#define IDS_MP_RECEIVER 35014
#define IDS_MP_MODE 35015
#define IDS_MP_NO_WAVELENGTH 35103
#define IDS_MP_NO_FIBER 61274
#define IDS_MP_MINIMUM_TIME 61330
#define IDS_MP_DZ 61356
#define IDS_MP_DR 61357

// Soft keys; each picture has its command's number (532, Start, is the
// main menu's picture).
#define ID_MP_START 532
#define ID_MP_DETERMINE 473
#define ID_MP_OTHER 521
#define ID_MP_PON 580
#define ID_MP_REINIT 33999

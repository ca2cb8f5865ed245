// Resource ids of the toolkit's list, plot and trace-file pieces in the
// language libraries.
#pragma once

// Measurement list.
#define IDD_MEAS_LIST 338
#define IDC_MEAS_LIST 1036
#define IDS_MEAS_LIST_OTHER 35166

// Trace file dialog.
#define IDS_PREVIEW_LOADING 37
#define IDS_PREVIEW_LOAD_ERROR 38
#define IDB_KEY_SAVE_AS_PDF 533
#define IDB_KEY_SAVE_AS_SOR 534
#define IDB_KEY_SAVE_AS_BRIEF_PDF 576

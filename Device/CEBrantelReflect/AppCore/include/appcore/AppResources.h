// Resource ids of the application's own screens in the language libraries
// (app_resources.rc): start screen, language and about dialogs, the main
// trace view, the move-event dialog, their strings and soft-key pictures.
#pragma once

// Start screen.
#define IDD_INIT_SCREEN 383
#define IDC_INIT_HINT 1028
#define IDC_INIT_IDENTITY 1027
#define IDC_INIT_LOGO 1064
#define IDB_INIT_LOGO 566

// Language selection.
#define IDD_LANGUAGE_SELECT 360
#define IDC_LANGUAGE_LIST 1067

// About dialog.
#define IDD_ABOUT 363
#define IDC_ABOUT_TEXT 1068

// Main trace view.
#define IDD_TRACE_VIEW 386
#define IDC_TRACE_PLOT_PLACEHOLDER 1072
#define IDC_TRACE_HSCROLL 100
#define IDC_TRACE_VSCROLL 101

// Soft keys of the main trace view; each picture has its command's number.
#define ID_TV_REGIME_2PT 526
#define ID_TV_REGIME_LSA 527
#define ID_TV_REGIME_ORL 528
#define ID_TV_REGIME_REFLECTION 529
#define ID_TV_REGIME_SPLICE 530
#define ID_TV_NEXT_TRACE 536
#define ID_TV_TABLE 500
#define ID_TV_TRACES 541
#define ID_TV_MARKER_TRACE 514
#define ID_TV_MARKER_TABLE 513
#define ID_TV_OTHER 512
#define ID_TV_BLANK 516
#define ID_TV_MOVE_EVENT 515
#define ID_TV_DELETE_EVENT 493
#define ID_TV_CREATE_EVENT 488
#define ID_TV_SHOW_ALL 568
#define ID_TV_SHOW_FAILED 569

// Battery bar hint pictures.
#define IDB_HINT_ARROWS 551
#define IDB_HINT_ZOOM_KEYS 549

// Move-event dialog.
#define IDD_MOVE_EVENT 285
#define IDC_MOVE_DISTANCE 1001
#define IDC_MOVE_CAPTION 1256
#define IDC_MOVE_CLOSE 1124

// Strings.
#define IDS_MEAS_STARTING 2
#define IDS_LANGUAGE_RESTART 6
#define IDS_LANG_DIALOG_TITLE 9
#define IDS_AUTOSAVE_QUESTION 30
#define IDS_ANALYSIS_RUNNING 31
#define IDS_HINT_ZOOM 39
#define IDS_HINT_SCROLL 40
#define IDS_SOFTWARE_VERSION 32772
#define IDS_YES 35086
#define IDS_NO 35087
#define IDS_MEAS_START 61275
#define IDS_INIT_HINT 61284
#define IDS_SAVE_MEASUREMENT 61302
#define IDS_NO_LANGUAGE_LIBRARY 61390
// The language of a UI library, in that language, for the language list.
#define IDS_LANGUAGE_TITLE 61397
